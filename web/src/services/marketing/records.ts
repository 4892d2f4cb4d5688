// The marketing records of a project: blurbs and their analysis, the cover brief and concepts,
// and the settings of the front cover, back cover and spine. The editor store holds them and
// the project store saves them in project.json under settings.ai; files are read as they come.

export interface Blurbs {
  backCover: string;
  retailerDescription: string;
  tagline: string;
  generatedAt: string;
}

export interface BlurbFeedback {
  /** 1 to 10. */
  score: number;
  strengths: string[];
  suggestions: string[];
}

export interface BlurbAnalysis {
  backCover: BlurbFeedback | null;
  retailerDescription: BlurbFeedback | null;
  tagline: BlurbFeedback | null;
  analyzedAt: string;
  /** The texts that were analysed; feedback is stale once they differ from the current ones. */
  analyzedBlurbs: { backCover: string; retailerDescription: string; tagline: string };
}

export interface CoverBrief {
  mood: string;
  colorPalette: { hex: string; role: string }[];
  imagery: string;
  composition: string;
  genreConventions: string;
  typographyDirection: string;
  avoidElements: string;
  generatedAt: string;
}

export interface CoverConcept {
  id: string;
  /** Relative to the project folder: "assets/covers/concept-<ms>-<index>.png". */
  path: string;
  revisedPrompt: string;
  createdAt: string;
}

/** The concepts of the current brief, oldest first; `generatedAt` is the latest run's. */
export interface CoverConceptList {
  concepts: CoverConcept[];
  generatedAt: string | null;
}

/** Per-word overrides of a stacked text element. */
export interface WordStyle {
  FontSize?: number;
  Bold?: boolean;
  Italic?: boolean;
  Uppercase?: boolean;
  LetterSpacing?: number;
}

/** The settings of one text element on a cover, keyed by suffix after the element's prefix. */
export interface TextElementStyle {
  FontFamily: string;
  FontSize: number;
  Color: string;
  Y: number;
  Shadow: boolean;
  Uppercase: boolean;
  Bold: boolean;
  Italic: boolean;
  Outline: boolean;
  OutlineColor: string;
  OutlineWidth: number;
  Glow: boolean;
  GlowColor: string;
  LetterSpacing: number;
  Emboss: boolean;
  Etched: boolean;
  GradientFill: boolean;
  GradientColors: [string, string];
  Metallic: boolean;
  MetallicPreset: "gold" | "silver" | "copper" | "chrome";
  Extrude: boolean;
  ExtrudeDepth: number;
  ExtrudeColor: string;
  LongShadow: boolean;
  LongShadowColor: string;
  Neon: boolean;
  NeonColor: string;
  Opacity: number;
  Stacked: boolean;
  StackedGap: number;
  WordStyles: (WordStyle | null)[];
}

/** A text element's settings under its prefix ("titleFontSize", "authorWordStyles"); absent keys take the defaults. */
export type TextElementSettings<Prefix extends string> = {
  [Key in keyof TextElementStyle as `${Prefix}${Key}`]?: TextElementStyle[Key];
};

export type CoverOverlaySettings = TextElementSettings<"title"> &
  TextElementSettings<"subtitle"> &
  TextElementSettings<"author"> & {
    bgOverlay?: boolean;
    bgOverlayColor?: string;
    bgOverlayOpacity?: number;
    bgGradientOverlay?: boolean;
    bgGradientTop?: string;
    bgGradientTopOpacity?: number;
    bgGradientBottom?: string;
    bgGradientBottomOpacity?: number;
    customCoverImage?: string | null;
  };

export type BackCoverOverlaySettings = TextElementSettings<"title"> &
  TextElementSettings<"blurb"> &
  TextElementSettings<"author"> & {
    showTitle?: boolean;
    showBlurb?: boolean;
    showAuthor?: boolean;
    /** The description the author typed in the back-cover editor; absent: the stored back-cover blurb. */
    descriptionText?: string;
  };

export interface CoverBackground<Source extends string> {
  type: "solid" | "gradient";
  /** The solid colour, or the gradient's top and bottom colours. */
  colors: string[];
  bgImage: {
    enabled: boolean;
    source: Source;
    customPath: string | null;
    overlayColor: string;
    overlayOpacity: number;
  };
}

export type BackCoverBackground = CoverBackground<"front-cover" | "custom">;

export type SpineBackground = CoverBackground<"front-cover-crop" | "custom"> & {
  bgImage: { cropX: number; cropY: number; cropZoom: number };
};

export interface BackCoverImage {
  path: string;
  x: number;
  y: number;
  size: number;
  circle: boolean;
}

type Rotation = "top-to-bottom" | "bottom-to-top";

export type SpineOverlaySettings = TextElementSettings<"title"> &
  TextElementSettings<"author"> & {
    titleRotation?: Rotation;
    authorRotation?: Rotation;
    showPublisher?: boolean;
    publisherText?: string;
    publisherFontFamily?: string;
    publisherFontSize?: number;
    publisherColor?: string;
    publisherBold?: boolean;
    publisherItalic?: boolean;
    publisherRotation?: Rotation;
  };

export interface SpineDimensions {
  /** Null: the estimate from the word count. */
  pageCount: number | null;
  /** Null: the width computed from the pages. */
  width: number | null;
}

/** The marketing records of the open project, each null until set. */
export interface MarketingRecords {
  blurbs: Blurbs | null;
  blurbAnalysis: BlurbAnalysis | null;
  coverBrief: CoverBrief | null;
  coverConcepts: CoverConceptList | null;
  approvedCoverId: string | null;
  coverOverlaySettings: CoverOverlaySettings | null;
  backCoverOverlaySettings: BackCoverOverlaySettings | null;
  backCoverBackground: BackCoverBackground | null;
  backCoverImage: BackCoverImage | null;
  spineOverlaySettings: SpineOverlaySettings | null;
  spineBackground: SpineBackground | null;
  spineDimensions: SpineDimensions | null;
  /** The cover studio's "Use as EPUB cover" switch; saved only when true. */
  epubCoverSaved: boolean;
}

/** The marketing records saved under settings.ai, by their field names. */
export const MARKETING_FIELDS = [
  "blurbs",
  "blurbAnalysis",
  "coverBrief",
  "coverConcepts",
  "approvedCoverId",
  "coverOverlaySettings",
  "backCoverOverlaySettings",
  "backCoverBackground",
  "backCoverImage",
  "spineOverlaySettings",
  "spineBackground",
  "spineDimensions",
] as const satisfies readonly (keyof MarketingRecords)[];
export type MarketingField = (typeof MARKETING_FIELDS)[number];

/** Whether the project has a front cover an EPUB may show: an approved concept or the author's own picture. */
export const hasFrontCover = (records: Pick<MarketingRecords, "approvedCoverId" | "coverOverlaySettings">): boolean =>
  Boolean(records.approvedCoverId) || Boolean(records.coverOverlaySettings?.customCoverImage);
