// The export content shared by every book export: one entry per chapter (heading data and the
// HTML of all its scenes, scene headers and breaks included), per part and per section, derived
// from the manuscript, the level words and the book design it is given.
import type { StyleValue } from "@proselane/shared/models/styleDefinition.js";
import type { HeaderField } from "../project/projectState";
import {
  type HeaderLine,
  deduplicateHeaderLines,
  getEffectiveHeaderOrder,
  getEffectiveHeaderVisibility,
  resolveSceneHeaderLines,
  toTitleCase,
} from "../project/sceneHeaders";
import type { ChapterRecord, PartRecord, SceneRecord, SectionRecord } from "../project/manuscript";
import { joinScenesAsHtml } from "../project/htmlText";
import { getSectionLabel } from "../project/sceneFiles";
import {
  type HeadingSettings,
  composeInlineHeading,
  getNumberedIndex,
  getStructuredHeading,
  getStructuredPartHeading,
} from "../import/labels/chapterLabels";
import type { StructuralLabels } from "../import/labels/structuralLabels";
import type { BookDesign, ChapterData, ExportContent, ExportPart, ExportSection } from "./types";
import { parseHtmlBody } from "./xhtml";

/** Sorted by `order` (missing counts as 0), equal entries kept in their order. */
export function sortByOrder<T extends { order?: number | null }>(items: readonly T[]): T[] {
  return items
    .map((item, index) => ({ item, index }))
    .sort((a, b) => (a.item.order ?? 0) - (b.item.order ?? 0) || a.index - b.index)
    .map((entry) => entry.item);
}

/**
 * The author's HTML without the editor's own markup: the comment marker spans are unwrapped, so
 * no export carries them.
 */
export function withoutEditorMarkup(html: string): string {
  if (!html.includes("data-comment-id")) return html;
  const body = parseHtmlBody(html);
  for (const marker of Array.from(body.querySelectorAll("span[data-comment-id]"))) marker.replaceWith(...Array.from(marker.childNodes));
  return body.innerHTML;
}

const escapeHtml = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

interface SceneContext {
  locationId: string | null;
  timelineDate: string | null;
  timelineLabel: string | null;
}

/** The scenes of a chapter, in `order`. */
const scenesOfChapter = (scenes: readonly SceneRecord[], chapterId: string) =>
  sortByOrder(scenes.filter((s) => s.chapterId === chapterId));

export interface ManuscriptState {
  chapters: ChapterRecord[];
  scenes: SceneRecord[];
  parts: PartRecord[];
  frontMatter: SectionRecord[];
  backMatter: SectionRecord[];
  sceneHeaderOrder: HeaderField[] | null;
  sceneHeaderVisibility: Record<HeaderField, boolean> | null;
  showSceneNumbers: boolean;
  getEffectiveSceneContext(sceneId: string): SceneContext;
}

/** The chapter HTML: each scene's header block and content, joined by scene-break rules. */
export function buildChapterHtml(
  state: ManuscriptState,
  chapterId: string,
  locationName: (id: string) => string | null,
): string {
  const scenes = scenesOfChapter(state.scenes, chapterId);
  const order = getEffectiveHeaderOrder(state.sceneHeaderOrder);
  const visibility = getEffectiveHeaderVisibility(state.sceneHeaderVisibility);
  const numbered = state.showSceneNumbers && scenes.length > 1;
  let previous: HeaderLine[] | null = null;
  const parts = scenes.map((scene, index) => {
    const lines = resolveSceneHeaderLines({ scene, effectiveContext: state.getEffectiveSceneContext(scene.id), headerOrder: order, headerVisibility: visibility, resolveLocationName: locationName });
    let shown = deduplicateHeaderLines(lines, previous);
    previous = lines;
    const own = scene.headerVisibility;
    if (own) shown = shown.filter((line) => own[line.field] !== false);
    let header = "";
    if (shown.length || numbered) {
      header = '<div class="scene-header">';
      if (numbered) header += `<p class="scene-header-number">Scene ${index + 1}</p>`;
      for (const line of shown) header += `<p class="scene-header-${line.field}">${escapeHtml(line.value)}</p>`;
      header += "</div>";
    }
    return header + withoutEditorMarkup(scene.content ?? "");
  });
  return joinScenesAsHtml(parts);
}

const headingGroup = (design: BookDesign, target: string): HeadingSettings =>
  (design.resolve(target, null).chapterHeading ?? {}) as unknown as HeadingSettings;

const titlePageValue = (value: StyleValue | string | undefined): string =>
  value === true ? "verso" : value === false || value === null || value === undefined || value === "" ? "off" : String(value);

/** Whether a part title begins with the word "part". */
const startsWithPart = (title: string) => /^part\b/i.test(title);

/** The export content of a manuscript; `locations` name the places of scene headers. */
export function buildExportContent(
  state: ManuscriptState,
  labels: StructuralLabels,
  design: BookDesign,
  locations: readonly { id: string; name: string }[],
): ExportContent {
  const locationName = (id: string) => locations.find((l) => l.id === id)?.name ?? null;
  const chapterSettings = headingGroup(design, "chapter_title");
  const partSettings = headingGroup(design, "part_title");

  const chapters: ChapterData[] = state.chapters.map((chapter) => {
    const heading = getStructuredHeading(chapter, getNumberedIndex(state.chapters, chapter.id), labels, chapterSettings);
    const first = scenesOfChapter(state.scenes, chapter.id)[0];
    return {
      id: chapter.id,
      partId: chapter.partId,
      ornamentOverrides: chapter.ornamentOverrides ?? null,
      title: composeInlineHeading(heading),
      headingLabel: heading.label,
      headingTitle: toTitleCase(heading.title),
      headingLayout: heading.layout,
      headingSeparator: heading.separator,
      headingTitlePage: titlePageValue(heading.titlePage as StyleValue | undefined),
      subtitle: first?.chapterSubtitle ? toTitleCase(first.chapterSubtitle) : "",
      content: buildChapterHtml(state, chapter.id, locationName),
    };
  });

  const parts: ExportPart[] = sortByOrder(state.parts).map((part, index) => {
    const heading = getStructuredPartHeading(part, index + 1, labels, partSettings);
    const trimmed = (part.title ?? "").trim();
    return {
      ...part,
      title: composeInlineHeading(heading),
      headingLabel: heading.label,
      headingTitle: startsWithPart(trimmed) ? "" : toTitleCase(trimmed),
      headingLayout: heading.layout,
      headingSeparator: heading.separator,
    };
  });

  const section = (s: SectionRecord): ExportSection => ({ ...s, content: withoutEditorMarkup(s.content ?? ""), label: getSectionLabel(s.type) });
  return {
    chapters,
    parts,
    frontMatter: sortByOrder(state.frontMatter).map(section),
    backMatter: sortByOrder(state.backMatter).map(section),
  };
}

/** The project values every writer is handed. */
export function projectValues(s: {
  projectTitle: string;
  projectSubtitle: string | null;
  projectAuthor: string | null;
  trimSize: string;
  facingPages: boolean;
}) {
  return {
    title: s.projectTitle || "Untitled",
    subtitle: s.projectSubtitle || "",
    author: s.projectAuthor || null,
    trimSize: s.trimSize || "5.5x8.5",
    facingPages: s.facingPages ?? false,
  };
}
