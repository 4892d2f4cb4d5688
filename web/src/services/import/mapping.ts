// Cleaned text of a parsed manuscript → project records (parts, chapters, scenes, sections).
import { createId, isoNow } from "../project/format";
import { countWordsInHtml, normalizeSectionHtml, stripInlineStyles } from "../project/htmlText";
import {
  type ChapterRecord,
  type PartRecord,
  type SceneRecord,
  type SectionCategory,
  type SectionRecord,
  createChapterRecord,
  createPartRecord,
  createSceneRecord,
} from "../project/manuscript";
import { markdownToRawHtml, sanitizeHtml } from "../project/markdown";
import { FORMAT_PLAINTEXT, type ImportFormat } from "./formats";
import { convertOpeningCaps, normalizeImportedText, normalizeTitle, stripInlineMarkup } from "./normalization";
import type { ParsedSection, ParsedStructure } from "./structure";

/** A scene as import makes it: the place name found in its text waits for project creation. */
export interface ImportedScene extends SceneRecord {
  _locationName: string | null;
}

export interface ImportedProjectData {
  parts: PartRecord[];
  chapters: ChapterRecord[];
  scenes: ImportedScene[];
  frontMatter: SectionRecord[];
  backMatter: SectionRecord[];
  author: string | null;
  subtitle: string | null;
  warnings: string[];
}

export interface SceneMetadata {
  title: string | null;
  timelineDate: string | null;
  _locationName: string | null;
  cleanedContent: string;
}

export function normalizeStructure(structure: ParsedStructure, format: ImportFormat): ParsedStructure {
  const section = (s: ParsedSection): ParsedSection => ({ ...s, content: normalizeImportedText(s.content, format) });
  return {
    frontMatter: structure.frontMatter.map(section),
    parts: structure.parts.map((p) => ({ ...p, title: normalizeTitle(p.title) })),
    chapters: structure.chapters.map((c) => ({
      ...c,
      title: normalizeTitle(c.title),
      scenes: c.scenes.map((s) => normalizeImportedText(s, format)),
    })),
    backMatter: structure.backMatter.map(section),
    warnings: structure.warnings,
  };
}

// ---- dates and places ----

const MONTH =
  "(?:january|february|march|april|may|june|july|august|september|october|november|december|jan|feb|mar|apr|jun|jul|aug|sep|sept|oct|nov|dec)";
const SEASON = "(?:spring|summer|autumn|fall|winter)";
const DATE_FORMS = [
  new RegExp(`^${MONTH}\\s+\\d{1,2},?\\s+\\d{4}$`, "i"),
  new RegExp(`^\\d{1,2}\\s+${MONTH},?\\s+\\d{4}$`, "i"),
  new RegExp(`^(?:${MONTH}|${SEASON}),?\\s+\\d{4}$`, "i"),
  new RegExp(`^${SEASON}\\s+of\\s+\\d{4}$`, "i"),
];

/** The line itself when it is a date (‘January 15, 1952’, ‘Summer of 1952’, ‘1952’), else null. */
export function matchDateLine(line: string): string | null {
  if (!line || line.length > 80) return null;
  if (DATE_FORMS.some((re) => re.test(line))) return line;
  if (/^\d{4}$/.test(line)) {
    const year = Number(line);
    if (year >= 1000 && year <= 2200) return line;
  }
  return null;
}

/** ‘GILMER, TEXAS - JANUARY 1983’ → place and date; either side may hold the date. */
export function matchLocationDateLine(line: string): { location: string; date: string } | null {
  if (!line || line.length > 120) return null;
  const m = /^(.+?)\s+[—–-]\s+(.+)$/.exec(line);
  if (!m) return null;
  const left = m[1]!.trim();
  const right = m[2]!.trim();
  const rightDate = matchDateLine(right);
  if (rightDate) return { location: left, date: rightDate };
  const leftDate = matchDateLine(left);
  if (leftDate) return { location: right, date: leftDate };
  return null;
}

/** Title, date and place from the first lines of a scene, and the text without those lines. */
export function detectSceneMetadata(text: string, _format?: ImportFormat): SceneMetadata {
  const meta: SceneMetadata = { title: null, timelineDate: null, _locationName: null, cleanedContent: text };
  if (!text || text.trim() === "") return meta;
  const lines = text.split("\n");
  const used = new Set<number>();
  let examined = 0;
  for (let i = 0; i < lines.length && examined < 3; i++) {
    const t = lines[i]!.trim();
    if (t === "") continue;
    examined++;
    if (meta.title === null && /^#{2,3}\s+/.test(t)) {
      const heading = stripInlineMarkup(t.replace(/^#{2,3}\s+/, "").trim());
      const both = meta.timelineDate === null && meta._locationName === null ? matchLocationDateLine(heading) : null;
      if (both) {
        meta._locationName = both.location;
        meta.timelineDate = both.date;
      } else if (meta.timelineDate === null && matchDateLine(heading)) meta.timelineDate = heading;
      else meta.title = heading;
      used.add(i);
      continue;
    }
    if (meta.timelineDate === null && matchDateLine(t)) {
      meta.timelineDate = t;
      used.add(i);
      continue;
    }
    const both = meta.timelineDate === null && meta._locationName === null ? matchLocationDateLine(t) : null;
    if (both) {
      meta._locationName = both.location;
      meta.timelineDate = both.date;
      used.add(i);
      continue;
    }
    const note = /^\((.+)\)$/.exec(t);
    if (note && t.length < 60) {
      const inner = note[1]!.trim();
      meta.timelineDate = meta.timelineDate === null ? `(${inner})` : `${meta.timelineDate} (${inner})`;
      used.add(i);
      continue;
    }
    if (t.length > 100 || /[.!?,;]$/.test(t)) break;
  }
  let cleaned = text;
  if (used.size > 0) cleaned = lines.filter((_l, i) => !used.has(i)).join("\n").replace(/^\n+/, "");
  const caps = convertOpeningCaps(cleaned);
  meta.cleanedContent = caps.detected ? caps.text : cleaned;
  return meta;
}

// ---- HTML ----

const escapeHtml = (s: string) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

/** Imported text as editor HTML, not yet sanitised (Markdown is converted off the page's thread). */
export function importTextToRawHtml(text: string, format: ImportFormat): string {
  return format === FORMAT_PLAINTEXT
    ? text
        .split(/\n{2,}/)
        .filter((p) => p.trim() !== "")
        .map((p) => `<p>${escapeHtml(p.trim())}</p>`)
        .join("")
    : markdownToRawHtml(text);
}

/** Import HTML made safe for the page: sanitised, without inline styles. */
export function finishImportHtml(html: string): string {
  return html === "" ? "" : sanitizeHtml(stripInlineStyles(sanitizeHtml(html)));
}

/** Imported text as sanitised editor HTML without inline styles. */
export const importTextToHtml = (text: string, format: ImportFormat): string => finishImportHtml(importTextToRawHtml(text, format));

// ---- title page ----

function titleCaseCapitals(s: string): string {
  if (/\p{Ll}/u.test(s)) return s;
  return s.toLowerCase().replace(/(^|\s)(\S)/g, (_m, space: string, c: string) => space + c.toUpperCase());
}

/** Author and subtitle from a title page's text (‘by …’ lines). */
export function readTitlePage(text: string): { author: string | null; subtitle: string | null } {
  const lines = text
    .split("\n")
    .map((l) => l.trim().replace(/^#{1,6}\s+/, "").replace(/[*_]/g, "").trim())
    .filter((l) => l !== "");
  let author: string | null = null;
  const byIndex = lines.findIndex((l) => /^by$/i.test(l) || /^by\s+\S/i.test(l));
  if (byIndex >= 0) {
    const line = lines[byIndex]!;
    author = /^by$/i.test(line) ? (lines[byIndex + 1] ?? null) : line.replace(/^by\s+/i, "").trim();
  }
  let subtitle: string | null = null;
  if (byIndex > 1) {
    const candidate = lines[1]!;
    if (!/^\d{4}$/.test(candidate) && !/^(?:copyright|©|all rights reserved)/i.test(candidate)) subtitle = candidate;
  }
  return {
    author: author === null ? null : titleCaseCapitals(author),
    subtitle: subtitle === null ? null : titleCaseCapitals(subtitle),
  };
}

// ---- mapping ----

const DISPLAY_PAGES = new Set(["title-page", "copyright", "dedication", "epigraph"]);

/**
 * The records of a parsed manuscript. `toHtml` makes a scene's or section's HTML; the worker
 * passes `importTextToRawHtml` and the page then sanitises with `finishImportedData`.
 */
export function mapToProjectData(
  structure: ParsedStructure,
  format: ImportFormat,
  toHtml: (text: string, format: ImportFormat) => string = importTextToHtml,
): ImportedProjectData {
  const now = isoNow();
  const stamp = { createdAt: now, modifiedAt: now };
  const parts = structure.parts.map((p, i) =>
    createPartRecord({ ...stamp, title: p.title || `Part ${i + 1}`, order: i }),
  );
  const chapters: ChapterRecord[] = [];
  const scenes: ImportedScene[] = [];

  for (const parsed of structure.chapters) {
    const id = createId();
    const kept: ImportedScene[] = [];
    for (const text of parsed.scenes) {
      const meta = detectSceneMetadata(text, format);
      const content = toHtml(meta.cleanedContent, format);
      const wordCount = countWordsInHtml(content);
      // A scene of a picture alone is no empty scene: dropping it would lose the picture.
      if (wordCount === 0 && !/<img\b/i.test(content)) continue;
      kept.push({
        ...createSceneRecord({
          ...stamp,
          chapterId: id,
          title: meta.title ?? "",
          content,
          wordCount,
          timelineDate: meta.timelineDate,
          order: kept.length,
        }),
        _locationName: meta._locationName,
      });
    }
    const special = parsed.chapterType !== undefined && parsed.chapterType !== "chapter";
    if (kept.length === 0) {
      if (!special) continue;
      kept.push({ ...createSceneRecord({ ...stamp, chapterId: id }), _locationName: null });
    }
    const partId = parsed.partIndex === null ? null : (parts[parsed.partIndex]?.id ?? null);
    chapters.push(
      createChapterRecord({ ...stamp, id, partId, title: parsed.title || "", chapterType: parsed.chapterType ?? "chapter" }),
    );
    scenes.push(...kept);
  }

  const section = (category: SectionCategory) => (s: ParsedSection, order: number): SectionRecord => {
    const caps = convertOpeningCaps(s.content);
    let content = toHtml(caps.detected ? caps.text : s.content, format);
    if (!DISPLAY_PAGES.has(s.type)) content = normalizeSectionHtml(content);
    return { id: createId(), type: s.type, category, content, wordCount: countWordsInHtml(content), order, ...stamp, _filename: null };
  };

  const titlePage = structure.frontMatter.find((s) => s.type === "title-page");
  const { author, subtitle } = titlePage ? readTitlePage(titlePage.content) : { author: null, subtitle: null };
  return {
    parts,
    chapters,
    scenes,
    frontMatter: structure.frontMatter.map(section("front")),
    backMatter: structure.backMatter.map(section("back")),
    author,
    subtitle,
    warnings: structure.warnings,
  };
}

/**
 * Sanitises the HTML of records made with `importTextToRawHtml`, one record at a time, handing
 * the thread back through `pause` whenever a slice of `sliceMs` has run; word counts follow.
 */
export async function finishImportedData(data: ImportedProjectData, pause: () => Promise<void>, sliceMs = 25): Promise<ImportedProjectData> {
  let sliceStart = performance.now();
  const finish = async <T extends { content: string; wordCount: number }>(record: T): Promise<T> => {
    const content = finishImportHtml(record.content);
    if (performance.now() - sliceStart >= sliceMs) {
      await pause();
      sliceStart = performance.now();
    }
    return { ...record, content, wordCount: countWordsInHtml(content) };
  };
  const all = async <T extends { content: string; wordCount: number }>(list: T[]) => {
    const out: T[] = [];
    for (const r of list) out.push(await finish(r));
    return out;
  };
  return { ...data, scenes: await all(data.scenes), frontMatter: await all(data.frontMatter), backMatter: await all(data.backMatter) };
}
