// Merges the per-file results of one import into a single result in narrative order.
import type { ChapterRecord, SectionRecord } from "../project/manuscript";
import type { ImportResult as StoreImportResult } from "../project/persistence";
import type { ImportFormat } from "./formats";
import { type ImportedProjectData, type ImportedScene, matchLocationDateLine } from "./mapping";
import { extractChapterNumber, stripChapterPrefix, stripInlineMarkup, stripNumberLead, stripPartPrefix } from "./normalization";

/** The project store's import result, as the pipeline fills it. */
export interface ImportResult extends StoreImportResult {
  scenes: ImportedScene[];
  author: string | null;
  subtitle: string | null;
}

export interface FileImport {
  filename: string;
  format: ImportFormat;
  data: ImportedProjectData;
  docxWarnings: string[];
  /** The title the file carries in its metadata, when it has one. */
  title?: string | null;
}

export const FM_ORDER = [
  "title-page",
  "copyright",
  "dedication",
  "epigraph",
  "table-of-contents",
  "foreword",
  "preface",
  "acknowledgments",
];
export const BM_ORDER = ["afterword", "authors-note", "acknowledgments", "notes", "bibliography", "appendices", "about-author"];

export const NO_IMPORTABLE_FILES = "No importable files found in the selected folder.";

export const emptyImportResult = (warnings: string[] = []): ImportResult => ({
  parts: [],
  chapters: [],
  scenes: [],
  frontMatter: [],
  backMatter: [],
  author: null,
  subtitle: null,
  warnings,
});

function sortCanonical(sections: SectionRecord[], order: readonly string[]): SectionRecord[] {
  const rank = (type: string) => {
    const i = order.indexOf(type);
    return i < 0 ? order.length : i;
  };
  // Array.prototype.sort is stable: equal ranks keep their merged order.
  const sorted = [...sections].sort((a, b) => rank(a.type) - rank(b.type));
  sorted.forEach((s, i) => (s.order = i));
  return sorted;
}

function givePlace(scene: ImportedScene | undefined, place: { location: string; date: string }): void {
  if (!scene) return;
  if (!scene._locationName) scene._locationName = place.location;
  if (!scene.timelineDate) scene.timelineDate = place.date;
}

const FRONT_TYPES = new Set(["prelude", "prologue"]);
const END_TYPES = new Set(["epilogue", "conclusion", "postlude", "coda"]);

const decodeEntities = (s: string) =>
  s
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&quot;/g, '"')
    .replace(/&#39;/g, "'")
    .replace(/&amp;/g, "&");

export function mergeImportResults(files: readonly FileImport[]): ImportResult {
  const result = emptyImportResult();
  for (const file of files) {
    const d = file.data;
    result.parts.push(...d.parts);
    result.chapters.push(...d.chapters);
    result.scenes.push(...d.scenes);
    result.frontMatter.push(...d.frontMatter);
    result.backMatter.push(...d.backMatter);
    result.warnings.push(...d.warnings, ...file.docxWarnings);
    result.author ??= d.author;
    result.subtitle ??= d.subtitle;
  }

  result.frontMatter = sortCanonical(result.frontMatter, FM_ORDER);
  result.backMatter = sortCanonical(result.backMatter, BM_ORDER);

  // Numbered chapters trade places among their own slots.
  let chapters = [...result.chapters];
  const numbered = chapters
    .map((chapter, slot) => ({ chapter, slot, n: extractChapterNumber(chapter.title) }))
    .filter((e): e is { chapter: ChapterRecord; slot: number; n: number } => e.n !== null);
  const byNumber = [...numbered].sort((a, b) => a.n - b.n);
  numbered.forEach((e, i) => (chapters[e.slot] = byNumber[i]!.chapter));

  const scenesOf = (chapterId: string) => result.scenes.filter((s) => s.chapterId === chapterId);
  const firstByOrder = (list: ImportedScene[]) =>
    list.reduce<ImportedScene | undefined>((min, s) => (min === undefined || s.order < min.order ? s : min), undefined);

  // A place-and-date heading belongs to the chapter before it.
  const removed = new Set<string>();
  chapters.forEach((chapter, i) => {
    const title = chapter.title;
    if (!title || /^chapter\s/i.test(title)) return;
    const place = matchLocationDateLine(title);
    if (!place) return;
    let target: ChapterRecord | undefined;
    for (let j = i - 1; j >= 0 && !target; j--) if (!removed.has(chapters[j]!.id)) target = chapters[j];
    const own = scenesOf(chapter.id);
    if (target) {
      const existing = scenesOf(target.id);
      let next = existing.reduce((max, s) => Math.max(max, s.order), -1) + 1;
      for (const scene of [...own].sort((a, b) => a.order - b.order)) {
        scene.chapterId = target.id;
        scene.order = next++;
        givePlace(scene, place);
      }
      givePlace(firstByOrder(scenesOf(target.id)), place);
      removed.add(chapter.id);
    } else {
      givePlace(own[0], place);
      chapter.title = "";
    }
  });
  chapters = chapters.filter((c) => !removed.has(c.id));

  for (const chapter of chapters) {
    chapter.title = stripInlineMarkup(stripNumberLead(stripChapterPrefix(chapter.title)));
    const place = matchLocationDateLine(chapter.title);
    if (place) {
      givePlace(scenesOf(chapter.id)[0], place);
      chapter.title = "";
    }
  }
  for (const part of result.parts) part.title = stripInlineMarkup(stripPartPrefix(part.title));

  if (result.parts.length > 0) {
    let current: string | null = null;
    for (const chapter of chapters) {
      if (chapter.partId) current = chapter.partId;
      else if (current) chapter.partId = current;
    }
  }

  const type = (c: ChapterRecord) => c.chapterType || "chapter";
  result.chapters = [
    ...chapters.filter((c) => FRONT_TYPES.has(type(c))),
    ...chapters.filter((c) => !FRONT_TYPES.has(type(c)) && !END_TYPES.has(type(c))),
    ...chapters.filter((c) => END_TYPES.has(type(c))),
  ];

  const titlePage = result.frontMatter.find((s) => s.type === "title-page");
  if (titlePage?.content) {
    const heading = /<h([1-6])\b[^>]*>([^<]*)<\/h\1>/i.exec(titlePage.content);
    const text = heading ? decodeEntities(heading[2]!).trim() : "";
    if (text) result.suggestedTitle = text;
  }
  // A book's own title (an EPUB's package title) names the project before its title page does.
  const own = files.find((f) => f.title)?.title;
  if (own) result.suggestedTitle = own;

  for (const file of files) {
    const d = file.data;
    console.info(
      `Imported ${file.filename} (${file.format}): ${d.chapters.length} chapters, ${d.scenes.length} scenes, ` +
        `${d.frontMatter.length} front-matter and ${d.backMatter.length} back-matter sections`,
    );
    if (d.warnings.length > 0 || file.docxWarnings.length > 0) console.info("  warnings:", [...d.warnings, ...file.docxWarnings]);
  }
  return result;
}
