// HTML fragments as well-formed XHTML: parsed by the page's HTML parser and written back by a
// small XML serialiser, so entities, unclosed tags and stray ampersands never reach a package.

const VOID = new Set(["area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"]);
const SVG_NS = "http://www.w3.org/2000/svg";
const SVG_ATTRIBUTES: Record<string, string> = {
  viewbox: "viewBox",
  preserveaspectratio: "preserveAspectRatio",
  gradientunits: "gradientUnits",
  gradienttransform: "gradientTransform",
  patternunits: "patternUnits",
  patterntransform: "patternTransform",
};
const SVG_ELEMENTS: Record<string, string> = {
  lineargradient: "linearGradient",
  radialgradient: "radialGradient",
  clippath: "clipPath",
  textpath: "textPath",
  foreignobject: "foreignObject",
};

export const escapeXmlText = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
export const escapeXmlAttribute = (text: string) => escapeXmlText(text).replace(/"/g, "&quot;");
/** Escaping of the package files: also the apostrophe. */
export const escapeXml = (text: string) => escapeXmlAttribute(text).replace(/'/g, "&apos;");

// Characters XML 1.0 does not allow.
const stripInvalid = (text: string) => text.replace(/[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/g, "");

function serializeNode(node: Node, inSvg: boolean): string {
  if (node.nodeType === 3) return escapeXmlText(stripInvalid(node.nodeValue ?? ""));
  if (node.nodeType !== 1) return "";
  const element = node as Element;
  const svg = inSvg || element.namespaceURI === SVG_NS || element.localName.toLowerCase() === "svg";
  let name = element.localName;
  if (!svg) name = name.toLowerCase();
  else name = SVG_ELEMENTS[name.toLowerCase()] ?? name;
  let out = `<${name}`;
  const seen = new Set<string>();
  if (svg && !inSvg) {
    out += ` xmlns="${SVG_NS}" xmlns:xlink="http://www.w3.org/1999/xlink"`;
    seen.add("xmlns");
  }
  for (const attribute of Array.from(element.attributes)) {
    let attr = attribute.name;
    if (svg) attr = SVG_ATTRIBUTES[attr.toLowerCase()] ?? attr;
    else attr = attr.toLowerCase();
    if (seen.has(attr) || !/^[A-Za-z_][\w.:-]*$/.test(attr) || attr.startsWith("xmlns")) continue;
    if (attr.includes(":") && !attr.startsWith("xlink:") && !attr.startsWith("xml:")) continue;
    seen.add(attr);
    out += ` ${attr}="${escapeXmlAttribute(stripInvalid(attribute.value))}"`;
  }
  const children = Array.from(element.childNodes);
  if (!children.length && (svg || VOID.has(name))) return `${out}/>`;
  if (VOID.has(name)) return `${out}/>`;
  return `${out}>${children.map((child) => serializeNode(child, svg)).join("")}</${name}>`;
}

/** Parses an HTML fragment into a detached body element. */
export function parseHtmlBody(html: string): HTMLElement {
  return new DOMParser().parseFromString(`<!DOCTYPE html><html><body>${html}</body></html>`, "text/html").body;
}

/** The children of a parsed element as XHTML. */
export function serializeChildren(element: Element): string {
  return Array.from(element.childNodes)
    .map((child) => serializeNode(child, false))
    .join("");
}

/** An HTML fragment as well-formed XHTML. */
export const htmlToXhtml = (html: string): string => serializeChildren(parseHtmlBody(html));
