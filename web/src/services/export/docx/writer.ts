// The DOCX writer: the book's plain data made on the page — the design's styles resolved for
// print, the ornaments' artwork read (SVG rendered to PNG) and the content parsed by the page's
// HTML parser, a chapter at a time between turns of the page — and the document built and
// packed from it by the DOCX worker (`document.ts`, `pack.ts`).
import { timeSlicer } from "../../../utils/nextTask";
import type { DocxBuildRequest } from "../../../workers/docxPackProtocol";
import { contentImageSources, pictureName, rasterSize, readContentPicture, webpAsPng } from "../contentImages";
import { blobBytes, caseSlug, exportIo } from "../exportIo";
import { buildOrnamentLibrary, collectUsedOrnamentIds } from "../ornaments";
import type { ExportOutcome, ExportRequest } from "../types";
import { parseHtmlBody } from "../xhtml";
import type { DocxPicture } from "./body";
import type { DocxBook, Parsed } from "./document";
import { htmlBytes } from "./html";
import { rasterizeSvgOrnaments, resolveStylesForExport, svgRenderer } from "./measures";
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

// Drawings are set as PNG at this width at most (their own size when smaller).
const SVG_PICTURE_MAX_PX = 1600;

/** An SVG's size in pixels: its width and height, else its view box, else 300 × 300. */
function svgSize(svg: string): { width: number; height: number } {
  const root = /<svg\b[^>]*>/i.exec(svg)?.[0] ?? "";
  const attribute = (name: string) => {
    const value = new RegExp(`\\s${name}\\s*=\\s*["']\\s*([\\d.]+)(px)?\\s*["']`, "i").exec(root);
    return value ? Number(value[1]) : 0;
  };
  const box = /viewBox\s*=\s*["']([^"']*)["']/i.exec(root)?.[1]?.split(/[\s,]+/).map(Number) ?? [];
  let width = attribute("width") || box[2] || 0;
  let height = attribute("height") || box[3] || 0;
  if (!(width > 0 && height > 0)) [width, height] = [300, 300];
  const scale = Math.min(1, SVG_PICTURE_MAX_PX / width);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** The pictures of the text as Word takes them (PNG, JPEG, GIF); what is left out is said in `warnings`. */
async function docxPictures(entries: readonly { content?: string | null }[], warnings: string[]): Promise<Record<string, DocxPicture>> {
  const io = exportIo();
  const projectPath = io.projectPath();
  const out: Record<string, DocxPicture> = {};
  const sources = [...new Set(entries.flatMap((e) => contentImageSources(e.content)))];
  for (const src of sources) {
    const leftOut = (why: string) => warnings.push(`The picture ${pictureName(src)} is not in the Word document: ${why}.`);
    const picture = await readContentPicture(src, projectPath, io.readBinaryFile);
    if (!picture.ok) {
      leftOut(picture.why);
      continue;
    }
    if (picture.ext === "png" || picture.ext === "jpg" || picture.ext === "gif") {
      out[src] = { type: picture.ext, data: picture.bytes, width: picture.width!, height: picture.height! };
      continue;
    }
    // Word takes neither WebP nor (in every version) SVG: they go in as PNG.
    let png: Uint8Array | null = null;
    try {
      if (picture.ext === "webp") png = await webpAsPng(picture.bytes);
      else {
        const svg = new TextDecoder().decode(picture.bytes);
        const { width, height } = svgSize(svg);
        png = await svgRenderer(svg, width, height);
      }
    } catch (error) {
      console.warn(`Failed to draw picture ${src.slice(0, 80)}:`, error);
    }
    const size = png ? rasterSize(png, "png") : null;
    if (!png || !size) leftOut(`it could not be turned from ${picture.ext === "webp" ? "WebP" : "SVG"} into PNG, which Word shows`);
    else out[src] = { type: "png", data: png, ...size };
  }
  return out;
}

/** The book as the DOCX builder takes it; what could not go into it is said in `warnings`, for the author. */
export async function docxBook(request: ExportRequest, warnings: string[] = []): Promise<DocxBook> {
  const styles = resolveStylesForExport(request.design);
  const frontMatter = [...(request.frontMatter ?? [])];
  const backMatter = request.backMatter ?? [];
  if (!frontMatter.some((s) => s.type === "title-page")) frontMatter.unshift({ type: "title-page", label: "Title Page", content: "" });

  const library = await buildOrnamentLibrary(collectUsedOrnamentIds(styles, { chapters: request.chapters, frontMatter, backMatter }), request.design.customOrnaments);
  await rasterizeSvgOrnaments(library);
  const pictures = await docxPictures([...request.chapters, ...frontMatter, ...backMatter], warnings);
  return {
    title: request.title,
    subtitle: request.subtitle,
    author: request.author,
    trimSize: request.trimSize,
    facingPages: request.facingPages,
    styles,
    library,
    pictures,
    chapters: await parsedContents(request.chapters),
    parts: request.parts,
    frontMatter: await parsedContents(frontMatter),
    backMatter: await parsedContents(backMatter),
  };
}

export async function generateDocx(request: ExportRequest, worker?: () => DocxWorker<DocxBuildRequest>, warnings: string[] = []): Promise<Blob> {
  // The worker starts while the page makes the book.
  return buildDocx(docxBook(request, warnings), worker);
}

/** Asks for the file first, then builds and writes the document; null when cancelled. */
export async function downloadDocx(request: ExportRequest, worker?: () => DocxWorker<DocxBuildRequest>): Promise<ExportOutcome | null> {
  const io = exportIo();
  const path = await io.saveDialog({
    defaultPath: `${caseSlug(request.title || "Untitled")}.docx`,
    filters: [{ name: "Word Document", extensions: ["docx"] }],
  });
  if (!path) return null;
  const warnings: string[] = [];
  await io.writeAbsoluteBinary(path, await blobBytes(await generateDocx(request, worker, warnings)));
  return { path, warnings: [...new Set(warnings)] };
}
