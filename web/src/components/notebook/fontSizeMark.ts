// The text-style mark of notebook notes: a font size on a run of text.
import { Mark, mergeAttributes } from "@tiptap/core";

export const FONT_SIZES: { label: string; value: string | null }[] = [
  { label: "XS", value: "11px" },
  { label: "S", value: "12px" },
  { label: "—", value: null },
  { label: "M", value: "16px" },
  { label: "L", value: "18px" },
  { label: "XL", value: "20px" },
];

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    fontSize: {
      setFontSize: (size: string) => ReturnType;
      unsetFontSize: () => ReturnType;
    };
  }
}

export const FontSizeMark = Mark.create({
  name: "textStyle",
  addAttributes() {
    return {
      fontSize: {
        default: null,
        parseHTML: (el) => (el as HTMLElement).style.fontSize || null,
        renderHTML: (attrs) => (attrs.fontSize ? { style: `font-size: ${attrs.fontSize as string}` } : {}),
      },
    };
  },
  parseHTML() {
    return [{ tag: "span", getAttrs: (el) => ((el as HTMLElement).style.fontSize ? {} : false) }];
  },
  renderHTML({ HTMLAttributes }) {
    return ["span", mergeAttributes(HTMLAttributes), 0];
  },
  addCommands() {
    return {
      setFontSize: (size) => ({ commands }) => commands.setMark(this.name, { fontSize: size }),
      unsetFontSize: () => ({ commands }) => commands.unsetMark(this.name),
    };
  },
});
