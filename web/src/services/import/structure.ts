// Format detection and the structural parse of one manuscript text: front matter, parts,
// chapters with their scenes, back matter.
import { FORMAT_MARKDOWN, FORMAT_PLAINTEXT, FORMAT_ULYSSES, type ImportFormat } from "./formats";
import { extractPartNumber } from "./normalization";

export interface ParsedSection {
  type: string;
  content: string;
}

export interface ParsedPart {
  title: string;
}

export interface ParsedChapter {
  title: string;
  scenes: string[];
  partIndex: number | null;
  chapterType?: string;
}

export interface ParsedStructure {
  frontMatter: ParsedSection[];
  parts: ParsedPart[];
  chapters: ParsedChapter[];
  backMatter: ParsedSection[];
  warnings: string[];
}

export const ULYSSES_MARKERS = [/\|\|[^|]+\|\|/, /%%[^%]+%%/, /::[^:]+::/];
const MARKDOWN_INDICATORS = [/^#{1,6}\s/m, /\*\*.+\*\*/, /\[.+\]\(.+\)/, /^>\s/m, /^[-*+]\s/m];

const hasUlyssesMarker = (content: string) => ULYSSES_MARKERS.some((re) => re.test(content));

export function detectFormat(file: { extension: string; content: string }): ImportFormat {
  if (file.extension === "txt") return FORMAT_PLAINTEXT;
  if (file.extension === "md" || file.extension === "markdown") {
    return hasUlyssesMarker(file.content) ? FORMAT_ULYSSES : FORMAT_MARKDOWN;
  }
  if (MARKDOWN_INDICATORS.some((re) => re.test(file.content))) {
    return hasUlyssesMarker(file.content) ? FORMAT_ULYSSES : FORMAT_MARKDOWN;
  }
  return FORMAT_PLAINTEXT;
}

/** Annotations go with their text; raw source and marked text keep their inner text. */
export const stripUlyssesAnnotations = (text: string): string =>
  text
    .replace(/\|\|[^|]+\|\|/g, "")
    .replace(/%%([^%]+)%%/g, "$1")
    .replace(/::([^:]+)::/g, "$1");

// ---- headings ----

export const PART_HEADING_PATTERNS = [/^#{1,2}\s+part\s+.+$/i, /^PART\s+[IVXLCDM\d]+\b/, /^PART\s+\w+/];
export const CHAPTER_HEADING_PATTERNS = [
  /^#{1,3}\s+chapter\s+.+$/i,
  /^#\s+.+$/,
  /^CHAPTER\s+[IVXLCDM\d]+\b/,
  /^CHAPTER\s+\w+/,
  /^chapter\s+\d+/i,
];
const PLAIN_PART = [/^PART\s+[IVXLCDM\d]+\b/, /^PART\s+\w+/];
const PLAIN_CHAPTER = [/^CHAPTER\s+[IVXLCDM\d]+\b/, /^CHAPTER\s+\w+/];

const withoutHashes = (line: string) => line.replace(/^#+\s*/, "").trim();

/** The part's title when the line is a part heading; a part needs a number (‘Part One’). */
export function matchPartHeading(line: string, format: ImportFormat): string | null {
  const t = line.trim();
  if (t === "") return null;
  const plain = format === FORMAT_PLAINTEXT;
  if (!(plain ? PLAIN_PART : PART_HEADING_PATTERNS).some((re) => re.test(t))) return null;
  const candidate = plain ? t : withoutHashes(t);
  return extractPartNumber(candidate) !== null ? candidate : null;
}

export function matchChapterHeading(line: string, format: ImportFormat): string | null {
  const t = line.trim();
  if (t === "") return null;
  if (format === FORMAT_PLAINTEXT) return PLAIN_CHAPTER.some((re) => re.test(t)) ? t : null;
  return CHAPTER_HEADING_PATTERNS.some((re) => re.test(t)) ? withoutHashes(t) : null;
}

interface Segment {
  isPart: boolean;
  isChapter: boolean;
  title: string;
  body: string;
}

export function splitAtChapterHeadings(text: string, format: ImportFormat): Segment[] {
  const segments: { isPart: boolean; isChapter: boolean; title: string; lines: string[] }[] = [];
  for (const line of text.split("\n")) {
    const part = matchPartHeading(line, format);
    if (part !== null) {
      segments.push({ isPart: true, isChapter: false, title: part, lines: [] });
      continue;
    }
    const chapter = matchChapterHeading(line, format);
    if (chapter !== null) {
      segments.push({ isPart: false, isChapter: true, title: chapter, lines: [] });
      continue;
    }
    if (segments.length === 0) segments.push({ isPart: false, isChapter: false, title: "", lines: [] });
    segments[segments.length - 1]!.lines.push(line);
  }
  return segments.map(({ lines, ...s }) => ({ ...s, body: lines.join("\n") }));
}

// ---- keywords ----

export type KeywordMap = readonly (readonly [string, string])[];

export const FM_KEYWORDS: KeywordMap = [
  ["title page", "title-page"],
  ["copyright", "copyright"],
  ["dedication", "dedication"],
  ["epigraph", "epigraph"],
  ["preface", "preface"],
  ["foreword", "foreword"],
  ["acknowledgments", "acknowledgments"],
  ["acknowledgements", "acknowledgments"],
  ["table of contents", "table-of-contents"],
];

export const BM_KEYWORDS: KeywordMap = [
  ["afterword", "afterword"],
  ["about the author", "about-author"],
  ["about author", "about-author"],
  ["notes", "notes"],
  ["endnotes", "notes"],
  ["bibliography", "bibliography"],
  ["references", "bibliography"],
  ["appendix", "appendices"],
  ["appendices", "appendices"],
];

export const CHAPTER_TYPE_KEYWORDS: KeywordMap = [
  ["prelude", "prelude"],
  ["prologue", "prologue"],
  ["interlude", "interlude"],
  ["epilogue", "epilogue"],
  ["conclusion", "conclusion"],
  ["postlude", "postlude"],
  ["coda", "coda"],
];

/** The matching entry: an equal key, else the first key the title begins with. */
export function matchKeywordMap(title: string, map: KeywordMap): { key: string; type: string } | null {
  const t = title.toLowerCase().replace(/^#+\s*/, "").trim();
  const hit = map.find(([key]) => key === t) ?? map.find(([key]) => t.startsWith(key));
  return hit ? { key: hit[0], type: hit[1] } : null;
}

const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** ‘Epilogue – Hidden Miracles’ → ‘Hidden Miracles’. */
export function stripChapterTypePrefix(title: string, keyword: string): string {
  return title.replace(new RegExp(`^${escapeRegExp(keyword)}\\s*(?:[-–—:]\\s*)?`, "i"), "").trim();
}

// ---- scenes ----

export const SCENE_BREAK_PATTERN = /^\s*(?:---+|\*\*\*+|\*\s\*\s\*|#\s#\s#|~~~+)\s*$/;

export function splitAtSceneBreaks(body: string): string[] {
  if (body.trim() === "") return [""];
  const pieces: string[][] = [[]];
  for (const line of body.split("\n")) {
    if (SCENE_BREAK_PATTERN.test(line)) pieces.push([]);
    else pieces[pieces.length - 1]!.push(line);
  }
  const scenes = pieces.map((p) => p.join("\n").trim()).filter((s) => s !== "");
  return scenes.length > 0 ? scenes : [""];
}

// ---- unheaded opening ----

export function classifyUnheadedContent(text: string): { category: "front" | "back"; type: string } | null {
  const words = text.replace(/[#>_*[\]()]/g, "").split(/\s+/).filter((w) => w !== "").length;
  if (words > 200) return null;
  const significant = text
    .split("\n")
    .map((l) => l.trim().replace(/^#{1,6}\s+/, "").replace(/^>\s*/, "").trim())
    .filter((l) => l !== "")
    .slice(0, 5);
  const sample = significant.join(" ").toLowerCase();
  if (sample.includes("copyright") || sample.includes("©") || sample.includes("all rights reserved")) {
    return { category: "front", type: "copyright" };
  }
  if (/\bdedicated\s+to\b/.test(sample)) return { category: "front", type: "dedication" };
  if (/about\s+the\s+author/.test(sample) || /learn\s+more\s+about/.test(sample)) {
    return { category: "back", type: "about-author" };
  }
  if (significant.length > 0 && /^dear\s+\w/.test(significant[0]!.toLowerCase())) {
    return { category: "back", type: "authors-note" };
  }
  if (words < 20 && text.split("\n").some((l) => /^#{1,6}\s/.test(l.trimStart()))) {
    return { category: "front", type: "title-page" };
  }
  return null;
}

/** Lines equal to a keyword open sections; the lines before the first one are the remainder. */
export function extractKeywordSections(
  text: string,
  keywords: KeywordMap,
): { sections: ParsedSection[]; remaining: string } {
  const exact = new Map(keywords.map(([k, t]) => [k, t]));
  const sections: { type: string; lines: string[] }[] = [];
  const remaining: string[] = [];
  for (const line of text.split("\n")) {
    const type = exact.get(line.trim().toLowerCase());
    if (type !== undefined) sections.push({ type, lines: [] });
    else if (sections.length > 0) sections[sections.length - 1]!.lines.push(line);
    else remaining.push(line);
  }
  return {
    sections: sections.map((s) => ({ type: s.type, content: s.lines.join("\n").trim() })),
    remaining: remaining.join("\n"),
  };
}

// ---- the parse ----

export const WARN_PART_CONTENT = (title: string) =>
  `Content under part heading "${title}" was placed in an untitled chapter.`;
export const WARN_UNCLASSIFIED_OPENING =
  "Some content before the first chapter heading could not be classified and was placed in an untitled chapter.";
export const WARN_OPENING = "Content before the first chapter heading was placed in an untitled chapter.";
export const WARN_NO_HEADINGS = "No chapter headings were detected. All content was placed in a single untitled chapter.";

export function parseStructure(content: string, format: ImportFormat): ParsedStructure {
  const text = format === FORMAT_ULYSSES ? stripUlyssesAnnotations(content) : content;
  const result: ParsedStructure = { frontMatter: [], parts: [], chapters: [], backMatter: [], warnings: [] };
  let inBackMatter = false;
  let currentPart: number | null = null;
  const untitled = (body: string): ParsedChapter => ({ title: "", scenes: splitAtSceneBreaks(body), partIndex: currentPart });

  for (const segment of splitAtChapterHeadings(text, format)) {
    if (segment.isPart) {
      currentPart = result.parts.length;
      result.parts.push({ title: segment.title });
      if (segment.body.trim() !== "") {
        result.chapters.push(untitled(segment.body));
        result.warnings.push(WARN_PART_CONTENT(segment.title));
      }
    } else if (segment.isChapter) {
      const back = matchKeywordMap(segment.title, BM_KEYWORDS);
      const front = matchKeywordMap(segment.title, FM_KEYWORDS);
      if (back) {
        inBackMatter = true;
        result.backMatter.push({ type: back.type, content: segment.body.trim() });
      } else if (result.chapters.length === 0 && !inBackMatter && front) {
        result.frontMatter.push({ type: front.type, content: segment.body.trim() });
      } else {
        inBackMatter = false;
        const chapter: ParsedChapter = { title: segment.title, scenes: splitAtSceneBreaks(segment.body), partIndex: currentPart };
        const special = matchKeywordMap(segment.title, CHAPTER_TYPE_KEYWORDS);
        if (special) {
          chapter.chapterType = special.type;
          chapter.title = stripChapterTypePrefix(segment.title, special.key);
        }
        result.chapters.push(chapter);
      }
    } else {
      const body = segment.body.trim();
      if (body === "") continue;
      const category = classifyUnheadedContent(body);
      if (category) {
        (category.category === "front" ? result.frontMatter : result.backMatter).push({ type: category.type, content: body });
        continue;
      }
      const { sections, remaining } = extractKeywordSections(body, FM_KEYWORDS);
      if (sections.length > 0) {
        result.frontMatter.push(...sections);
        if (remaining.trim() !== "") {
          result.chapters.push(untitled(remaining));
          result.warnings.push(WARN_UNCLASSIFIED_OPENING);
        }
      } else {
        result.chapters.push(untitled(body));
        result.warnings.push(WARN_OPENING);
      }
    }
  }

  if (result.chapters.length === 0 && result.frontMatter.length === 0 && result.backMatter.length === 0) {
    result.chapters.push({ title: "", scenes: splitAtSceneBreaks(text), partIndex: null });
    result.warnings.push(WARN_NO_HEADINGS);
  }
  return result;
}

export { FORMAT_MARKDOWN, FORMAT_PLAINTEXT, FORMAT_ULYSSES };
