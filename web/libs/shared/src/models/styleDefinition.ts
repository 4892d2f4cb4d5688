// The vocabulary of book design: style targets, their property groups and the rule by which
// one property of one target is resolved for print, ebook or the editor.

export const STYLE_TARGETS = [
  "half_title_page",
  "title_page",
  "copyright_page",
  "dedication",
  "epigraph",
  "foreword",
  "preface",
  "introduction",
  "table_of_contents",
  "fm_acknowledgments",
  "fm_also_by",
  "prelude",
  "prologue",
  "part_title",
  "chapter_title",
  "chapter_subtitle",
  "scene_break",
  "scene_header",
  "scene_header_title",
  "scene_header_location",
  "scene_header_date",
  "scene_header_timeline",
  "paragraph",
  "first_paragraph",
  "blockquote",
  "h2",
  "interlude",
  "epilogue",
  "conclusion",
  "postlude",
  "coda",
  "appendix",
  "endnotes",
  "glossary",
  "bibliography",
  "index",
  "about_author",
  "bm_acknowledgments",
  "bm_also_by",
  "running_header",
  "running_footer",
] as const;

export type StyleTarget = (typeof STYLE_TARGETS)[number];

export const isStyleTarget = (value: unknown): value is StyleTarget =>
  typeof value === "string" && (STYLE_TARGETS as readonly string[]).includes(value);

export const STYLE_TARGET_LABELS: Record<StyleTarget, string> = {
  half_title_page: "Half Title Page",
  title_page: "Title Page",
  copyright_page: "Copyright Page",
  dedication: "Dedication",
  epigraph: "Epigraph",
  foreword: "Foreword",
  preface: "Preface",
  introduction: "Introduction",
  table_of_contents: "Table of Contents",
  fm_acknowledgments: "Acknowledgments",
  fm_also_by: "Also By",
  prelude: "Prelude",
  prologue: "Prologue",
  part_title: "Part Title",
  chapter_title: "Chapter Title",
  chapter_subtitle: "Chapter Subtitle",
  scene_break: "Scene Break",
  scene_header: "Scene Header",
  scene_header_title: "Scene Title",
  scene_header_location: "Scene Location",
  scene_header_date: "Scene Date",
  scene_header_timeline: "Scene Timeline",
  paragraph: "Paragraph",
  first_paragraph: "First Paragraph",
  blockquote: "Blockquote",
  h2: "Heading 2",
  interlude: "Interlude",
  epilogue: "Epilogue",
  conclusion: "Conclusion",
  postlude: "Postlude",
  coda: "Coda",
  appendix: "Appendix",
  endnotes: "Endnotes",
  glossary: "Glossary",
  bibliography: "Bibliography",
  index: "Index",
  about_author: "About the Author",
  bm_acknowledgments: "Acknowledgments",
  bm_also_by: "Also By",
  running_header: "Running Header",
  running_footer: "Running Footer",
};

export const STYLE_TARGET_DESCRIPTIONS: Record<StyleTarget, string> = {
  half_title_page: "A simplified title page showing only the book title, typically the first printed page.",
  title_page: "The main title page displaying book title, author, and publisher.",
  copyright_page: "Legal information including copyright notice, ISBN, and publishing details.",
  dedication: "A short inscription honoring a person or group.",
  epigraph: "A quotation or saying set at the beginning of the book.",
  foreword: "An introductory section written by someone other than the author.",
  preface: "The author's own introduction explaining purpose and scope.",
  introduction: "Introductory content that sets up the subject matter.",
  table_of_contents: "A listing of chapters and sections with page references.",
  fm_acknowledgments: "Recognition of those who contributed to the book, placed in front matter.",
  fm_also_by: "A list of other works by the author, placed in front matter.",
  prelude: "An introductory passage that sets mood or theme before the main narrative begins.",
  prologue: "An opening section that establishes backstory or context before the main narrative.",
  part_title: "A divisional heading that groups multiple chapters into a named part.",
  chapter_title:
    "The main heading for each chapter in body matter. Supports inline or stacked layout, numbering formats, and an optional separate title page.",
  chapter_subtitle: "A secondary heading below the chapter title.",
  scene_break: "A visual separator between scenes within a chapter.",
  scene_header:
    "Location, date, and timeline metadata displayed at the start of a scene. Optionally includes scene numbering for multi-scene chapters.",
  scene_header_title: "The scene title line within a scene header.",
  scene_header_location: "The location line within a scene header.",
  scene_header_date: "The date line within a scene header.",
  scene_header_timeline: "The timeline label line within a scene header.",
  paragraph: "Standard body text paragraphs throughout the manuscript.",
  first_paragraph: "The opening paragraph after a heading or scene break.",
  blockquote: "Quoted or emphasized passages set apart from body text.",
  h2: "A secondary heading within chapter content.",
  interlude: "A standalone passage or vignette placed between chapters.",
  epilogue: "A closing section that wraps up the narrative after the final chapter.",
  conclusion: "A concluding section that summarizes or provides final thoughts.",
  postlude: "A brief closing passage that follows the main narrative resolution.",
  coda: "A final, self-contained passage that provides the last word on the story.",
  appendix: "Supplementary material referenced in the main text.",
  endnotes: "Notes and citations collected at the end of the book.",
  glossary: "A list of terms and their definitions.",
  bibliography: "A list of sources and references cited in the book.",
  index: "An alphabetical listing of topics with page references.",
  about_author: "A brief biography of the author.",
  bm_acknowledgments: "Recognition of those who contributed to the book, placed in back matter.",
  bm_also_by: "A list of other works by the author, placed in back matter.",
  running_header: "Text displayed at the top of each page (e.g., book title on left, chapter title on right).",
  running_footer: "Text displayed at the bottom of each page (e.g., page numbers).",
};

const FRONT_MATTER_TARGETS = STYLE_TARGETS.slice(0, 11) as StyleTarget[];
const BACK_MATTER_TARGETS = STYLE_TARGETS.slice(31, 39) as StyleTarget[];

export interface StyleTargetGroup {
  id: "front_matter" | "body_matter" | "back_matter" | "page_layout";
  label: string;
  targets: StyleTarget[];
}

export const STYLE_TARGET_GROUPS: StyleTargetGroup[] = [
  { id: "front_matter", label: "Front Matter", targets: FRONT_MATTER_TARGETS },
  {
    id: "body_matter",
    label: "Body Matter",
    targets: [
      "prelude",
      "prologue",
      "part_title",
      "chapter_title",
      "chapter_subtitle",
      "paragraph",
      "scene_break",
      "scene_header",
      "blockquote",
      "h2",
      "interlude",
      "epilogue",
      "conclusion",
      "postlude",
      "coda",
    ],
  },
  { id: "back_matter", label: "Back Matter", targets: BACK_MATTER_TARGETS },
  { id: "page_layout", label: "Page Layout", targets: ["running_header", "running_footer"] },
];

// ---- Property groups -------------------------------------------------------------------

/** A stored style value: lengths as text with a unit, sizes and counts as numbers, switches as booleans; null inherits. */
export type StyleValue = string | number | boolean | null;

export const STYLE_GROUP_FIELDS = {
  typography: ["fontFamily", "fontSize", "fontWeight", "fontStyle", "letterSpacing", "lineHeight", "textTransform"],
  spacing: ["marginTop", "marginBottom", "paddingTop", "paddingBottom", "firstLineIndent", "paragraphSpacing"],
  alignment: ["textAlign", "verticalAlign"],
  ornamentation: [
    "ornamentAbove",
    "ornamentBelow",
    "ornamentLeft",
    "ornamentRight",
    "ornament",
    "ornamentSize",
    "ornamentSizeAbove",
    "ornamentSizeBelow",
    "ornamentSizeLeft",
    "ornamentSizeRight",
    "ornamentSpacingAbove",
    "ornamentSpacingBelow",
    "ornamentSpacingLeft",
    "ornamentSpacingRight",
    "ornamentHorizontalAlignment",
    "ornamentVerticalAlignment",
    "ornamentAboveFlipH",
    "ornamentAboveFlipV",
    "ornamentBelowFlipH",
    "ornamentBelowFlipV",
    "ornamentLeftFlipH",
    "ornamentLeftFlipV",
    "ornamentRightFlipH",
    "ornamentRightFlipV",
    "ornamentFlipH",
    "ornamentFlipV",
    "cornerOrnament",
    "cornerOrnamentSize",
  ],
  openingScene: [
    "dropCapEnabled",
    "dropCapLines",
    "dropCapFont",
    "dropCapSpacing",
    "raisedInitialEnabled",
    "raisedInitialScale",
    "raisedInitialSpacing",
    "textTransformType",
    "textTransformScope",
    "textTransformWordCount",
    "indentSuppression",
    "openingLineTracking",
  ],
  chapterHeading: [
    "numberingStyle",
    "showLabel",
    "showNumber",
    "showTitle",
    "separator",
    "layout",
    "numberPrefix",
    "numberSuffix",
    "stackedGap",
    "stackedTitleScale",
    "titlePage",
  ],
  titlePageElements: [
    "subtitleFontSize",
    "subtitleMarginTop",
    "bylineFontSize",
    "bylineFontStyle",
    "bylineMarginTop",
    "authorFontSize",
    "authorFontWeight",
    "authorMarginTop",
  ],
  blockquoteAttribution: ["attributionFontSize", "attributionFontStyle", "attributionTextAlign", "attributionMarginTop"],
  sectionBody: ["fontSize", "fontWeight", "fontStyle", "textAlign", "lineHeight", "marginTop"],
  runningContent: ["leftPage", "rightPage", "suppressFirstPage"],
  printTypography: ["widows", "orphans", "hyphenation"],
} as const;

export type StyleGroupName = keyof typeof STYLE_GROUP_FIELDS;

/** The eleven groups in the order of a resolved style. */
export const STYLE_GROUP_NAMES = Object.keys(STYLE_GROUP_FIELDS) as StyleGroupName[];

export type StyleGroupField<G extends StyleGroupName> = (typeof STYLE_GROUP_FIELDS)[G][number];
export type StyleGroup<G extends StyleGroupName> = { [F in StyleGroupField<G>]: StyleValue };

export type TypographyGroup = StyleGroup<"typography">;
export type SpacingGroup = StyleGroup<"spacing">;
export type AlignmentGroup = StyleGroup<"alignment">;
export type OrnamentationGroup = StyleGroup<"ornamentation">;
export type OpeningSceneGroup = StyleGroup<"openingScene">;
export type ChapterHeadingGroup = StyleGroup<"chapterHeading">;
export type TitlePageElementsGroup = StyleGroup<"titlePageElements">;
export type BlockquoteAttributionGroup = StyleGroup<"blockquoteAttribution">;
export type SectionBodyGroup = StyleGroup<"sectionBody">;
export type RunningContentGroup = StyleGroup<"runningContent">;
export type PrintTypographyGroup = StyleGroup<"printTypography">;

/** A record of every field of a group set to null, in the group's field order. */
export function groupDefaults<G extends StyleGroupName>(group: G): StyleGroup<G> {
  return Object.fromEntries(STYLE_GROUP_FIELDS[group].map((field) => [field, null])) as StyleGroup<G>;
}

export const TYPOGRAPHY_DEFAULTS: Readonly<TypographyGroup> = Object.freeze(groupDefaults("typography"));
export const SPACING_DEFAULTS: Readonly<SpacingGroup> = Object.freeze(groupDefaults("spacing"));
export const ALIGNMENT_DEFAULTS: Readonly<AlignmentGroup> = Object.freeze(groupDefaults("alignment"));
export const ORNAMENTATION_DEFAULTS: Readonly<OrnamentationGroup> = Object.freeze(groupDefaults("ornamentation"));
export const OPENING_SCENE_DEFAULTS: Readonly<OpeningSceneGroup> = Object.freeze(groupDefaults("openingScene"));
export const HEADING_FORMAT_DEFAULTS: Readonly<ChapterHeadingGroup> = Object.freeze(groupDefaults("chapterHeading"));
export const TITLE_PAGE_ELEMENTS_DEFAULTS: Readonly<TitlePageElementsGroup> = Object.freeze(groupDefaults("titlePageElements"));
export const BLOCKQUOTE_ATTRIBUTION_DEFAULTS: Readonly<BlockquoteAttributionGroup> = Object.freeze(
  groupDefaults("blockquoteAttribution"),
);
export const SECTION_BODY_DEFAULTS: Readonly<SectionBodyGroup> = Object.freeze(groupDefaults("sectionBody"));
export const RUNNING_CONTENT_DEFAULTS: Readonly<RunningContentGroup> = Object.freeze(groupDefaults("runningContent"));
export const PRINT_TYPOGRAPHY_DEFAULTS: Readonly<PrintTypographyGroup> = Object.freeze(groupDefaults("printTypography"));

export const RUNNING_CONTENT_TOKENS: { token: string; label: string }[] = [
  { token: "%title%", label: "Book Title" },
  { token: "%author%", label: "Author" },
  { token: "%chapter_title%", label: "Chapter Title" },
  { token: "%chapter_number%", label: "Chapter Number" },
  { token: "%part_title%", label: "Part Title" },
  { token: "%page_number%", label: "Page Number" },
];

/** Sparse values of some groups: group name → field name → value. */
export type StyleGroupValues = { [G in StyleGroupName]?: { [F in StyleGroupField<G>]?: StyleValue } };

export type StyleDefinitionGroups = { [G in StyleGroupName]: StyleGroup<G> };

export interface StyleDefinition extends StyleDefinitionGroups {
  id: string;
  target: string;
  name: string;
  printOverrides: StyleGroupValues | null;
  ebookOverrides: StyleGroupValues | null;
}

/** The resolved style of one target: the eleven groups, every field resolved or null. */
export type ResolvedStyle = StyleDefinitionGroups;

export type ExportTarget = "print" | "ebook" | null;

// ---- Capability sets --------------------------------------------------------------------

export const TARGETS_WITH_ORNAMENTATION: ReadonlySet<StyleTarget> = new Set(["part_title", "chapter_title", "scene_break"]);
export const TARGETS_WITH_CORNER_ORNAMENTS: ReadonlySet<StyleTarget> = new Set([...FRONT_MATTER_TARGETS, ...BACK_MATTER_TARGETS]);
export const TARGETS_WITH_RUNNING_CONTENT: ReadonlySet<StyleTarget> = new Set(["running_header", "running_footer"]);
export const TARGETS_WITH_OPENING_SCENE: ReadonlySet<StyleTarget> = new Set(["first_paragraph"]);
export const TARGETS_WITH_HEADING_FORMAT: ReadonlySet<StyleTarget> = new Set(["chapter_title", "part_title"]);
export const TARGETS_WITH_BLOCKQUOTE_ATTRIBUTION: ReadonlySet<StyleTarget> = new Set(["blockquote"]);
export const TARGETS_WITH_TITLE_PAGE_ELEMENTS: ReadonlySet<StyleTarget> = new Set(["title_page"]);
export const TARGETS_WITH_SECTION_BODY: ReadonlySet<StyleTarget> = new Set([
  "title_page",
  "foreword",
  "preface",
  "introduction",
  "table_of_contents",
  "fm_acknowledgments",
  "fm_also_by",
  "appendix",
  "endnotes",
  "glossary",
  "bibliography",
  "index",
  "about_author",
  "bm_acknowledgments",
  "bm_also_by",
]);

// ---- Section types ---------------------------------------------------------------------

export const SECTION_TYPE_TO_STYLE_TARGET: Record<string, StyleTarget> = {
  "title-page": "title_page",
  copyright: "copyright_page",
  dedication: "dedication",
  epigraph: "epigraph",
  preface: "preface",
  foreword: "foreword",
  acknowledgments: "fm_acknowledgments",
  "table-of-contents": "table_of_contents",
  afterword: "epilogue",
  "about-author": "about_author",
  "authors-note": "endnotes",
  notes: "endnotes",
  bibliography: "bibliography",
  appendices: "appendix",
};

export function getStyleTargetForSection(sectionType: string, category?: string | null): StyleTarget | null {
  if (sectionType === "acknowledgments") return category === "back" ? "bm_acknowledgments" : "fm_acknowledgments";
  return Object.prototype.hasOwnProperty.call(SECTION_TYPE_TO_STYLE_TARGET, sectionType)
    ? SECTION_TYPE_TO_STYLE_TARGET[sectionType]!
    : null;
}

// ---- Definitions ------------------------------------------------------------------------

const ID_ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_-";

/** A short random id (URL- and file-name-safe). */
export function newStyleId(length = 10): string {
  const bytes = new Uint8Array(length);
  globalThis.crypto.getRandomValues(bytes);
  let id = "";
  for (const byte of bytes) id += ID_ALPHABET[byte & 63];
  return id;
}

export type StyleDefinitionInit = StyleGroupValues & {
  printOverrides?: StyleGroupValues | null;
  ebookOverrides?: StyleGroupValues | null;
};

export function createStyleDefinition(target: string, name?: string | null, overrides?: StyleDefinitionInit | null): StyleDefinition {
  const groups = Object.fromEntries(
    STYLE_GROUP_NAMES.map((group) => [group, { ...groupDefaults(group), ...(overrides?.[group] ?? {}) }]),
  ) as unknown as StyleDefinitionGroups;
  return {
    id: newStyleId(),
    target,
    name: name || (isStyleTarget(target) ? STYLE_TARGET_LABELS[target] : "") || target,
    ...groups,
    printOverrides: overrides?.printOverrides ?? null,
    ebookOverrides: overrides?.ebookOverrides ?? null,
  };
}

// ---- Resolution -------------------------------------------------------------------------

type LooseGroups = Partial<Record<string, Record<string, unknown> | null | undefined>> | null | undefined;

const isSet = (value: unknown) => value !== null && value !== undefined;

function lookup(groups: LooseGroups, group: string, property: string): unknown {
  const record = groups?.[group];
  return record && typeof record === "object" ? record[property] : undefined;
}

/**
 * One property of one target: the user's conditional value, the template's conditional value
 * (for "print" or "ebook"), the user's plain value, the template's plain value, else null.
 */
export function resolveStyleValue(
  userOverride: StyleGroupValues | null | undefined,
  templateDefinition: StyleDefinition | null | undefined,
  group: string,
  property: string,
  exportTarget: ExportTarget = null,
): StyleValue {
  const user = userOverride as LooseGroups;
  const definition = templateDefinition as unknown as LooseGroups;
  if (exportTarget === "print" || exportTarget === "ebook") {
    const key = exportTarget === "print" ? "printOverrides" : "ebookOverrides";
    const userConditional = lookup(user?.[key] as LooseGroups, group, property);
    const conditional = isSet(userConditional)
      ? userConditional
      : lookup(templateDefinition?.[key] as LooseGroups, group, property);
    if (isSet(conditional)) return conditional as StyleValue;
  }
  const plain = lookup(user, group, property);
  if (isSet(plain)) return plain as StyleValue;
  const template = lookup(definition, group, property);
  if (isSet(template)) return template as StyleValue;
  return null;
}

export type OrnamentPosition = "Above" | "Below" | "Left" | "Right";

export function resolvePositionSize(
  group: Partial<OrnamentationGroup> | null | undefined,
  position: OrnamentPosition,
): StyleValue {
  if (!group) return null;
  const own = group[`ornamentSize${position}`];
  if (isSet(own)) return own!;
  return isSet(group.ornamentSize) ? group.ornamentSize! : null;
}
