// The image node with a width in percent of the column and an alignment. Images whose source is
// a data: URL are neither read from HTML nor inserted by command.
import { InputRule, nodeInputRule } from "@tiptap/core";
import Image, { inputRegex } from "@tiptap/extension-image";

export type ImageAlign = "left" | "center" | "right";

/** "width: 50%; margin-left: 0; margin-right: auto" for the attributes that differ from the defaults. */
export function imageStyle(widthPercent: unknown, align: unknown): string {
  const parts: string[] = [];
  if (typeof widthPercent === "number" && widthPercent !== 100) parts.push(`width: ${widthPercent}%`);
  if (align === "left") parts.push("margin-left: 0", "margin-right: auto");
  else if (align === "right") parts.push("margin-left: auto", "margin-right: 0");
  return parts.join("; ");
}

export const isDataUrl = (src: unknown): boolean => typeof src === "string" && /^\s*data:/i.test(src);

export function readWidthPercent(text: string | null): number {
  const n = text === null ? NaN : parseInt(text, 10);
  return Number.isFinite(n) && n !== 0 ? n : 100;
}

export const ResizableImage = Image.extend({
  addOptions() {
    return { ...this.parent!(), inline: false, allowBase64: false };
  },

  addAttributes() {
    return {
      ...this.parent?.(),
      widthPercent: {
        default: 100,
        parseHTML: (element: HTMLElement) => readWidthPercent(element.getAttribute("data-width-percent")),
        renderHTML: () => ({}),
      },
      align: {
        default: "center",
        parseHTML: (element: HTMLElement) => element.getAttribute("data-image-align") ?? "center",
        renderHTML: () => ({}),
      },
    };
  },

  renderHTML({ node, HTMLAttributes }) {
    const attrs: Record<string, unknown> = { ...this.options.HTMLAttributes, ...HTMLAttributes };
    const { widthPercent, align } = node.attrs as { widthPercent: number | null; align: string | null };
    if (typeof widthPercent === "number" && widthPercent !== 100) attrs["data-width-percent"] = String(widthPercent);
    if (align && align !== "center") attrs["data-image-align"] = align;
    const style = imageStyle(widthPercent, align);
    if (style) attrs.style = style;
    return ["img", attrs];
  },

  addInputRules() {
    const rule = nodeInputRule({
      find: inputRegex,
      type: this.type,
      getAttributes: (match) => ({ src: match[3], alt: match[2], title: match[4] }),
    });
    return [new InputRule({ find: inputRegex, handler: (props) => (isDataUrl(props.match[3]) ? null : rule.handler(props)) })];
  },

  addCommands() {
    return {
      setImage:
        (options) =>
        ({ commands }) =>
          isDataUrl(options.src) ? false : commands.insertContent({ type: this.name, attrs: options }),
    };
  },
});
