// The book as the export dialog hands it to the PDF, EPUB and DOCX writers.
import type { ChapterRecord, PartRecord, SectionRecord } from "../project/manuscript";

export type ExportChapter = ChapterRecord & {
  title: string;
  headingLabel: string;
  headingTitle: string;
  headingLayout: string;
  headingSeparator: string;
  headingTitlePage: string;
  subtitle: string;
  content: string;
};

export type ExportPart = PartRecord & {
  title: string;
  headingLabel: string;
  headingTitle: string;
  headingLayout: string;
  headingSeparator: string;
};

export type ExportSection = SectionRecord & { label: string };

/** What the export dialog derives from the stores, before the author's selection. */
export interface ExportContent {
  chapters: ExportChapter[];
  parts: ExportPart[];
  frontMatter: ExportSection[];
  backMatter: ExportSection[];
}

/** Loose forms of the entries, so that writers also take hand-made requests (tests, fixtures). */
export type ExportChapterInput = Partial<ExportChapter> & { id: string; title: string; content?: string | null };
export type ExportPartInput = Partial<ExportPart> & { id: string; title: string };
export type ExportSectionInput = Partial<ExportSection> & { type: string; label?: string; content?: string | null };

export interface ExportRequest {
  title: string;
  subtitle?: string | null;
  author?: string | null;
  trimSize?: string | null;
  facingPages?: boolean | null;
  chapters: ExportChapterInput[];
  parts: ExportPartInput[];
  frontMatter?: ExportSectionInput[];
  backMatter?: ExportSectionInput[];
  onProgress?: (current: number, total: number, label: string) => void;
}

/** One ornament of the book's ornament library, as the PDF generator and the DOCX writer read it. */
export interface OrnamentData {
  type: string;
  value: string;
  previewText: string;
  defaultSize: number;
  defaultSpacingAbove: string | number | null;
  defaultSpacingBelow: string | number | null;
  imageData?: string;
  imageExt?: string;
  imageWidth?: number;
  imageHeight?: number;
}

export type OrnamentLibrary = Record<string, OrnamentData>;
