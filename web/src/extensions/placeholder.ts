// The placeholder text of an empty editor. It marks the empty text block that holds the caret, as
// tiptap's own placeholder does, but reads only that block: the caret's block comes from the
// selection, and the document is found empty or not at its first block with text, so a key in a
// long scene (or an Enter) does not walk all of its blocks.
import { isNodeEmpty } from "@tiptap/core";
import { Placeholder as TiptapPlaceholder, type PlaceholderOptions } from "@tiptap/extensions";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import { setOfParts } from "./decorationLayer";

export const placeholderKey = new PluginKey("placeholder");

/** Whether every block of the document is empty (tiptap's `isEmpty`), stopping at the first that is not. */
function isEmptyDocument(doc: PMNode): boolean {
  for (let i = 0; i < doc.childCount; i++) if (!isNodeEmpty(doc.child(i))) return false;
  return true;
}

const dataAttributeOf = (name: string) =>
  `data-${name.replace(/\s+/g, "-").replace(/[^a-zA-Z0-9-]/g, "").replace(/^[0-9-]+/, "").replace(/^-+/, "").toLowerCase()}`;

export const Placeholder = TiptapPlaceholder.extend<PlaceholderOptions>({
  addProseMirrorPlugins() {
    const { editor, options } = this;
    // Placeholders on every empty block, or inside nested ones, are tiptap's own.
    if (!options.showOnlyCurrent || options.includeChildren) return this.parent?.() ?? [];
    const dataAttribute = dataAttributeOf(options.dataAttribute || "placeholder");
    return [
      new Plugin({
        key: placeholderKey,
        props: {
          decorations: ({ doc, selection }) => {
            if (options.showOnlyWhenEditable && !editor.isEditable) return null;
            const { anchor, $anchor } = selection;
            const node = $anchor.depth > 0 ? $anchor.node(1) : $anchor.nodeAfter;
            const pos = $anchor.depth > 0 ? $anchor.before(1) : anchor;
            if (!node?.type.isTextblock || !isNodeEmpty(node)) return DecorationSet.empty;
            const hasAnchor = anchor >= pos && anchor <= pos + node.nodeSize;
            const emptyNode = typeof options.emptyNodeClass === "function" ? options.emptyNodeClass({ editor, node, pos, hasAnchor }) : options.emptyNodeClass;
            const classes = isEmptyDocument(doc) ? [emptyNode, options.emptyEditorClass] : [emptyNode];
            const text = typeof options.placeholder === "function" ? options.placeholder({ editor, node, pos, hasAnchor }) : options.placeholder;
            // A top-level block's mark is the document's own: made without a walk of its blocks.
            const mark = Decoration.node(pos, pos + node.nodeSize, { class: classes.join(" "), [dataAttribute]: text });
            return $anchor.depth <= 1 ? setOfParts([mark], []) : DecorationSet.create(doc, [mark]);
          },
        },
      }),
    ];
  },
});
