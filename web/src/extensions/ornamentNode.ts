// Ornaments placed in the text: a block between paragraphs or an inline one within a line.
// Both are atoms edited only through their attributes; the HTML rules are shared with the exports.
import { Node } from "@tiptap/core";
import {
  ORNAMENT_BLOCK_CLASS,
  ORNAMENT_INLINE_CLASS,
  type OrnamentNodeAttributes,
  formatOrnamentSize,
  readOrnamentNodeAttributes,
} from "../services/ornaments/ornamentNodeHtml";

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    ornamentBlock: {
      insertOrnamentBlock: (attrs: Partial<OrnamentNodeAttributes>) => ReturnType;
    };
    ornamentInline: {
      insertOrnamentInline: (attrs: Partial<OrnamentNodeAttributes>) => ReturnType;
    };
  }
}

const readAttr = (element: HTMLElement, name: keyof OrnamentNodeAttributes) => readOrnamentNodeAttributes(element)?.[name];

// Every attribute is written by the node's renderHTML so that the element has exactly its form.
const attribute = (name: keyof OrnamentNodeAttributes, fallback: unknown) => ({
  default: fallback,
  parseHTML: (element: HTMLElement) => readAttr(element, name) ?? fallback,
  renderHTML: () => ({}),
});

const dataAttributes = (attrs: Record<string, unknown>) => ({
  "data-ornament-id": (attrs.ornamentId as string | null) ?? "",
  "data-ornament-size": formatOrnamentSize(attrs.ornamentSize as number | null),
});

export const OrnamentBlock = Node.create({
  name: "ornamentBlock",
  group: "block",
  atom: true,
  draggable: true,
  selectable: true,

  addAttributes() {
    return {
      ornamentId: attribute("ornamentId", null),
      ornamentSize: attribute("ornamentSize", 1.0),
      align: attribute("align", "center"),
    };
  },

  parseHTML() {
    return [{ tag: `div.${ORNAMENT_BLOCK_CLASS}[data-ornament-id]`, getAttrs: (el) => (readOrnamentNodeAttributes(el as HTMLElement) ? null : false) }];
  },

  renderHTML({ node }) {
    const align = node.attrs.align as string | null;
    return [
      "div",
      {
        class: ORNAMENT_BLOCK_CLASS,
        ...dataAttributes(node.attrs),
        ...(align && align !== "center" ? { "data-ornament-align": align } : {}),
      },
    ];
  },

  addCommands() {
    return {
      insertOrnamentBlock:
        (attrs) =>
        ({ chain }) =>
          chain().insertContent({ type: this.name, attrs }).run(),
    };
  },
});

export const OrnamentInline = Node.create({
  name: "ornamentInline",
  group: "inline",
  inline: true,
  atom: true,
  draggable: false,
  selectable: true,

  addAttributes() {
    return {
      ornamentId: attribute("ornamentId", null),
      ornamentSize: attribute("ornamentSize", 1.0),
    };
  },

  parseHTML() {
    return [{ tag: `span.${ORNAMENT_INLINE_CLASS}[data-ornament-id]`, getAttrs: (el) => (readOrnamentNodeAttributes(el as HTMLElement) ? null : false) }];
  },

  renderHTML({ node }) {
    return ["span", { class: ORNAMENT_INLINE_CLASS, ...dataAttributes(node.attrs) }];
  },

  addCommands() {
    return {
      insertOrnamentInline:
        (attrs) =>
        ({ chain }) =>
          chain().insertContent({ type: this.name, attrs }).run(),
    };
  },
});
