// The DOCX writer: the book's plain data made on the page — the design's styles resolved for
// print, the ornaments' artwork read (SVG rendered to PNG) and the content parsed by the page's
// HTML parser, a chapter at a time between turns of the page — and the document built and
// packed from it by the DOCX worker (`document.ts`, `pack.ts`).
import { timeSlicer } from "../../../utils/nextTask";
import type { DocxBuildRequest } from "../../../workers/docxPackProtocol";
import { blobBytes, caseSlug, exportIo } from "../exportIo";
import { buildOrnamentLibrary, collectUsedOrnamentIds } from "../ornaments";
import type { ExportRequest } from "../types";
import { parseHtmlBody } from "../xhtml";
import type { DocxBook, Parsed } from "./document";
import { htmlBytes } from "./html";
import { rasterizeSvgOrnaments, resolveStylesForExport } from "./measures";
import { type DocxWorker, buildDocx } from "./pack";

/** Parses the content of each entry, handing the page back between slices of about `budgetMs`. */
async function parsedContents<T extends { content?: string | null }>(entries: readonly T[], budgetMs = 8): Promise<Parsed<T>[]> {
  const pause = timeSlicer(budgetMs);
  const out: Parsed<T>[] = [];
  for (const entry of entries) {
    await pause();
    const html = entry.content;
    out.push({ ...entry, content: html && html.trim() ? htmlBytes(parseHtmlBody(html)) : null });
  }
  return out;
}

/** The book as the DOCX builder takes it. */
export async function docxBook(request: ExportRequest): Promise<DocxBook> {
  const styles = resolveStylesForExport(request.design);
  const frontMatter = [...(request.frontMatter ?? [])];
  const backMatter = request.backMatter ?? [];
  if (!frontMatter.some((s) => s.type === "title-page")) frontMatter.unshift({ type: "title-page", label: "Title Page", content: "" });

  const library = await buildOrnamentLibrary(collectUsedOrnamentIds(styles, { chapters: request.chapters, frontMatter, backMatter }), request.design.customOrnaments);
  await rasterizeSvgOrnaments(library);
  return {
    title: request.title,
    subtitle: request.subtitle,
    author: request.author,
    trimSize: request.trimSize,
    facingPages: request.facingPages,
    styles,
    library,
    chapters: await parsedContents(request.chapters),
    parts: request.parts,
    frontMatter: await parsedContents(frontMatter),
    backMatter: await parsedContents(backMatter),
  };
}

export async function generateDocx(request: ExportRequest, worker?: () => DocxWorker<DocxBuildRequest>): Promise<Blob> {
  // The worker starts while the page makes the book.
  return buildDocx(docxBook(request), worker);
}

/** Asks for the file first, then builds and writes the document; the path written, or null when cancelled. */
export async function downloadDocx(request: ExportRequest, worker?: () => DocxWorker<DocxBuildRequest>): Promise<string | null> {
  const io = exportIo();
  const path = await io.saveDialog({
    defaultPath: `${caseSlug(request.title || "Untitled")}.docx`,
    filters: [{ name: "Word Document", extensions: ["docx"] }],
  });
  if (!path) return null;
  await io.writeAbsoluteBinary(path, await blobBytes(await generateDocx(request, worker)));
  return path;
}
