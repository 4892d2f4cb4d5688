// The book as the export dialog hands it to the PDF, EPUB and DOCX writers.
import type { OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";
import type { ExportTarget, ResolvedStyle } from "@proselane/shared/models/styleDefinition.js";
import type { ChapterData, OrnamentData } from "../../platform/commands";
import type { PartRecord, SectionRecord } from "../project/manuscript";

export type { ChapterData, OrnamentData };

export type ExportPart = PartRecord & {
  title: string;
  headingLabel: string;
  headingTitle: string;
  headingLayout: string;
  headingSeparator: string;
};

export type ExportSection = SectionRecord & { label: string };

/** What the export dialog derives from the manuscript, before the author's selection. */
export interface ExportContent {
  chapters: ChapterData[];
  parts: ExportPart[];
  frontMatter: ExportSection[];
  backMatter: ExportSection[];
}

/** The book design an export is written with. */
export interface BookDesign {
  /** The resolved style of a target for an export context (null: the editor's). */
  resolve(target: string, context: ExportTarget): ResolvedStyle;
  /** Whether the author chose the target's font family (else its fallback chain is written). */
  userFontOverride(target: string): boolean;
  /** The project's own ornaments. */
  customOrnaments: readonly OrnamentDefinition[];
}

/** Loose forms of the parts and sections, so that writers also take hand-made requests (tests, fixtures). */
export type ExportPartInput = Partial<ExportPart> & { id: string; title: string };
export type ExportSectionInput = Partial<ExportSection> & { type: string; label?: string; content?: string | null };

export interface ExportRequest {
  title: string;
  subtitle?: string | null;
  author?: string | null;
  trimSize?: string | null;
  facingPages?: boolean | null;
  chapters: ChapterData[];
  parts: ExportPartInput[];
  frontMatter?: ExportSectionInput[];
  backMatter?: ExportSectionInput[];
  design: BookDesign;
  /** The approved cover goes into an EPUB (it is approved and saved for the EPUB). */
  epubCover?: boolean;
  onProgress?: (current: number, total: number, label: string) => void;
}

export type OrnamentLibrary = Record<string, OrnamentData>;

/** A written book file and what the author should know about it. */
export interface ExportOutcome {
  path: string;
  /** Sentences for the author: fonts that stood in, values replaced by defaults, pictures left out. */
  warnings: string[];
}
