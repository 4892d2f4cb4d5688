// Text for speech services: the HTML of a scene cleaned into spoken paragraphs.

const BLOCKS = new Set([
  "P", "DIV", "H1", "H2", "H3", "H4", "H5", "H6", "LI", "BLOCKQUOTE", "PRE", "UL", "OL", "SECTION", "ARTICLE", "TABLE", "TR", "HR", "FIGURE", "FIGCAPTION", "DD", "DT",
]);

function textOf(node: Node, out: string[]): void {
  for (const child of Array.from(node.childNodes)) {
    if (child.nodeType === 3) out.push(child.nodeValue ?? "");
    else if (child.nodeType === 1) {
      const tag = (child as Element).tagName.toUpperCase();
      if (tag === "SCRIPT" || tag === "STYLE" || tag === "TEMPLATE") continue;
      if (tag === "BR") {
        out.push("\n");
        continue;
      }
      textOf(child, out);
      if (BLOCKS.has(tag)) out.push("\n\n");
    }
  }
}

/** The spoken form of a scene's HTML (or of a plain selected passage). */
export function cleanTextForSpeech(html: string): string {
  // An inert document: nothing is loaded and no script runs.
  const doc = new DOMParser().parseFromString(`<body>${html}</body>`, "text/html");
  const parts: string[] = [];
  textOf(doc.body, parts);
  return parts
    .join("")
    .replace(/\r\n/g, "\n")
    // A pause between paragraphs; line feeds and blanks before the break do not count as its end.
    .replace(/([^.!?…\s])([ \t]*\n\n)/g, "$1.$2")
    .replace(/\n{3,}/g, "\n\n")
    .replace(/[ \t]+/g, " ")
    .trim();
}
