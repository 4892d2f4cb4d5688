// Reading the chosen manuscript files: Markdown and text as they are, Word and EPUB
// converted to Markdown.
import mammoth from "mammoth";
import TurndownService from "turndown";

import * as platformFs from "../../platform/fs";
import { errorMessage } from "../../platform/errors";
import { type BoundedZip, MB, type ZipLimits, openBoundedZip } from "../archive/zipLimits";
import { readFailureReason } from "../project/fileSystem";
import { decodeText } from "./decode";
import { ImportPictures, containerPictures, documentPictures, manuscriptPictures, takePictures } from "./pictures";

export interface IngestedFile {
  path: string;
  filename: string;
  extension: string;
  content: string;
  warnings: string[];
  /** The title the file carries in its metadata (an EPUB's package title), when it has one. */
  title?: string | null;
}

/** The file reads ingest needs; tests pass their own. Every file is read as bytes. */
export interface IngestFs {
  readFile(path: string): Promise<Uint8Array>;
  /** A picture a manuscript names (`path` absolute); only picture files are given. */
  readPicture?(manuscript: string, path: string): Promise<Uint8Array>;
}

/** How large an import may be. */
export interface ImportLimits {
  /** A Markdown or text file, in bytes. */
  text: number;
  /** A Word or EPUB file as it lies on disk, in bytes. */
  document: number;
  /** What one Word or EPUB file may unpack to. */
  unpacked: ZipLimits;
}

export const IMPORT_LIMITS: ImportLimits = {
  text: 50 * MB,
  document: 100 * MB,
  unpacked: { entry: 64 * MB, total: 256 * MB },
};

const megabytes = (bytes: number) => `${Math.round(bytes / MB)} MB`;

const tooLarge = (filename: string, cap: number) => new Error(`${filename} is larger than the ${megabytes(cap)} an import may be.`);

/** The file's bytes, within the cap; failures of the read said in words. */
async function readBytes(fs: IngestFs, path: string, filename: string, cap: number): Promise<Uint8Array> {
  let bytes: Uint8Array;
  try {
    bytes = await fs.readFile(path);
  } catch (error) {
    console.warn(`Failed to read ${path}:`, error);
    const reason = readFailureReason(error);
    if (reason === "it is too large") throw tooLarge(filename, cap);
    throw new Error(`${filename} could not be read (${reason}).`);
  }
  if (bytes.length > cap) throw tooLarge(filename, cap);
  return bytes;
}

const DOCX_DAMAGED = "This DOCX file is damaged or not a Word document";
const EPUB_DAMAGED = "This EPUB file is damaged or not an EPUB book";

// ---- HTML → Markdown ----

function createConverter(sceneBreakRule: boolean): TurndownService {
  const service = new TurndownService({
    headingStyle: "atx",
    hr: "---",
    bulletListMarker: "-",
    codeBlockStyle: "fenced",
    emDelimiter: "*",
    strongDelimiter: "**",
  });
  service.remove(["script", "style"]);
  if (sceneBreakRule) service.addRule("sceneBreak", { filter: "hr", replacement: () => "\n\n---\n\n" });
  return service;
}

let docxConverter: TurndownService | null = null;
let epubConverter: TurndownService | null = null;

// ---- Word ----

const STYLE_GROUPS: [string[], string][] = [
  [["Chapter Title", "Chapter Heading", "Chapter Number"], "h1:fresh"],
  [["Scene Heading", "Scene Title"], "h2:fresh"],
  [["Part Title", "Part Heading"], "h1:fresh"],
  [["Scene Break", "Separator", "Section Break", "Horizontal Line"], "p.scene-break:fresh"],
  [["Block Text", "Block Quote", "Letter", "Diary", "Excerpt", "Epigraph"], "blockquote:fresh > p:fresh"],
  [["Centered"], "p.centered:fresh"],
  [["Section Title", "Section Heading"], "h2:fresh"],
  [["Subsection Title", "Subsection Heading"], "h3:fresh"],
  [["Callout", "Sidebar", "Note", "Tip", "Warning", "Important", "Pull Quote", "Abstract"], "blockquote:fresh > p:fresh"],
  [["Body Text", "Body Text 2", "Body Text 3", "Caption", "Figure"], "p:fresh"],
  [["Subtitle"], "h2:fresh"],
  [["Book Title", "Title"], "h1:fresh"],
];

/** The paragraph-style map handed to the Word reader. */
export const DOCX_STYLE_MAP: string[] = STYLE_GROUPS.flatMap(([names, target]) =>
  names.map((name) => `p[style-name='${name}'] => ${target}`),
);

export interface ReaderMessage {
  type: string;
  message: string;
}

/** Reader warnings as import warnings: unknown paragraph styles named, run styles dropped, once each. */
export function extractDocxWarnings(messages: readonly ReaderMessage[]): string[] {
  const out: string[] = [];
  for (const m of messages) {
    if (m.type !== "warning") continue;
    let text: string | null;
    const paragraph = /Unrecogni[sz]ed paragraph style: '([^']*)'/i.exec(m.message);
    if (paragraph) text = `DOCX: Unrecognized paragraph style "${paragraph[1]}" was imported as plain text.`;
    else if (/Unrecogni[sz]ed run style/i.test(m.message)) text = null;
    else text = `DOCX: ${m.message}`;
    if (text !== null && !out.includes(text)) out.push(text);
  }
  return out;
}

const BREAK_PARAGRAPH =
  /<p[^>]*>(?:<[^>]+>)*\s*(?:\*\s*\*\s*\*|\*{3,}|#\s*#\s*#|#{3,}|~{3,}|-{3,}|—{3,}|⁂|§)\s*(?:<\/[^>]+>)*<\/p>/gi;
const SCENE_BREAK_CLASS = /<p\b[^>]*\bclass="[^"]*\bscene-break\b[^"]*"[^>]*>[\s\S]*?<\/p>/gi;
const CENTERED_MARK = /<p\b[^>]*\bclass="[^"]*\bcentered\b[^"]*"[^>]*>(?:\s|<[^>]+>)*[*#~—–-](?:\s|<[^>]+>)*<\/p>/gi;

/** Paragraphs that only mark a scene break become thematic breaks. */
export const normalizeDocxSceneBreaks = (html: string): string =>
  html.replace(BREAK_PARAGRAPH, "<hr>").replace(SCENE_BREAK_CLASS, "<hr>").replace(CENTERED_MARK, "<hr>");

// Horizontal rules, as converters write a `* * *` line: a VML rule shape, or an empty paragraph
// with a border of its own. The reader drops both, so they are turned into a mark it keeps.
const WORD_PARAGRAPH = /<w:p(?=[\s>\/])(?:[^>]*\/>|[^>]*>(?:(?!<w:p[\s>\/])[\s\S])*?<\/w:p>)/g;
const RULE_SHAPE = /<v:(?:rect|line)\b[^>]*\bo:hr\s*=\s*"(?:t|true)"/;
const BORDER_LINE = /<w:pBdr\b[^>]*>[\s\S]*?<w:(?:top|bottom)\b(?![^>]*w:val\s*=\s*"(?:nil|none)")[^>]*>/;
const TEXT_RUN = /<w:t(?:\s[^>]*)?>[^<]*\S[^<]*<\/w:t>/;
const RULE_MARK = '<w:p><w:r><w:t>* * *</w:t></w:r></w:p>';

/** The document part with each rule paragraph replaced by a `* * *` paragraph; null when it has none. */
export function markDocxRuleParagraphs(xml: string): string | null {
  let found = false;
  const out = xml.replace(WORD_PARAGRAPH, (paragraph) => {
    if (TEXT_RUN.test(paragraph)) return paragraph;
    if (!RULE_SHAPE.test(paragraph) && !BORDER_LINE.test(paragraph)) return paragraph;
    found = true;
    return RULE_MARK;
  });
  return found ? out : null;
}

// A drop cap is a framed paragraph holding the word's first letter; the reader would make it a
// paragraph of its own and split the word.
const DROP_CAP_FRAME = /<w:framePr\b[^>]*\bw:dropCap\s*=\s*"(?:drop|margin)"/;
const WORD_RUN = /<w:r(?=[\s>])[\s\S]*?<\/w:r>/g;
const RUN_LOOK = /<w:rPr\b[\s\S]*?<\/w:rPr>|<w:rPr\b[^>]*\/>/g;
const PARAGRAPH_LOOK = /^(<w:p(?:\s[^>]*)?>)(<w:pPr\b[\s\S]*?<\/w:pPr>|<w:pPr\b[^>]*\/>)?/;

/** The document part with each drop-cap letter put back at the start of the paragraph after it,
 *  in that paragraph's look; null when it has none. */
export function joinDocxDropCaps(xml: string): string | null {
  if (!DROP_CAP_FRAME.test(xml)) return null;
  const paragraphs = [...xml.matchAll(WORD_PARAGRAPH)];
  let out = "";
  let at = 0;
  let letter: string | null = null;
  for (const match of paragraphs) {
    const paragraph = match[0];
    const start = match.index ?? 0;
    if (letter === null && DROP_CAP_FRAME.test(paragraph)) {
      out += xml.slice(at, start);
      letter = (paragraph.match(WORD_RUN) ?? []).map((run) => run.replace(RUN_LOOK, "")).join("");
      at = start + paragraph.length;
      continue;
    }
    if (letter !== null) {
      out += xml.slice(at, start);
      const runs = letter;
      out += paragraph.endsWith("/>")
        ? `${paragraph.slice(0, -2)}>${runs}</w:p>`
        : paragraph.replace(PARAGRAPH_LOOK, (_head, open: string, look: string | undefined) => `${open}${look ?? ""}${runs}`);
      letter = null;
      at = start + paragraph.length;
    }
  }
  // A letter with no paragraph after it stays a paragraph of its own.
  if (letter !== null) out += `<w:p>${letter}</w:p>`;
  return out + xml.slice(at);
}

/** The Word file with its rule paragraphs marked and its drop caps joined to their words, or the
 *  same bytes when it has neither. */
async function withRulesMarked(zip: BoundedZip, bytes: Uint8Array): Promise<Uint8Array> {
  const name = "word/document.xml";
  const xml = await zip.text(name);
  if (xml === null) return bytes;
  const joined = joinDocxDropCaps(xml);
  const marked = markDocxRuleParagraphs(joined ?? xml) ?? joined;
  if (marked === null) return bytes;
  zip.zip.file(name, marked);
  return zip.zip.generateAsync({ type: "uint8array" });
}

const arrayBufferOf = (bytes: Uint8Array): ArrayBuffer =>
  bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;

export async function convertDocxToMarkdown(
  bytes: Uint8Array,
  filename = "document.docx",
  limits: ZipLimits = IMPORT_LIMITS.unpacked,
  pictures: ImportPictures = new ImportPictures(),
): Promise<{ markdown: string; warnings: string[]; title: string | null }> {
  // Every part is unpacked once within bounds before the reader unpacks them again.
  const zip = await openBoundedZip(bytes, limits, { name: filename, damaged: DOCX_DAMAGED, entryWord: "part" });
  await zip.verifyAll();
  const title = docxTitle(await zip.text("docProps/core.xml"));
  bytes = await withRulesMarked(zip, bytes);
  // The browser build of the reader takes `arrayBuffer`, its Node build (tests) `buffer`.
  const input = { arrayBuffer: arrayBufferOf(bytes), buffer: bytes } as unknown as { arrayBuffer: ArrayBuffer };
  let result: Awaited<ReturnType<typeof mammoth.convertToHtml>>;
  try {
    result = await mammoth.convertToHtml(input, { styleMap: DOCX_STYLE_MAP });
  } catch (error) {
    console.warn(`The Word reader failed on ${filename}:`, error);
    const text = errorMessage(error);
    if (/central directory|zip file|corrupted zip|main document|\.docx|end of data|size mismatch/i.test(text)) throw new Error(`${DOCX_DAMAGED}: “${filename}”.`);
    throw new Error(`“${filename}” could not be read as a Word document.`);
  }
  docxConverter ??= createConverter(true);
  const html = normalizeDocxSceneBreaks(result.value);
  const warnings = extractDocxWarnings(result.messages);
  // The reader gives each picture in its address; it goes into the project's pictures.
  const markdown = await takePictures(docxConverter.turndown(html), documentPictures(filename), pictures, warnings);
  return { markdown, warnings, title };
}

/** The title in a Word file's document properties, when it has one. */
function docxTitle(core: string | null): string | null {
  if (!core) return null;
  const doc = new DOMParser().parseFromString(core, "application/xml");
  return elementsNamed(doc, "title").map((e) => (e.textContent ?? "").replace(/\s+/g, " ").trim()).find((t) => t !== "") ?? null;
}

// ---- EPUB ----

const PAGE_EXTENSIONS = new Set(["xhtml", "html", "htm", "xml"]);

function attributeOf(element: Element, name: string): string | null {
  return element.getAttribute(name);
}

function elementsNamed(doc: Document, local: string): Element[] {
  // Package documents use a default namespace, some with a prefix; match the local name.
  return Array.from(doc.getElementsByTagName("*")).filter((e) => (e.localName || e.nodeName).replace(/^.*:/, "") === local);
}

// Front matter as the book marks it (epub:type on the page, the navigation's landmarks, the
// EPUB 2 guide), with the heading the structural parse files that section under.
const FRONT_MATTER_HEADINGS: Record<string, string> = {
  titlepage: "Title Page",
  "title-page": "Title Page",
  halftitlepage: "Title Page",
  "copyright-page": "Copyright",
  copyright: "Copyright",
  dedication: "Dedication",
  epigraph: "Epigraph",
  foreword: "Foreword",
  preface: "Preface",
  acknowledgments: "Acknowledgments",
  acknowledgements: "Acknowledgments",
};
// Pages that hold no text of the book: the cover, the table of contents.
// A contents page is left out; a cover page is read like any other (its picture as an image line).
const SKIPPED_PAGES = new Set(["toc"]);

const typesIn = (value: string | null): string[] => (value ?? "").toLowerCase().split(/\s+/).filter((t) => t !== "");

/** Page hrefs (without fragment) with the front-matter types the navigation and guide give them. */
async function landmarkTypes(zip: BoundedZip, doc: Document, folder: string, manifest: Map<string, { href: string; properties: string }>): Promise<Map<string, string[]>> {
  const out = new Map<string, string[]>();
  const add = (href: string, types: string[]) => {
    // "text/../text/a.xhtml" and "./a.xhtml" name the page as the manifest does.
    const segments: string[] = [];
    for (const part of href.replace(/#.*$/, "").split("/")) {
      if (part === "..") segments.pop();
      else if (part !== "." && part !== "") segments.push(part);
    }
    const key = segments.join("/");
    out.set(key, [...(out.get(key) ?? []), ...types]);
  };
  for (const ref of elementsNamed(doc, "reference")) {
    const href = attributeOf(ref, "href");
    if (href !== null) add(href, typesIn(attributeOf(ref, "type")));
  }
  const nav = [...manifest.values()].find((item) => typesIn(item.properties).includes("nav"));
  if (!nav) return out;
  const text = await zip.text(folder + nav.href);
  if (text == null) return out;
  const navFolder = nav.href.includes("/") ? nav.href.slice(0, nav.href.lastIndexOf("/") + 1) : "";
  const landmarks = /<nav\b[^>]*\bepub:type\s*=\s*["'][^"']*\blandmarks\b[^"']*["'][^>]*>([\s\S]*?)<\/nav>/i.exec(text)?.[1] ?? "";
  for (const a of landmarks.matchAll(/<a\b[^>]*>/gi)) {
    const href = /\bhref\s*=\s*["']([^"']*)["']/i.exec(a[0])?.[1];
    const type = /\bepub:type\s*=\s*["']([^"']*)["']/i.exec(a[0])?.[1] ?? null;
    if (href) add(navFolder + href, typesIn(type));
  }
  return out;
}

/** The epub:type values of the page's body and its outermost sections. */
function pageTypes(body: string, bodyTag: string): string[] {
  const types = typesIn(/\bepub:type\s*=\s*["']([^"']*)["']/i.exec(bodyTag)?.[1] ?? null);
  const first = /^\s*<(?:section|div)\b[^>]*\bepub:type\s*=\s*["']([^"']*)["']/i.exec(body);
  return [...types, ...typesIn(first?.[1] ?? null)];
}

// A cover drawn as an SVG that shows one picture (<svg><image xlink:href="cover.jpg"/></svg>):
// the converter has no rule for SVG and would drop it, so it becomes that picture's <img>.
const SVG_ELEMENT = /<svg\b[\s\S]*?<\/svg>/gi;
const SVG_IMAGE_HREF = /<image\b[^>]*?\s(?:xlink:)?href\s*=\s*("[^"]*"|'[^']*')/i;

function svgPicturesAsImages(html: string): string {
  return html.replace(SVG_ELEMENT, (svg) => {
    const href = SVG_IMAGE_HREF.exec(svg)?.[1];
    return href ? `<img src=${href} alt="">` : svg;
  });
}

export interface EpubContent {
  markdown: string;
  /** The book's title from its package document, when it has one. */
  title: string | null;
  /** Pictures of the pages that could not be taken. */
  warnings: string[];
}

/** The book's pages in reading order as Markdown, joined by blank lines, and its title. */
export async function convertEpub(
  bytes: Uint8Array,
  filename = "book.epub",
  limits: ZipLimits = IMPORT_LIMITS.unpacked,
  pictures: ImportPictures = new ImportPictures(),
): Promise<EpubContent> {
  const zip = await openBoundedZip(bytes, limits, { name: filename, damaged: EPUB_DAMAGED, entryWord: "page" });
  const container = await zip.text("META-INF/container.xml");
  if (container == null) throw new Error("Invalid EPUB: missing META-INF/container.xml");
  const opfPath = /\bfull-path\s*=\s*["']([^"']*)["']/.exec(container)?.[1];
  if (!opfPath) throw new Error("Invalid EPUB: cannot find OPF path in container.xml");
  const folder = opfPath.includes("/") ? opfPath.slice(0, opfPath.lastIndexOf("/") + 1) : "";
  const opf = await zip.text(opfPath);
  if (opf == null) throw new Error(`Invalid EPUB: missing OPF file at ${opfPath}`);

  const doc = new DOMParser().parseFromString(opf, "application/xml");
  const manifest = new Map<string, { href: string; properties: string }>();
  for (const item of elementsNamed(doc, "item")) {
    const id = attributeOf(item, "id");
    const href = attributeOf(item, "href");
    if (id !== null && href !== null && !manifest.has(id)) manifest.set(id, { href, properties: attributeOf(item, "properties") ?? "" });
  }
  const spine = elementsNamed(doc, "itemref")
    .map((e) => attributeOf(e, "idref"))
    .filter((id): id is string => id !== null);
  const title = elementsNamed(doc, "title").map((e) => (e.textContent ?? "").replace(/\s+/g, " ").trim()).find((t) => t !== "") ?? null;
  const landmarks = await landmarkTypes(zip, doc, folder, manifest);

  epubConverter ??= createConverter(false);
  const pieces: string[] = [];
  const warnings: string[] = [];
  for (const idref of spine) {
    const href = manifest.get(idref)?.href;
    if (href === undefined) continue;
    const ext = href.includes(".") ? href.slice(href.lastIndexOf(".") + 1).toLowerCase() : "";
    if (!PAGE_EXTENSIONS.has(ext)) continue;
    const page = await zip.text(folder + href);
    if (page == null) continue;
    const bodyMatch = /(<body\b[^>]*>)([\s\S]*?)<\/body>/i.exec(page);
    const body = bodyMatch?.[2] ?? page;
    if (/<nav\b[^>]*\bepub:type\s*=\s*["']toc["']/i.test(body)) continue;
    const types = [...pageTypes(body, bodyMatch?.[1] ?? ""), ...(landmarks.get(href) ?? [])];
    const heading = types.map((t) => FRONT_MATTER_HEADINGS[t]).find((h) => h !== undefined);
    if (heading === undefined && types.some((t) => SKIPPED_PAGES.has(t))) continue;
    let markdown = epubConverter.turndown(svgPicturesAsImages(body));
    if (markdown.trim() === "") continue;
    // A page's pictures are entries of the container, named from the page's folder.
    const source = containerPictures(filename, folder + href, (entry) => zip.bytes(entry), "it is not in the EPUB");
    markdown = await takePictures(markdown, source, pictures, warnings);
    // A front-matter page goes under its section heading; its own headings become lower ones, so
    // that none of them reads as a chapter.
    if (heading !== undefined) markdown = `# ${heading}\n\n${markdown.replace(/^(#{1,5}) /gm, "#$1 ")}`;
    pieces.push(markdown);
  }
  return { markdown: pieces.join("\n\n"), title, warnings };
}

/** The book's pages in reading order as Markdown, joined by blank lines. */
export async function convertEpubToMarkdown(
  bytes: Uint8Array,
  filename = "book.epub",
  limits: ZipLimits = IMPORT_LIMITS.unpacked,
): Promise<string> {
  return (await convertEpub(bytes, filename, limits)).markdown;
}

// ---- files ----

export function fileParts(path: string): { filename: string; extension: string } {
  const filename = path.slice(path.lastIndexOf("/") + 1);
  const extension = filename.slice(filename.lastIndexOf(".") + 1).toLowerCase();
  return { filename, extension };
}

const defaultFs: IngestFs = { readFile: platformFs.readFile, readPicture: platformFs.readPicture };

/**
 * Reads every file in order; the first unreadable, unconvertible, oversized or empty file fails
 * the whole call. Markdown and text are decoded here (UTF-8, UTF-16 by its mark, else Windows-1252
 * with a warning).
 */
export async function ingestFiles(
  filePaths: readonly string[],
  fs: IngestFs = defaultFs,
  limits: ImportLimits = IMPORT_LIMITS,
  pictures: ImportPictures = new ImportPictures(),
): Promise<IngestedFile[]> {
  const files: IngestedFile[] = [];
  for (const path of filePaths) {
    const { filename, extension } = fileParts(path);
    let content: string;
    let warnings: string[] = [];
    let converted = false;
    let title: string | null = null;
    if (extension === "docx") {
      const out = await convertDocxToMarkdown(await readBytes(fs, path, filename, limits.document), filename, limits.unpacked, pictures);
      content = out.markdown;
      warnings = out.warnings;
      title = out.title;
      converted = true;
    } else if (extension === "epub") {
      const book = await convertEpub(await readBytes(fs, path, filename, limits.document), filename, limits.unpacked, pictures);
      content = book.markdown;
      title = book.title;
      warnings = book.warnings;
      converted = true;
    } else {
      const decoded = decodeText(await readBytes(fs, path, filename, limits.text), filename);
      content = decoded.text;
      warnings = decoded.warnings;
      // Plain text shows no pictures; Markdown's are looked for beside the manuscript.
      if (extension !== "txt") {
        const read = fs.readPicture ?? (() => Promise.reject(new Error("No picture can be read here")));
        content = await takePictures(content, manuscriptPictures(path, filename, read), pictures, warnings);
      }
    }
    if (!content || content.trim() === "") throw new Error(`File is empty: ${filename}`);
    files.push({ path, filename, extension: converted ? "md" : extension, content, warnings, ...(title ? { title } : {}) });
  }
  return files;
}
