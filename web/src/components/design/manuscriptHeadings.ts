// Chapter, part and scene-header text of the open manuscript as the previews show it.
import type { StyleValue } from "@proselane/shared/models/styleDefinition.js";
import { type HeadingFormat, headingFormat, inlineHeading, labelLine } from "./headingText";

export const UNNUMBERED_TYPE_LABELS: Record<string, string> = {
  foreword: "Foreword",
  prelude: "Prelude",
  prologue: "Prologue",
  interlude: "Interlude",
  epilogue: "Epilogue",
  conclusion: "Conclusion",
  postlude: "Postlude",
  coda: "Coda",
};

interface ChapterLike {
  id: string;
  title: string;
  chapterType?: string | null;
}

/** The 1-based position of a chapter among the numbered chapters, or -1. */
export function numberedIndex(chapters: readonly ChapterLike[], chapterId: string): number {
  const numbered = chapters.filter((c) => !c.chapterType || c.chapterType === "chapter");
  const at = numbered.findIndex((c) => c.id === chapterId);
  return at < 0 ? -1 : at + 1;
}

export interface StructuredHeading {
  label: string;
  title: string;
  layout: "inline" | "stacked";
  separator: string;
  titlePage: string;
  format: HeadingFormat;
}

const titlePageOf = (value: StyleValue | undefined) =>
  value === true ? "verso" : value === false || value === null || value === undefined ? "off" : String(value);

export function chapterHeading(
  chapter: ChapterLike,
  index: number,
  labelWord: string,
  group: Record<string, StyleValue> | null | undefined,
): StructuredHeading {
  const format = headingFormat(group);
  const typeLabel = chapter.chapterType ? UNNUMBERED_TYPE_LABELS[chapter.chapterType] : undefined;
  return {
    label: typeLabel ?? labelLine(labelWord, index, format),
    title: format.showTitle ? chapter.title : "",
    layout: format.layout,
    separator: format.separator,
    titlePage: titlePageOf(group?.titlePage),
    format,
  };
}

export function partHeading(title: string, position: number, labelWord: string, group: Record<string, StyleValue> | null | undefined): StructuredHeading {
  const format = headingFormat(group, { numberingStyle: "spelledOut", separator: "", layout: "stacked" });
  return {
    label: labelLine(labelWord, position, format),
    title: format.showTitle ? title : "",
    layout: format.layout,
    separator: format.separator,
    titlePage: "off",
    format,
  };
}

export const composeInlineHeading = (heading: StructuredHeading) => inlineHeading(heading.label, heading.title, heading.separator);

/** Whether a part title only repeats the label ("Part Two"). */
export const isBarePartTitle = (title: string) => /^part\s+\S+$/i.test(title.trim());

// ---- Scene headers -----------------------------------------------------------------------

export type HeaderField = "title" | "location" | "date" | "timeline";
export interface HeaderLine {
  field: HeaderField;
  value: string;
}

/** A value written all in capitals or all in small letters, in title case; others unchanged. */
export function titleCaseIfUniform(value: string): string {
  const letters = value.replace(/[^\p{L}]/gu, "");
  if (!letters || (letters !== letters.toUpperCase() && letters !== letters.toLowerCase())) return value;
  return value.toLowerCase().replace(/(^|[\s\-(])(\p{L})/gu, (_m, before: string, letter: string) => before + letter.toUpperCase());
}

interface SceneLike {
  title: string;
  locationId: string | null;
  timelineDate: string | null;
  timelineLabel: string | null;
}

export function sceneHeaderLines(
  scene: SceneLike,
  context: { locationId: string | null; timelineDate: string | null; timelineLabel: string | null },
  order: readonly HeaderField[],
  visibility: Partial<Record<HeaderField, boolean>>,
  locationName: (id: string) => string | null,
): HeaderLine[] {
  const values: Record<HeaderField, string | null> = {
    title: scene.title || null,
    location: (() => {
      const id = scene.locationId ?? context.locationId;
      return id ? locationName(id) : null;
    })(),
    date: scene.timelineDate ?? context.timelineDate,
    timeline: scene.timelineLabel ?? context.timelineLabel,
  };
  return order
    .filter((field) => visibility[field] !== false)
    .map((field) => ({ field, value: values[field] ? titleCaseIfUniform(values[field]!) : "" }))
    .filter((line) => line.value !== "");
}

/** The current lines without those that repeat the previous scene's line of the same field; titles stay. */
export function deduplicateLines(current: HeaderLine[], previous: HeaderLine[] | null): HeaderLine[] {
  if (!previous) return current;
  return current.filter((line) => line.field === "title" || !previous.some((p) => p.field === line.field && p.value === line.value));
}
