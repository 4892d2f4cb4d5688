// Body paragraphs of plain text runs written straight as WordprocessingML, byte for byte as the
// docx builder writes them: a long book's thousands of paragraphs made as the builder's objects
// (a paragraph, and per run a run, its properties and one object per property) and then turned
// back into XML took most of the DOCX export. The paragraph and run properties are still the
// builder's own (made once per distinct style and kept); only the frame around them and the
// escaped text are written here. Such a paragraph stands in the document as a marker paragraph
// that `withRawParagraphs` replaces by its XML once the parts are made.
import { type IRunOptions, Paragraph, ParagraphProperties, RunProperties, TextRun } from "docx";

type RunStyle = Omit<IRunOptions, "text" | "children" | "break">;
type Xmlable = Record<string, unknown>;

/** A run of text, or a line break (text null), in a style. */
export class PlainRun {
  constructor(
    readonly style: RunStyle,
    readonly text: string | null,
  ) {}
}

/** The builder's run of a plain run. */
export const builderRun = (run: PlainRun): TextRun =>
  new TextRun(run.text === null ? { ...run.style, break: 1 } : { ...run.style, text: run.text });

// The builder's escaping of text and attribute values (control characters dropped).
const ESCAPES: Record<string, string> = { "&": "&amp;", '"': "&quot;", "'": "&apos;", "<": "&lt;", ">": "&gt;" };
const escapeXml = (value: string) => value.replace(/[&"'<>\x00-\x08\x0B\x0C\x0E-\x1F]/g, (c) => ESCAPES[c] ?? "");
const escapeValue = (value: unknown) => (typeof value === "string" ? escapeXml(value) : value);
const writeText = (value: unknown) => (value === undefined ? "" : String(escapeValue(value)));

/** The XML of one of the builder's formatted objects, written as its packer writes it on one line. */
function write(data: Xmlable, out: string[]): void {
  const name = Object.keys(data)[0];
  const values = name === undefined ? undefined : data[name];
  const start = out.length;
  out.push("");
  let attributes = "";
  let length = 0;
  const addAttributes = (attr: Record<string, unknown>) => {
    for (const key of Object.keys(attr)) attributes += ` ${key}="${String(escapeValue(attr[key]))}"`;
  };
  if (typeof values === "object") {
    if (values !== null) {
      const { _attr: attr, _cdata: cdata } = values as { _attr?: Record<string, unknown>; _cdata?: string };
      if (attr) addAttributes(attr);
      if (cdata) {
        out.push(`<![CDATA[${cdata.replace(/\]\]>/g, "]]]]><![CDATA[>")}]]>`);
        length++;
      }
      if (Array.isArray(values)) {
        let isStringContent = false;
        let lastStart = out.length;
        length++;
        for (const value of values)
          if (typeof value === "object") {
            if (Object.keys(value)[0] === "_attr") addAttributes((value as { _attr: Record<string, unknown> })._attr);
            else {
              lastStart = out.length;
              length++;
              write(value as Xmlable, out);
            }
          } else {
            out.length = lastStart;
            isStringContent = true;
            out.push(writeText(value));
          }
        if (!isStringContent) length++;
      }
    }
  } else {
    out.push(writeText(values));
    length++;
  }
  out[start] = (name ? `<${name}` : "") + attributes + (length > 0 ? (name ? ">" : "") : "/>");
  if (length > 0) out.push(name ? `</${name}>` : "");
}

type Formattable = { prepForXml(context: unknown): Xmlable | undefined };
const xmlOf = (component: Formattable): string => {
  const data = component.prepForXml({ stack: [] });
  if (!data) return "";
  const out: string[] = [];
  write(data, out);
  return out.join("");
};

// The properties' XML by the options they were made from (a book has a few dozen of each), and
// by the options object itself, which the runs of a paragraph mostly share.
type PropertiesCache = { byKey: Map<string, string>; byObject: WeakMap<object, string> };
const runProperties: PropertiesCache = { byKey: new Map(), byObject: new WeakMap() };
const paragraphProperties: PropertiesCache = { byKey: new Map(), byObject: new WeakMap() };
const kept = (cache: PropertiesCache, options: object, make: () => Formattable) => {
  let xml = cache.byObject.get(options);
  if (xml !== undefined) return xml;
  const key = JSON.stringify(options);
  xml = cache.byKey.get(key);
  if (xml === undefined) {
    xml = xmlOf(make());
    if (cache.byKey.size > 10000) cache.byKey.clear();
    cache.byKey.set(key, xml);
  }
  cache.byObject.set(options, xml);
  return xml;
};

/** The XML of a paragraph of plain runs, as the builder writes `new Paragraph({ ...options, children })`. */
export function paragraphXml(options: Record<string, unknown>, runs: readonly PlainRun[]): string {
  let xml = "<w:p>" + kept(paragraphProperties, options, () => new ParagraphProperties(options));
  for (const run of runs) {
    xml += "<w:r>" + kept(runProperties, run.style, () => new RunProperties(run.style));
    xml += run.text === null ? "<w:br/></w:r>" : `<w:t xml:space="preserve">${escapeXml(run.text)}</w:t></w:r>`;
  }
  return xml + "</w:p>";
}

// The XML of the paragraphs met while the parts are made, by marker number (null outside).
let met: { nonce: string; xml: string[] } | null = null;

/** A paragraph of plain runs, written as XML when the document is made into parts. */
export class RawParagraph extends Paragraph {
  constructor(
    private readonly paragraphOptions: Record<string, unknown>,
    private readonly runs: readonly PlainRun[],
  ) {
    super({});
  }

  override prepForXml(context: Parameters<Paragraph["prepForXml"]>[0]): ReturnType<Paragraph["prepForXml"]> {
    // What the document put in this paragraph's properties while it is written: the properties
    // of the section the paragraph ends.
    const added = (this as unknown as { properties: { root: unknown[] } }).properties.root;
    // Made into parts some other way, or ending a section: the builder's own paragraph.
    if (!met || added.length > 0) {
      const paragraph = new Paragraph({ ...this.paragraphOptions, children: this.runs.map(builderRun) });
      for (const item of added) (paragraph as unknown as { addSectionProperties(s: unknown): void }).addSectionProperties(item);
      return paragraph.prepForXml(context);
    }
    met.xml.push(paragraphXml(this.paragraphOptions, this.runs));
    const marker = `\uE000${met.nonce}.${met.xml.length - 1}\uE001`;
    return { "w:p": [{ "w:r": [{ "w:t": [{ _attr: { "xml:space": "preserve" } }, marker] }] }] } as ReturnType<Paragraph["prepForXml"]>;
  }
}

/** The parts that `make` gives, with each raw paragraph's marker replaced by its XML. */
export function withRawParagraphs<T extends [string, string | Uint8Array]>(make: () => T[]): T[] {
  const outer = met;
  const mine = { nonce: Math.random().toString(36).slice(2, 10), xml: [] as string[] };
  met = mine;
  try {
    const files = make();
    if (mine.xml.length === 0) return files;
    const marker = new RegExp(`<w:p><w:r><w:t xml:space="preserve">\uE000${mine.nonce}\\.(\\d+)\uE001</w:t></w:r></w:p>`, "g");
    return files.map(([path, data]) => [path, typeof data === "string" && data.includes("\uE000") ? data.replace(marker, (whole, n: string) => mine.xml[Number(n)] ?? whole) : data] as T);
  } finally {
    met = outer;
  }
}
