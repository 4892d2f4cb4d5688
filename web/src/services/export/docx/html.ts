// Parsed HTML as the DOCX builder reads it: the page's DOM nodes, or a plain copy of them that
// crosses to the building worker, which has no HTML parser. The page parses with its own parser
// and copies the tree (`htmlBytes`); the worker makes nodes of the copy again (`htmlFromBytes`).
// The copy crosses as UTF-8 JSON: bytes are cloned far faster than a tree of small arrays, or
// than long strings.

/** The part of a parsed node the builder reads; DOM nodes have it. */
export interface HtmlNode {
  readonly nodeType: number;
  nodeValue: string | null;
  readonly localName?: string;
  readonly childNodes: ArrayLike<HtmlNode>;
  getAttribute?(name: string): string | null;
}

export interface HtmlElement extends HtmlNode {
  readonly localName: string;
  getAttribute(name: string): string | null;
}

/** A text, or an element as its name, its attributes and its children. */
export type HtmlData = string | [name: string, attributes: Record<string, string> | null, ...children: HtmlData[]];

export const isElement = (node: HtmlNode): node is HtmlElement => node.nodeType === 1;

/** The element children of a node. */
export const elementsOf = (node: HtmlNode): HtmlElement[] => Array.from(node.childNodes).filter(isElement);

/** The text nodes under a node, in document order. */
export function textNodesOf(node: HtmlNode, out: HtmlNode[] = []): HtmlNode[] {
  for (const child of Array.from(node.childNodes)) {
    if (child.nodeType === 3) out.push(child);
    else if (child.nodeType === 1) textNodesOf(child, out);
  }
  return out;
}

/** The text of a node and its descendants, as `textContent` gives it. */
export const textOf = (node: HtmlNode): string =>
  node.nodeType === 3 ? (node.nodeValue ?? "") : textNodesOf(node).map((text) => text.nodeValue ?? "").join("");

/** The elements named `name` under a node, in document order. */
export function descendantsNamed(node: HtmlNode, name: string, out: HtmlElement[] = []): HtmlElement[] {
  for (const child of elementsOf(node)) {
    if (child.localName === name) out.push(child);
    descendantsNamed(child, name, out);
  }
  return out;
}

/** The plain copy of a node's children (comments left out). */
function htmlData(node: Node, out: HtmlData[] = []): HtmlData[] {
  for (let child = node.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === 3) out.push(child.nodeValue ?? "");
    else if (child.nodeType === 1) {
      const element = child as Element;
      let attributes: Record<string, string> | null = null;
      if (element.hasAttributes()) {
        attributes = {};
        for (const attribute of Array.from(element.attributes)) attributes[attribute.name] = attribute.value;
      }
      const copy: HtmlData = [element.localName, attributes];
      out.push(copy);
      // The children follow the name and the attributes.
      htmlData(element, copy as unknown as HtmlData[]);
    }
  }
  return out;
}

class TextNode implements HtmlNode {
  readonly nodeType = 3;
  readonly childNodes: HtmlNode[] = [];
  constructor(public nodeValue: string | null) {}
}

class ElementNode implements HtmlElement {
  readonly nodeType = 1;
  nodeValue = null;
  constructor(
    readonly localName: string,
    private readonly attributes: Record<string, string> | null,
    readonly childNodes: HtmlNode[],
  ) {}
  getAttribute(name: string): string | null {
    return this.attributes && Object.hasOwn(this.attributes, name) ? this.attributes[name]! : null;
  }
}

const nodeOf = (data: HtmlData): HtmlNode => {
  if (typeof data === "string") return new TextNode(data);
  const [name, attributes, ...children] = data;
  return new ElementNode(name, attributes, children.map(nodeOf));
};

/** A body element holding the nodes of a plain copy. */
const htmlNodes = (children: readonly HtmlData[]): HtmlElement => new ElementNode("body", null, children.map(nodeOf));

/** A paragraph of one text, as the builder makes of text outside any block. */
export const textParagraph = (text: string): HtmlElement => new ElementNode("p", null, [new TextNode(text)]);

const encoder = new TextEncoder();
const decoder = new TextDecoder();

/** The plain copy of a parsed node's children, as bytes that cross to a worker. */
export const htmlBytes = (node: Node): Uint8Array => encoder.encode(JSON.stringify(htmlData(node)));

/** A body element holding the nodes of a copy made by `htmlBytes`. */
export const htmlFromBytes = (bytes: Uint8Array): HtmlElement => htmlNodes(JSON.parse(decoder.decode(bytes)) as HtmlData[]);
