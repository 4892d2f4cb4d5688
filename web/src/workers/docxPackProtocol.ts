// The message protocol between the DOCX export and its worker, and the worker's work: building
// the document from the book's plain data and zipping its parts into the .docx file. A request carries either the
// book (`DocxBuildRequest`) or parts made on the page already (`DocxPackRequest`).
import { type Document, Packer } from "docx";
import JSZip from "jszip";
import { type DocxBook, buildDocxDocument } from "../services/export/docx/document";
import { withRawParagraphs } from "../services/export/docx/rawParagraph";
import { nativeDeflate, zipDeflated } from "../services/export/zip";

export const DOCX_MIME = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

export interface DocxPackRequest {
  id: number;
  /** The document's parts by their paths in the package. */
  files: [string, string | Uint8Array][];
}

export interface DocxBuildRequest {
  id: number;
  book: DocxBook;
}

export type DocxRequest = DocxPackRequest | DocxBuildRequest;

export type DocxPackAnswer = { id: number; type: "result"; bytes: Uint8Array } | { id: number; type: "error"; message: string };

type Compiler = { compile(file: Document, prettify?: unknown, overrides?: unknown[]): Map<string, string | Uint8Array | ArrayBuffer> };

/** The document's parts by their paths, as the docx library's packer makes them. */
export function docxParts(doc: Document): DocxPackRequest["files"] {
  const compiler = (Packer as unknown as { compiler?: Compiler }).compiler;
  if (!compiler) throw new Error("The DOCX packer cannot be reached.");
  return withRawParagraphs(() =>
    [...compiler.compile(doc, undefined, [])].map(([path, data]): [string, string | Uint8Array] => [path, data instanceof ArrayBuffer ? new Uint8Array(data) : data]),
  );
}

// Settings that come before w:mirrorMargins in the order Word requires.
const BEFORE_MIRROR_MARGINS = new Set([
  "writeProtection", "view", "zoom", "removePersonalInformation", "removeDateAndTime", "doNotDisplayPageBoundaries",
  "displayBackgroundShape", "printPostScriptOverText", "printFractionalCharacterWidth", "printFormsData",
  "embedTrueTypeFonts", "embedSystemFonts", "saveSubsetFonts", "saveFormsData", "mirrorMargins",
]);

/** The settings part with mirrored margins (inside and outside margins on facing pages), in its place. */
export function withMirrorMargins(settings: string): string {
  const open = /<w:settings\b[^>]*>/.exec(settings);
  if (!open || /<w:mirrorMargins\b/.test(settings)) return settings;
  const child = /<w:([A-Za-z]+)\b[^>]*?(?:\/>|>[\s\S]*?<\/w:\1>)|<\/w:settings>/g;
  child.lastIndex = open.index + open[0].length;
  for (let m = child.exec(settings); m; m = child.exec(settings)) {
    if (m[1] && BEFORE_MIRROR_MARGINS.has(m[1])) continue;
    return settings.slice(0, m.index) + "<w:mirrorMargins/>" + settings.slice(m.index);
  }
  return settings;
}

/** The parts of the book's document. */
export async function buildDocxParts(book: DocxBook): Promise<Omit<DocxPackRequest, "id">> {
  const doc = await buildDocxDocument(book);
  let files = docxParts(doc);
  // The builder has no switch for mirrored margins; facing pages get them in the settings part.
  if (book.facingPages === true)
    files = files.map(([path, data]) => [path, path === "word/settings.xml" && typeof data === "string" ? withMirrorMargins(data) : data]);
  return { files };
}

/** The .docx file of the parts, deflated by the platform where it can, else by JSZip. */
export async function packDocxFiles(files: DocxPackRequest["files"]): Promise<Uint8Array> {
  if (nativeDeflate()) return zipDeflated(files);
  const zip = new JSZip();
  for (const [path, data] of files) zip.file(path, data);
  return zip.generateAsync({ type: "uint8array", mimeType: DOCX_MIME, compression: "DEFLATE" });
}

/** Answers one request: the .docx file, or what went wrong. */
export async function handleDocxPackRequest(request: DocxRequest, post: (answer: DocxPackAnswer) => void): Promise<void> {
  try {
    const { files } = "book" in request ? await buildDocxParts(request.book) : request;
    post({ id: request.id, type: "result", bytes: await packDocxFiles(files) });
  } catch (error) {
    post({ id: request.id, type: "error", message: error instanceof Error ? error.message : String(error) });
  }
}
