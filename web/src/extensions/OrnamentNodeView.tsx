// The ornament nodes drawn on screen by the ornament views inside the editor.
import { NodeViewWrapper, type ReactNodeViewProps, ReactNodeViewRenderer } from "@tiptap/react";
import { OrnamentBlockView as BlockDisplay, OrnamentInlineView as InlineDisplay } from "../components/ornaments/OrnamentNodeViews";
import type { OrnamentNodeAttributes } from "../services/ornaments/ornamentNodeHtml";
import { useOrnamentStore } from "../stores/ornamentStore";
import { OrnamentBlock, OrnamentInline } from "./ornamentNode";

export function OrnamentBlockView({ node, selected }: ReactNodeViewProps) {
  const customOrnaments = useOrnamentStore((s) => s.customOrnaments);
  return (
    <NodeViewWrapper as="div" data-drag-handle="">
      <BlockDisplay attrs={node.attrs as OrnamentNodeAttributes} selected={selected} customOrnaments={customOrnaments} />
    </NodeViewWrapper>
  );
}

export function OrnamentInlineView({ node, selected }: ReactNodeViewProps) {
  const customOrnaments = useOrnamentStore((s) => s.customOrnaments);
  return (
    <NodeViewWrapper as="span">
      <InlineDisplay attrs={node.attrs as OrnamentNodeAttributes} selected={selected} customOrnaments={customOrnaments} />
    </NodeViewWrapper>
  );
}

/** The block ornament with its on-screen view. */
export const OrnamentBlockWithView = OrnamentBlock.extend({
  addNodeView() {
    return ReactNodeViewRenderer(OrnamentBlockView);
  },
});

/** The inline ornament with its on-screen view. */
export const OrnamentInlineWithView = OrnamentInline.extend({
  addNodeView() {
    return ReactNodeViewRenderer(OrnamentInlineView, { as: "span" });
  },
});
