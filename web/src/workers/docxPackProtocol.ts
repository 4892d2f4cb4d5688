// The message protocol between the DOCX export and its packing worker, and the packing itself:
// the document's parts (XML text and media bytes, made on the page) zipped into the .docx file,
// with the drop-cap boxes' real top insets written into the body first.
import JSZip from "jszip";

export const DOCX_MIME = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

export interface DocxPackRequest {
  id: number;
  /** The document's parts by their paths in the package. */
  files: [string, string | Uint8Array][];
  /** Placeholder top inset → real (negative) top inset of a drop-cap box. */
  insets: [number, number][];
}

export type DocxPackAnswer = { id: number; type: "result"; bytes: Uint8Array } | { id: number; type: "error"; message: string };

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

/** Packs one request and posts its answer. */
export async function handleDocxPackRequest(request: DocxPackRequest, post: (answer: DocxPackAnswer) => void): Promise<void> {
  try {
    post({ id: request.id, type: "result", bytes: await packDocxFiles(request.files, request.insets) });
  } catch (error) {
    post({ id: request.id, type: "error", message: error instanceof Error ? error.message : String(error) });
  }
}
