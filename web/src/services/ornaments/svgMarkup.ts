// Preparing SVG markup for the page: sanitising (no scripts or handlers from project data),
// sizing for the renderer and for thumbnails, and recolouring to the surrounding text colour.
const SVG_NS = "http://www.w3.org/2000/svg";
// Drawing elements only: no scripts, foreign objects, links, animation or external references.
const ALLOWED_ELEMENTS = new Set([
  "svg", "g", "path", "circle", "ellipse", "rect", "line", "polyline", "polygon", "defs", "title", "desc",
  "lineargradient", "radialgradient", "stop", "clippath", "mask", "symbol", "use",
]);

const sanitized = new Map<string, string>();

function cleanElement(element: Element): boolean {
  if (!ALLOWED_ELEMENTS.has(element.localName.toLowerCase())) return false;
  for (const attribute of Array.from(element.attributes)) {
    const name = attribute.name.toLowerCase();
    const value = attribute.value.trim().toLowerCase();
    const external = (name === "href" || name.endsWith(":href")) && !value.startsWith("#");
    if (name.startsWith("on") || external || /javascript:|url\((?!\s*#)/.test(value)) element.removeAttribute(attribute.name);
  }
  for (const child of Array.from(element.children)) if (!cleanElement(child)) child.remove();
  return true;
}

/**
 * The markup with scripts, event handlers, links and foreign elements removed; an empty text
 * when it is not an SVG document. Memoised per text.
 */
export function sanitizeSvgMarkup(markup: string): string {
  let clean = sanitized.get(markup);
  if (clean === undefined) {
    const doc = new DOMParser().parseFromString(markup, "image/svg+xml");
    const root = doc.documentElement;
    const ok = root && root.localName === "svg" && !doc.getElementsByTagName("parsererror").length && cleanElement(root);
    if (ok && !root.getAttribute("xmlns")) root.setAttribute("xmlns", SVG_NS);
    clean = ok ? new XMLSerializer().serializeToString(root) : "";
    sanitized.set(markup, clean);
  }
  return clean;
}

/**
 * Sizes and recolours markup for drawing at `scale`: the first integer width is scaled, the first
 * integer height removed (the viewBox then gives the height), the drawing made inline-block and
 * every fill and stroke that is not "none" or "currentColor" painted in currentColor.
 */
export function prepareOrnamentSvg(markup: string, scale: number): string {
  let out = markup.replace(/(?<![-\w])width="(\d+)"/, (_, w: string) => `width="${Math.round(Number(w) * scale)}"`);
  out = out.replace(/\s+(?<![-\w])height="\d+"/, "");
  out = out.replace("<svg ", '<svg style="display:inline-block" ');
  return out.replace(/\b(fill|stroke)="(?!none|currentColor)[^"]*"/g, '$1="currentColor"');
}

/** Markup for a square thumbnail of `size` pixels: width and height set or inserted. */
export function thumbnailSvg(markup: string, size: number): string {
  let out = /(?<![-\w])width="[^"]*"/.test(markup)
    ? markup.replace(/(?<![-\w])width="[^"]*"/, `width="${size}"`)
    : markup.replace("<svg", `<svg width="${size}"`);
  out = /(?<![-\w])height="[^"]*"/.test(out) ? out.replace(/(?<![-\w])height="[^"]*"/, `height="${size}"`) : out.replace("<svg", `<svg height="${size}"`);
  return out;
}
