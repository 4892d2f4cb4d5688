// Scene, section and chapter-metadata files: YAML headers over Markdown bodies.
import { parse as parseYaml, stringify as stringifyYaml } from "yaml";

import { countWordsInHtml } from "./htmlText";
import { type KeptFields, keptFieldsOf, withKeptFields } from "./keptFields";
import { createId, isoNow } from "./format";
import { madeFrom, noteSplices, spliceBetween, type Splice } from "../../utils/textSplice";
import type { BodyCodec, ChapterMeta, SceneRecord, SectionCategory, SectionRecord } from "./manuscript";

export interface ParsedChapterFile {
  frontmatter: Record<string, unknown>;
  content: string;
}

type Header = Record<string, unknown>;

const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

/** Unset means "", 0, false, null, undefined, or an empty array. */
const isSet = (v: unknown): boolean =>
  !(v === undefined || v === null || v === "" || v === 0 || v === false || (Array.isArray(v) && v.length === 0));

const str = (v: unknown, fallback: string): string => (typeof v === "string" ? v : fallback);
const strOrNull = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : null);
const arr = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const setOrNull = (v: unknown): unknown => (v === undefined ? null : v);

const FRAME_START = /^---\r?\n/;

// ---- headers ----
// The headers this program writes are flat maps of one-line scalars; `readFlatHeader` reads
// those directly, as the YAML library would, and answers null for anything else (nesting, lists,
// folded or escaped strings, comments, numbers that are not plain integers), which then goes to
// the library.

const HEADER_LINE = /^([A-Za-z_][A-Za-z0-9_]*):(?: (.*))?$/;
const NULL_WORDS = new Set(["~", "null", "Null", "NULL"]);
const BOOL_WORDS = new Set(["true", "True", "TRUE", "false", "False", "FALSE"]);
// Characters the direct reader leaves to the library: controls, line and byte-order marks, lone surrogates.
const UNUSUAL = /[\u0000-\u001f\u007f-\u009f\u2028\u2029\ufeff\ufffe\uffff]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;
const PLAIN_START = /^[-?:,[\]{}#&*!|>'"%@`\s]/;
const INTEGER = /^[-+]?[0-9]+$/;
const PLAIN_INTEGER = /^(0|[1-9][0-9]{0,14})$/;
const OTHER_NUMBER = /^(?:[-+]?(?:\.[0-9]+|[0-9]+(?:\.[0-9]*)?)(?:[eE][-+]?[0-9]+)?|[-+]?\.(?:inf|Inf|INF)|\.(?:nan|NaN|NAN)|0o[0-7]+|0x[0-9a-fA-F]+)$/;
const NOT_READ = Symbol("not read");

/** One scalar after "key: "; NOT_READ when it is not one the direct reader knows. */
function flatScalar(text: string): unknown {
  if (text === "") return null;
  if (/\s$/.test(text)) return NOT_READ;
  const first = text[0];
  if (first === "'") {
    if (text.length < 2 || !text.endsWith("'")) return NOT_READ;
    const inner = text.slice(1, -1);
    return inner.replace(/''/g, "").includes("'") ? NOT_READ : inner.replace(/''/g, "'");
  }
  if (first === '"') {
    const inner = text.slice(1, -1);
    return text.length < 2 || !text.endsWith('"') || /["\\]/.test(inner) ? NOT_READ : inner;
  }
  if (PLAIN_START.test(text) || text.includes(": ") || text.includes(" #") || text.includes("\t") || text.endsWith(":")) return NOT_READ;
  if (NULL_WORDS.has(text)) return null;
  if (BOOL_WORDS.has(text)) return NOT_READ;
  if (INTEGER.test(text)) return PLAIN_INTEGER.test(text) ? Number(text) : NOT_READ;
  return OTHER_NUMBER.test(text) ? NOT_READ : text;
}

/** A header of "key: scalar" lines as the YAML library reads it, or null when it is not one. */
export function readFlatHeader(text: string): Header | null {
  if (text.trim() === "" || UNUSUAL.test(text.replace(/\r\n/g, "\n").replace(/\n/g, " "))) return null;
  const header: Header = {};
  for (const line of text.split(/\r?\n/)) {
    if (line === "") continue;
    const m = HEADER_LINE.exec(line);
    if (!m) return null;
    const key = m[1]!;
    if (key === "__proto__" || NULL_WORDS.has(key) || BOOL_WORDS.has(key) || Object.hasOwn(header, key)) return null;
    const value = flatScalar(m[2] ?? "");
    if (value === NOT_READ) return null;
    header[key] = value;
  }
  return header;
}


const describeYaml = (v: unknown) => (Array.isArray(v) ? "a list" : v === null ? "empty" : `a single ${typeof v === "string" ? "text" : "value"}`);

/** A header's fields, or a `FileNotOpenedError` saying why they cannot be read ("its header", "it"). */
function readHeaderFields(text: string, what = "its header"): unknown {
  const flat = readFlatHeader(text);
  if (flat) return flat;
  let parsed: unknown;
  try {
    parsed = parseYaml(text);
  } catch (error) {
    const detail = error instanceof Error ? error.message.split("\n")[0]!.replace(/\s+at line.*$/, "") : String(error);
    if (/alias/i.test(detail)) throw new FileNotOpenedError(`${what} uses more YAML aliases (“*name”) than this program reads`);
    throw new FileNotOpenedError(`${what} is not valid YAML: ${detail}`);
  }
  return parsed;
}

/** A scene, section or chapter file that is not opened (its header cannot be read, it is too large); its message says why, in words. */
export class FileNotOpenedError extends Error {
  constructor(reason: string) {
    super(reason);
    this.name = "FileNotOpenedError";
  }
}

/**
 * The largest scene or section file the editor opens, in bytes of UTF-8: a long novel imported
 * as one file without headings is a single scene of a few megabytes.
 */
export const MAX_MANUSCRIPT_FILE_BYTES = 50 * 1024 * 1024;
/** The largest chapter-details file read, in bytes of UTF-8. */
export const MAX_CHAPTER_META_BYTES = 1024 * 1024;
/** The longest title read, in characters. */
export const MAX_TITLE_CHARS = 10_000;

const megabytes = (bytes: number) => `${(bytes / (1024 * 1024)).toFixed(1)} MB`;

/** Bytes of the text in UTF-8. */
export function utf8Length(text: string): number {
  let bytes = text.length;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    // A surrogate pair is two units for four bytes; every other unit above U+007F one unit for two or three.
    if (c > 0x7f) bytes += c >= 0xd800 && c <= 0xdfff ? 1 : c > 0x7ff ? 2 : 1;
  }
  return bytes;
}

/** The bytes of the text when they are over `limit`, else null; a text is never fewer bytes than units. */
function bytesOver(text: string, limit: number): number | null {
  if (text.length * 3 <= limit) return null;
  const bytes = utf8Length(text);
  return bytes > limit ? bytes : null;
}

/** Why a scene or section file is not opened for its size, with what the author can do about it. */
export function sceneTooLargeReason(bytes: number | null): string {
  const size = bytes === null ? `larger than the ${megabytes(MAX_MANUSCRIPT_FILE_BYTES)}` : `${megabytes(bytes)}, larger than the ${megabytes(MAX_MANUSCRIPT_FILE_BYTES)}`;
  return (
    `it is too large: ${size} a scene or section may have. To edit its text, split a copy of the file in a text editor ` +
    `into files of less than ${megabytes(MAX_MANUSCRIPT_FILE_BYTES)} each and bring them in together with Import Manuscript, ` +
    `where each “# ” heading starts a chapter and each “* * *” line a scene`
  );
}

function checkSize(text: string, limit: number, what: string): void {
  const bytes = bytesOver(text, limit);
  if (bytes !== null) throw new FileNotOpenedError(`it is too large: ${megabytes(bytes)}, where ${what} may have up to ${megabytes(limit)}`);
}

function checkTitle(title: unknown, what: string): void {
  if (typeof title === "string" && title.length > MAX_TITLE_CHARS) {
    throw new FileNotOpenedError(`${what} is ${title.length.toLocaleString("en-US")} characters long; a title may have up to ${MAX_TITLE_CHARS.toLocaleString("en-US")}`);
  }
}

/** Splits a file into its YAML header object and trimmed Markdown body; a header that cannot be read gives an empty one. */
export function parseChapterFile(text: string): ParsedChapterFile {
  try {
    return readChapterFile(text);
  } catch (error) {
    if (!(error instanceof FileNotOpenedError)) throw error;
    console.error("Failed to parse YAML frontmatter:", error);
    const start = FRAME_START.exec(text);
    const close = start ? /\r?\n---/.exec(text.slice(start[0].length)) : null;
    return { frontmatter: {}, content: (close && start ? text.slice(start[0].length + close.index + close[0].length) : text).trim() };
  }
}

/**
 * Splits a file into its YAML header object and trimmed Markdown body; throws a
 * `FileNotOpenedError` when the file opens a header that cannot be read.
 */
export function readChapterFile(text: string): ParsedChapterFile {
  const bytes = bytesOver(text, MAX_MANUSCRIPT_FILE_BYTES);
  if (bytes !== null) throw new FileNotOpenedError(sceneTooLargeReason(bytes));
  const start = FRAME_START.exec(text);
  if (!start) return { frontmatter: {}, content: text.trim() };
  const rest = text.slice(start[0].length);
  // The header ends at the first later line end followed by "---"; an empty header
  // lets the closing line follow the opening one directly.
  let headerEnd: number;
  let afterClose: number;
  if (rest.startsWith("---")) {
    headerEnd = 0;
    afterClose = 3;
  } else {
    const close = /\r?\n---/.exec(rest);
    if (!close) throw new FileNotOpenedError("its header has no closing “---” line");
    headerEnd = close.index;
    afterClose = close.index + close[0].length;
  }
  const header = rest.slice(0, headerEnd);
  let body = rest.slice(afterClose);
  if (body.startsWith("\r")) body = body.slice(1);
  if (body.startsWith("\n")) body = body.slice(1);

  let frontmatter: Header = {};
  if (header.trim() !== "") {
    const parsed = readHeaderFields(header);
    if (!isObject(parsed)) throw new FileNotOpenedError(`its header is ${describeYaml(parsed)}, not a list of fields`);
    checkTitle(parsed.title, "its title");
    frontmatter = parsed;
  }
  return { frontmatter, content: body.trim() };
}

// Repeated values are written out in full, never as aliases.
const yamlText = (header: Header): string => stringifyYaml(header, { aliasDuplicateObjects: false }).trim();

// The long files framed last, with their header's text and body: a file whose body was made from
// one of theirs by known splices is recorded as made from that file by the same splices, moved
// past the header, and the header's own change.
const FRAMED_KEPT = 4;
const LONG_BODY = 64 * 1024;
let framed: { lead: string; body: string; file: string }[] = [];

/** "---" LF header LF "---" LF LF body LF */
export function frameFile(header: Header, body: string): string {
  const lead = `---\n${yamlText(header)}\n---\n\n`;
  const file = `${lead}${body}\n`;
  if (body.length <= LONG_BODY) return file;
  const from = madeFrom(body);
  const was = from && framed.find((f) => f.body.length === from.before.length && f.body === from.before);
  if (from && was) {
    const splices: Splice[] = [];
    const headerChange = spliceBetween(was.lead, lead);
    if (headerChange) splices.push(headerChange);
    for (const s of from.splices) splices.push({ ...s, at: s.at + was.lead.length });
    noteSplices(was.file, file, splices);
  }
  framed = [...framed.filter((f) => f !== was).slice(-(FRAMED_KEPT - 1)), { lead, body, file }];
  return file;
}

function put(header: Header, key: string, value: unknown, when: boolean): void {
  if (when) header[key] = value;
}

// ---- scenes ----

export const PURPOSE_TAGS = [
  "Introduction",
  "Rising Action",
  "Climax",
  "Falling Action",
  "Resolution",
  "Exposition",
  "Subplot",
  "Flashback",
  "Dream Sequence",
] as const;

export function sceneHeader(scene: SceneRecord): Header {
  const h: Header = {};
  h.id = scene.id;
  h.title = scene.title ?? "";
  put(h, "synopsis", scene.synopsis, isSet(scene.synopsis));
  h.status = scene.status || "draft";
  put(h, "pov", scene.pov, isSet(scene.pov));
  put(h, "locationId", scene.locationId, isSet(scene.locationId));
  put(h, "timelineDate", scene.timelineDate, isSet(scene.timelineDate));
  put(h, "timelineLabel", scene.timelineLabel, isSet(scene.timelineLabel));
  put(h, "characters", scene.characters, isSet(scene.characters));
  put(h, "purpose", scene.purpose, isSet(scene.purpose));
  put(h, "timelineType", scene.timelineType, isSet(scene.timelineType));
  put(h, "chapterSubtitle", scene.chapterSubtitle, isSet(scene.chapterSubtitle));
  put(h, "headerVisibility", scene.headerVisibility, scene.headerVisibility != null);
  put(h, "tensionLevel", scene.tensionLevel, scene.tensionLevel != null);
  put(h, "narrativeBeats", scene.narrativeBeats, isSet(scene.narrativeBeats));
  put(h, "continuityFlags", scene.continuityFlags, isSet(scene.continuityFlags));
  put(h, "continuityFacts", scene.continuityFacts, isSet(scene.continuityFacts));
  put(h, "inferredLocation", scene.inferredLocation, isSet(scene.inferredLocation));
  put(h, "inferredDate", scene.inferredDate, isSet(scene.inferredDate));
  put(h, "inferredTimelinePosition", scene.inferredTimelinePosition, isSet(scene.inferredTimelinePosition));
  put(h, "lastAnalyzedAt", scene.lastAnalyzedAt, isSet(scene.lastAnalyzedAt));
  put(h, "lastAnalyzedContentHash", scene.lastAnalyzedContentHash, isSet(scene.lastAnalyzedContentHash));
  put(h, "lastCursorPos", scene.lastCursorPos, typeof scene.lastCursorPos === "number");
  h.wordCount = scene.wordCount || 0;
  h.created = scene.createdAt;
  h.modified = scene.modifiedAt;
  return withKeptFields(h, scene._kept);
}

// The keys each writer writes; every other key read is kept. "tensionCurve" is read as the
// older name of "tensionPlot".
const SCENE_KEYS = new Set([
  "id", "title", "synopsis", "status", "pov", "locationId", "timelineDate", "timelineLabel", "characters", "purpose", "timelineType",
  "chapterSubtitle", "headerVisibility", "tensionLevel", "narrativeBeats", "continuityFlags", "continuityFacts", "inferredLocation",
  "inferredDate", "inferredTimelinePosition", "lastAnalyzedAt", "lastAnalyzedContentHash", "lastCursorPos", "wordCount", "created",
  "modified",
]);
const SECTION_KEYS = new Set(["id", "type", "category", "wordCount", "created", "modified"]);
const CHAPTER_META_KEYS = new Set([
  "id", "title", "chapterType", "synopsis", "status", "pov", "timelineDate", "arcSummary", "tensionPlot", "tensionCurve", "pacing",
  "continuityFlags", "continuityFacts", "characterTracking", "narrativeVoice", "tone", "pacingClassification", "styleConsistency",
  "anomalies", "chapterStyleSummary", "lastAnalyzedAt", "previousAnalysis", "ornamentOverrides", "created", "modified",
]);

/** `_kept` of a record read from a header: only where the header has fields of its own. */
function keptOf(header: unknown, known: ReadonlySet<string>): { _kept?: KeptFields } {
  const kept = keptFieldsOf(header, known);
  return kept.length > 0 ? { _kept: kept } : {};
}

export const serializeSceneFile = (scene: SceneRecord, codec: BodyCodec): string =>
  frameFile(sceneHeader(scene), codec.htmlToMarkdown(scene.content ?? ""));

/** The HTML an open makes of a scene file's text (with its header, without a byte order mark). */
export const sceneHtmlOfFile = (text: string, codec: BodyCodec): string => codec.markdownToHtml(readChapterFile(text).content);

export function fileToScene(
  parsed: ParsedChapterFile,
  filename: string,
  chapterId: string | null,
  order: number,
  codec: BodyCodec,
): SceneRecord {
  const h = parsed.frontmatter;
  const content = codec.markdownToHtml(parsed.content);
  const stored = typeof h.wordCount === "number" ? h.wordCount : 0;
  const now = isoNow();
  return {
    id: str(h.id, ""),
    chapterId,
    title: str(h.title, ""),
    content,
    order,
    synopsis: str(h.synopsis, ""),
    status: str(h.status, "") || "draft",
    pov: strOrNull(h.pov),
    locationId: strOrNull(h.locationId),
    timelineDate: strOrNull(h.timelineDate),
    timelineLabel: strOrNull(h.timelineLabel),
    characters: arr(h.characters) as string[],
    purpose: arr(h.purpose) as string[],
    timelineType: strOrNull(h.timelineType),
    chapterSubtitle: strOrNull(h.chapterSubtitle),
    headerVisibility: isObject(h.headerVisibility) ? h.headerVisibility : null,
    headerOrder: Array.isArray(h.headerOrder) ? h.headerOrder : null,
    tensionLevel: typeof h.tensionLevel === "number" ? h.tensionLevel : null,
    narrativeBeats: arr(h.narrativeBeats),
    continuityFlags: arr(h.continuityFlags),
    continuityFacts: arr(h.continuityFacts),
    inferredLocation: strOrNull(h.inferredLocation),
    inferredDate: strOrNull(h.inferredDate),
    inferredTimelinePosition: strOrNull(h.inferredTimelinePosition),
    lastAnalyzedAt: strOrNull(h.lastAnalyzedAt),
    lastAnalyzedContentHash: strOrNull(h.lastAnalyzedContentHash),
    lastCursorPos: typeof h.lastCursorPos === "number" ? h.lastCursorPos : null,
    wordCount: stored || countWordsInHtml(content),
    createdAt: str(h.created, now),
    modifiedAt: str(h.modified, now),
    _filename: filename,
    ...keptOf(h, SCENE_KEYS),
  };
}

// ---- front and back matter ----

export const FRONT_MATTER_TYPES = [
  "title-page",
  "copyright",
  "dedication",
  "epigraph",
  "preface",
  "foreword",
  "acknowledgments",
  "table-of-contents",
] as const;

export const BACK_MATTER_TYPES = ["afterword", "about-author", "notes", "bibliography", "appendices"] as const;

export const SECTION_TYPE_LABELS: Readonly<Record<string, string>> = {
  "title-page": "Title Page",
  copyright: "Copyright",
  dedication: "Dedication",
  epigraph: "Epigraph",
  preface: "Preface",
  foreword: "Foreword",
  acknowledgments: "Acknowledgments",
  "table-of-contents": "Table of Contents",
  afterword: "Afterword",
  "about-author": "About the Author",
  notes: "Notes",
  bibliography: "Bibliography",
  appendices: "Appendices",
  "authors-note": "Author's Note",
};

export function getSectionLabel(type: string): string {
  const known = Object.hasOwn(SECTION_TYPE_LABELS, type) ? SECTION_TYPE_LABELS[type] : undefined;
  if (known !== undefined) return known;
  return type
    .split("-")
    .filter((w) => w !== "")
    .map((w) => w.charAt(0).toUpperCase() + w.slice(1))
    .join(" ");
}

export function createSection(type: string, category: SectionCategory, order = 0): SectionRecord {
  const now = isoNow();
  return { id: createId(), type, category, content: "", wordCount: 0, order, createdAt: now, modifiedAt: now, _filename: null };
}

export function serializeSectionFile(section: SectionRecord, codec: BodyCodec): string {
  const header: Header = {
    id: section.id,
    type: section.type,
    category: section.category,
    wordCount: section.wordCount || 0,
    created: section.createdAt,
    modified: section.modifiedAt,
  };
  return frameFile(withKeptFields(header, section._kept), codec.htmlToMarkdown(section.content ?? ""));
}

export function fileToSection(
  parsed: ParsedChapterFile,
  filename: string,
  category: SectionCategory,
  order: number,
  codec: BodyCodec,
): SectionRecord {
  const h = parsed.frontmatter;
  const content = codec.markdownToHtml(parsed.content);
  const stored = typeof h.wordCount === "number" ? h.wordCount : 0;
  const now = isoNow();
  return {
    id: str(h.id, ""),
    type: str(h.type, ""),
    category,
    content,
    wordCount: stored || countWordsInHtml(content),
    order,
    createdAt: str(h.created, now),
    modifiedAt: str(h.modified, now),
    _filename: filename,
    ...keptOf(h, SECTION_KEYS),
  };
}

// ---- chapter metadata ----

export function serializeChapterMeta(chapter: ChapterMeta): string {
  const c = chapter;
  const h: Header = {};
  h.id = c.id;
  h.title = c.title ?? "";
  put(h, "chapterType", c.chapterType, isSet(c.chapterType) && c.chapterType !== "chapter");
  put(h, "synopsis", c.synopsis, isSet(c.synopsis));
  h.status = c.status || "draft";
  put(h, "pov", c.pov, isSet(c.pov));
  put(h, "timelineDate", c.timelineDate, isSet(c.timelineDate));
  put(h, "arcSummary", c.arcSummary, isSet(c.arcSummary));
  put(h, "tensionPlot", c.tensionPlot, isSet(c.tensionPlot));
  put(h, "pacing", c.pacing, isSet(c.pacing));
  put(h, "continuityFlags", c.continuityFlags, isSet(c.continuityFlags));
  put(h, "continuityFacts", c.continuityFacts, isSet(c.continuityFacts));
  put(h, "characterTracking", c.characterTracking, isObject(c.characterTracking) && Object.keys(c.characterTracking).length > 0);
  put(h, "narrativeVoice", c.narrativeVoice, isSet(c.narrativeVoice));
  put(h, "tone", c.tone, isSet(c.tone));
  put(h, "pacingClassification", c.pacingClassification, isSet(c.pacingClassification));
  put(h, "styleConsistency", c.styleConsistency, c.styleConsistency != null);
  put(h, "anomalies", c.anomalies, isSet(c.anomalies));
  put(h, "chapterStyleSummary", c.chapterStyleSummary, isSet(c.chapterStyleSummary));
  put(h, "lastAnalyzedAt", c.lastAnalyzedAt, isSet(c.lastAnalyzedAt));
  put(h, "previousAnalysis", c.previousAnalysis, isSet(c.previousAnalysis));
  put(h, "ornamentOverrides", c.ornamentOverrides, isSet(c.ornamentOverrides));
  h.created = c.createdAt;
  h.modified = c.modifiedAt;
  return yamlText(withKeptFields(h, c._kept));
}

/** Chapter fields from `_meta.yaml`; throws a `FileNotOpenedError` on text that is not a YAML map. */
export function parseChapterMeta(text: string): ChapterMeta {
  checkSize(text, MAX_CHAPTER_META_BYTES, "chapter details");
  const parsed = text.trim() === "" ? {} : readHeaderFields(text, "it");
  if (!isObject(parsed)) throw new FileNotOpenedError(`it is ${describeYaml(parsed)}, not a list of fields`);
  checkTitle(parsed.title, "the chapter's title");
  const m: Header = parsed;
  const now = isoNow();
  const tensionPlot = Array.isArray(m.tensionPlot)
    ? m.tensionPlot
    : Array.isArray(m.tensionCurve)
      ? m.tensionCurve
      : [];
  return {
    id: str(m.id, ""),
    title: m.title == null ? "" : m.title,
    chapterType: str(m.chapterType, "") || "chapter",
    synopsis: str(m.synopsis, ""),
    status: str(m.status, "") || "draft",
    pov: strOrNull(m.pov),
    timelineDate: strOrNull(m.timelineDate),
    arcSummary: strOrNull(m.arcSummary),
    tensionPlot,
    pacing: setOrNull(m.pacing),
    continuityFlags: arr(m.continuityFlags),
    continuityFacts: arr(m.continuityFacts),
    characterTracking: isObject(m.characterTracking) ? m.characterTracking : {},
    narrativeVoice: setOrNull(m.narrativeVoice),
    tone: arr(m.tone),
    pacingClassification: setOrNull(m.pacingClassification),
    styleConsistency: setOrNull(m.styleConsistency),
    anomalies: arr(m.anomalies),
    chapterStyleSummary: setOrNull(m.chapterStyleSummary),
    lastAnalyzedAt: strOrNull(m.lastAnalyzedAt),
    previousAnalysis: isObject(m.previousAnalysis) ? m.previousAnalysis : null,
    ornamentOverrides: isObject(m.ornamentOverrides) ? m.ornamentOverrides : null,
    createdAt: str(m.created, now),
    modifiedAt: str(m.modified, now),
    ...keptOf(m, CHAPTER_META_KEYS),
  };
}
