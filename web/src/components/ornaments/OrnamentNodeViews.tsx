// What an ornament placed in the text looks like on screen. The rich-text editor's node views
// wrap these, passing the node's attributes and whether it is selected.
import type { OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";
import { type OrnamentNodeAttributes, formatOrnamentSize, ornamentBlockJustify } from "../../services/ornaments/ornamentNodeHtml";
import { OrnamentDisplay } from "./OrnamentRenderer";
import "./ornaments.css";

interface ViewProps {
  attrs: OrnamentNodeAttributes;
  selected: boolean;
  customOrnaments: readonly OrnamentDefinition[];
  /** The editor framework's class of a selected node. */
  selectedClass?: string;
}

export function OrnamentBlockView({ attrs, selected, customOrnaments, selectedClass = "ProseMirror-selectednode" }: ViewProps) {
  return (
    <div
      className={`ornament-block${selected ? ` ${selectedClass}` : ""}`}
      data-ornament-id={attrs.ornamentId ?? ""}
      data-ornament-size={formatOrnamentSize(attrs.ornamentSize)}
      style={{ justifyContent: ornamentBlockJustify(attrs.align) }}
      contentEditable={false}
    >
      <OrnamentDisplay id={attrs.ornamentId} size={attrs.ornamentSize || 1.0} customOrnaments={customOrnaments} style={{ color: "currentColor" }} />
    </div>
  );
}

export function OrnamentInlineView({ attrs, selected, customOrnaments, selectedClass = "ProseMirror-selectednode" }: ViewProps) {
  return (
    <span
      className={`ornament-inline${selected ? ` ${selectedClass}` : ""}`}
      data-ornament-id={attrs.ornamentId ?? ""}
      data-ornament-size={formatOrnamentSize(attrs.ornamentSize)}
      contentEditable={false}
    >
      <OrnamentDisplay id={attrs.ornamentId} size={attrs.ornamentSize || 1.0} customOrnaments={customOrnaments} inline style={{ color: "currentColor" }} />
    </span>
  );
}
