// The PDF request: the book object with the print styles and the used ornaments' artwork, sent to
// the native `generate_pdf` command, which writes the file itself.
import { STYLE_TARGETS, type ResolvedStyle } from "@proselane/shared/models/styleDefinition.js";
import { errorMessage } from "../../platform/errors";
import { exportIo, lowerSlug } from "./exportIo";
import { sortByOrder } from "./exportContent";
import { buildOrnamentLibrary, collectUsedOrnamentIds } from "./ornaments";
import { describeExportWarnings } from "./exportWarnings";
import type { BookData, SectionData } from "../../platform/commands";
import type { BookDesign, ExportOutcome, ExportRequest, ExportSectionInput } from "./types";

/** The resolved style of every style target of a design for an export context. */
export function resolveAllStyles(design: BookDesign, exportTarget: "print" | "ebook"): Record<string, ResolvedStyle> {
  return Object.fromEntries(STYLE_TARGETS.map((target) => [target, design.resolve(target, exportTarget)]));
}

const normalise = (text: string | null | undefined) => (text ?? "").toLowerCase().replace(/\s+/g, " ").trim();

/** The comparison text of a paragraph: tags and entities removed, white space collapsed, lower case. */
export function paragraphComparisonText(html: string): string {
  return html
    .replace(/<[^>]*>/g, "")
    .replace(/&nbsp;/gi, " ")
    .replace(/&[A-Za-z0-9_]+;/g, "")
    .replace(/\s+/g, " ")
    .trim()
    .toLowerCase();
}

/** The paragraphs of a title page that repeat neither the title nor the author line, unstyled. */
export function titlePageParagraphs(content: string, title: string | null | undefined, author: string | null | undefined): string[] {
  const t = normalise(title);
  const a = normalise(author);
  const kept: string[] = [];
  for (const match of content.matchAll(/<p[\s\S]*?<\/p>/gi)) {
    const paragraph = match[0];
    const text = paragraphComparisonText(paragraph);
    if (!text) continue;
    if (t && text === t) continue;
    if (a && (text === a || text === `by ${a}` || text === "by")) continue;
    kept.push(paragraph.replace(/\s+style\s*=\s*("[^"]*"|'[^']*')/gi, ""));
  }
  return kept;
}

const orEmpty = (value: string | null | undefined) => value ?? "";
const orDefault = (value: string | null | undefined, fallback: string) => (value ? value : fallback);

export function buildBookData(request: Omit<ExportRequest, "design">, styles: Record<string, ResolvedStyle>): Omit<BookData, "ornamentLibrary"> {
  const section = (s: ExportSectionInput, front: boolean): SectionData => {
    let content = orEmpty(s.content);
    if (front && s.type === "title-page" && content.trim() !== "") content = titlePageParagraphs(content, request.title, request.author).join("");
    return { label: s.label ?? "", content, sectionType: s.type };
  };
  return {
    title: request.title,
    subtitle: request.subtitle ? request.subtitle : null,
    author: request.author ? request.author : null,
    trimSize: orDefault(request.trimSize, "5.5x8.5"),
    facingPages: request.facingPages ?? false,
    chapters: request.chapters.map((c) => ({
      id: c.id,
      title: c.title,
      headingLabel: orDefault(c.headingLabel, c.title),
      headingTitle: orEmpty(c.headingTitle),
      headingLayout: orDefault(c.headingLayout, "inline"),
      headingSeparator: orDefault(c.headingSeparator, ":"),
      headingTitlePage: orDefault(c.headingTitlePage, "off"),
      subtitle: orEmpty(c.subtitle),
      content: orEmpty(c.content),
      partId: c.partId ?? null,
      ornamentOverrides: c.ornamentOverrides ?? null,
    })),
    parts: sortByOrder(request.parts).map((p) => ({
      id: p.id,
      title: p.title,
      headingLabel: orDefault(p.headingLabel, p.title),
      headingTitle: orEmpty(p.headingTitle),
      headingLayout: orDefault(p.headingLayout, "stacked"),
      headingSeparator: orEmpty(p.headingSeparator),
    })),
    frontMatter: sortByOrder(request.frontMatter ?? []).map((s) => section(s, true)),
    backMatter: sortByOrder(request.backMatter ?? []).map((s) => section(s, false)),
    styles,
  };
}

/** The whole book object, the ornament library included. */
export async function assembleBook(request: ExportRequest): Promise<BookData> {
  const styles = resolveAllStyles(request.design, "print");
  const book = buildBookData(request, styles);
  const ids = collectUsedOrnamentIds(styles, book);
  return { ...book, ornamentLibrary: await buildOrnamentLibrary(ids, request.design.customOrnaments) };
}

/** Asks for the file and has the native side write the PDF; null when the dialog was cancelled. */
export async function downloadPdf(request: ExportRequest): Promise<ExportOutcome | null> {
  const io = exportIo();
  const outputPath = await io.saveDialog({ defaultPath: `${lowerSlug(request.title)}.pdf`, filters: [{ name: "PDF", extensions: ["pdf"] }] });
  if (!outputPath) return null;
  const book = await assembleBook(request);
  let warnings: string[];
  try {
    warnings = (await io.generatePdf(book, outputPath, io.projectPath())) ?? [];
  } catch (error) {
    throw new Error(errorMessage(error));
  }
  return { path: outputPath, warnings: describeExportWarnings(warnings) };
}
