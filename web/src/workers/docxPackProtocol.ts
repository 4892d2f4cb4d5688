// The message protocol between the DOCX export and its worker, and the worker's work: building
// the document from the book's plain data and zipping its parts into the .docx file, with the
// drop-cap boxes' real top insets written into the body first. A request carries either the
// book (`DocxBuildRequest`) or parts made on the page already (`DocxPackRequest`).
import { type Document, Packer } from "docx";
import JSZip from "jszip";
import { takeDropCapInsets } from "../services/export/docx/body";
import { type DocxBook, buildDocxDocument } from "../services/export/docx/document";

export const DOCX_MIME = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

export interface DocxPackRequest {
  id: number;
  /** The document's parts by their paths in the package. */
  files: [string, string | Uint8Array][];
  /** Placeholder top inset → real (negative) top inset of a drop-cap box. */
  insets: [number, number][];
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
  return [...compiler.compile(doc, undefined, [])].map(([path, data]) => [path, data instanceof ArrayBuffer ? new Uint8Array(data) : data]);
}

/** The parts of the book's document and its drop-cap insets. */
export async function buildDocxParts(book: DocxBook): Promise<Omit<DocxPackRequest, "id">> {
  const doc = await buildDocxDocument(book);
  return { insets: [...takeDropCapInsets()], files: docxParts(doc) };
}

/** The .docx file of the parts. */
export async function packDocxFiles(files: DocxPackRequest["files"], insets: DocxPackRequest["insets"]): Promise<Uint8Array> {
  const real = new Map(insets);
  const zip = new JSZip();
  for (const [path, data] of files) {
    const text =
      path === "word/document.xml" && real.size > 0 && typeof data === "string"
        ? data.replace(/tIns="(\d+)"/g, (whole, value: string) => {
            const inset = real.get(Number(value));
            return inset === undefined ? whole : `tIns="${inset}"`;
          })
        : data;
    zip.file(path, text);
  }
  return zip.generateAsync({ type: "uint8array", mimeType: DOCX_MIME, compression: "DEFLATE" });
}

/** Answers one request: the .docx file, or what went wrong. */
export async function handleDocxPackRequest(request: DocxRequest, post: (answer: DocxPackAnswer) => void): Promise<void> {
  try {
    const { files, insets } = "book" in request ? await buildDocxParts(request.book) : request;
    post({ id: request.id, type: "result", bytes: await packDocxFiles(files, insets) });
  } catch (error) {
    post({ id: request.id, type: "error", message: error instanceof Error ? error.message : String(error) });
  }
}
