// The HTML form of ornaments placed in the text: an empty div.ornament-block between paragraphs
// or an empty span.ornament-inline in a line. The editor's node types read and write through
// these functions; exports find the elements by their exact class and emptiness.

export type OrnamentAlign = "left" | "center" | "right";

export interface OrnamentNodeAttributes {
  ornamentId: string | null;
  ornamentSize: number;
  /** Block ornaments only. */
  align?: OrnamentAlign;
}

export const ORNAMENT_BLOCK_CLASS = "ornament-block";
export const ORNAMENT_INLINE_CLASS = "ornament-inline";

/** The size as the shortest decimal text ("1", "1.5", "0.75"); "1" when missing or unusable. */
export function formatOrnamentSize(size: number | null | undefined): string {
  return typeof size === "number" && Number.isFinite(size) && size !== 0 ? String(size) : "1";
}

const escapeAttribute = (text: string) =>
  text.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

function attributes(attrs: OrnamentNodeAttributes): string {
  return `data-ornament-id="${escapeAttribute(attrs.ornamentId ?? "")}" data-ornament-size="${formatOrnamentSize(attrs.ornamentSize)}"`;
}

/** `<div class="ornament-block" …></div>`; the alignment only when it is not "center". */
export function ornamentBlockHtml(attrs: OrnamentNodeAttributes): string {
  const align = attrs.align && attrs.align !== "center" ? ` data-ornament-align="${escapeAttribute(attrs.align)}"` : "";
  return `<div class="${ORNAMENT_BLOCK_CLASS}" ${attributes(attrs)}${align}></div>`;
}

/** `<span class="ornament-inline" …></span>`. */
export function ornamentInlineHtml(attrs: OrnamentNodeAttributes): string {
  return `<span class="${ORNAMENT_INLINE_CLASS}" ${attributes(attrs)}></span>`;
}

function readSize(text: string | null): number | null {
  if (text === null || text.trim() === "") return null;
  const n = Number(text);
  return Number.isFinite(n) && n !== 0 ? n : null;
}

/**
 * The attributes of an ornament element, or null when the element is not one (another tag, no
 * ornament class, or no `data-ornament-id`). The duplicate `ornamentid` and `ornamentsize`
 * attributes that stored files may carry take precedence.
 */
export function readOrnamentNodeAttributes(element: Element): OrnamentNodeAttributes | null {
  const tag = element.tagName.toLowerCase();
  const block = tag === "div" && element.classList.contains(ORNAMENT_BLOCK_CLASS);
  const inline = tag === "span" && element.classList.contains(ORNAMENT_INLINE_CLASS);
  if ((!block && !inline) || !element.hasAttribute("data-ornament-id")) return null;
  const ornamentId = element.getAttribute("ornamentid") ?? element.getAttribute("data-ornament-id");
  const size = readSize(element.getAttribute("ornamentsize")) ?? readSize(element.getAttribute("data-ornament-size")) ?? 1.0;
  const attrs: OrnamentNodeAttributes = { ornamentId, ornamentSize: size };
  if (block) {
    const align = element.getAttribute("data-ornament-align");
    attrs.align = align === "left" || align === "right" || align === "center" ? align : "center";
  }
  return attrs;
}

/** Justification of a block view's content: "left" to the start, "right" to the end, else centre. */
export const ornamentBlockJustify = (align: string | null | undefined) =>
  align === "left" ? "flex-start" : align === "right" ? "flex-end" : "center";
