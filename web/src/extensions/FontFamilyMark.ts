// An inline font family chosen from the editor's font menu, kept as data-font-family plus the
// matching inline style.
import { Mark } from "@tiptap/core";

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    fontFamily: {
      setFontFamily: (fontFamily: string) => ReturnType;
      unsetFontFamily: () => ReturnType;
    };
  }
}

/** The first family named in an inline style ("'Times New Roman', serif" → Times New Roman), or null. */
export function firstFamilyOfStyle(style: string | null | undefined): string | null {
  if (!style) return null;
  const at = style.toLowerCase().indexOf("font-family:");
  if (at < 0) return null;
  const rest = style.slice(at + "font-family:".length);
  const end = rest.indexOf(";");
  let family = (end < 0 ? rest : rest.slice(0, end)).split(",")[0]!.trim();
  if (/^["']/.test(family)) family = family.slice(1);
  if (/["']$/.test(family)) family = family.slice(0, -1);
  return family === "" ? null : family;
}

const familyOf = (element: HTMLElement): string | null =>
  element.getAttribute("data-font-family") ?? firstFamilyOfStyle(element.getAttribute("style"));

export const FontFamilyMark = Mark.create({
  name: "fontFamily",

  addAttributes() {
    return {
      fontFamily: {
        default: null,
        parseHTML: (element) => familyOf(element),
        renderHTML: (attributes) =>
          attributes.fontFamily
            ? { "data-font-family": attributes.fontFamily, style: `font-family: ${attributes.fontFamily}` }
            : {},
      },
    };
  },

  parseHTML() {
    return [
      { tag: "span[data-font-family]" },
      {
        tag: "span[style]",
        getAttrs: (element) => (firstFamilyOfStyle((element as HTMLElement).getAttribute("style")) ? null : false),
      },
    ];
  },

  renderHTML({ HTMLAttributes }) {
    return ["span", HTMLAttributes, 0];
  },

  addCommands() {
    return {
      setFontFamily:
        (fontFamily) =>
        ({ commands }) =>
          commands.setMark(this.name, { fontFamily }),
      unsetFontFamily:
        () =>
        ({ commands }) =>
          commands.unsetMark(this.name),
    };
  },
});
