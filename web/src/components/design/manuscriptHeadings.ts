// Chapter and part headings of the previews, from the same structured headings the exports use.
import type { StyleValue } from "@proselane/shared/models/styleDefinition.js";
import {
  type HeadingSettings,
  type StructuredHeading,
  getStructuredHeading,
  getStructuredPartHeading,
} from "../../services/import/labels/chapterLabels";
import type { StructuralLabels } from "../../services/import/labels/structuralLabels";

export interface PreviewHeading extends StructuredHeading {
  layout: "inline" | "stacked";
}

type Group = Record<string, StyleValue> | null | undefined;

const withLayout = (heading: StructuredHeading): PreviewHeading => ({ ...heading, layout: heading.layout === "stacked" ? "stacked" : "inline" });

export const previewChapterHeading = (chapter: { id?: string; title?: string | null; chapterType?: string | null }, index: number, labels: StructuralLabels, group: Group) =>
  withLayout(getStructuredHeading(chapter, index, labels, group as HeadingSettings | null | undefined));

export const previewPartHeading = (title: string | null | undefined, position: number, labels: StructuralLabels, group: Group) =>
  withLayout(getStructuredPartHeading({ title }, position, labels, group as HeadingSettings | null | undefined));

/** Whether a chapter heading asks for the text to start on a later page. */
export const opensTitlePage = (value: StyleValue | string | undefined) => value === "verso" || value === "recto" || value === true;

/** Whether a part title only repeats the label ("Part Two"). */
export const isBarePartTitle = (title: string) => /^part\s+\S+$/i.test(title.trim());
