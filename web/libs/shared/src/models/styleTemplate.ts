// Style templates: named sets of one style definition per target, handled by pure functions.
import {
  STYLE_GROUP_NAMES,
  STYLE_TARGETS,
  STYLE_TARGET_LABELS,
  type StyleDefinition,
  type StyleDefinitionInit,
  type StyleGroupName,
  type StyleGroupValues,
  type StyleTarget,
  createStyleDefinition,
  groupDefaults,
  newStyleId,
} from "./styleDefinition.js";

export interface StyleTemplate {
  id: string;
  name: string;
  description: string;
  version: number;
  parentId: string | null;
  builtIn: boolean;
  definitions: StyleDefinition[];
  createdAt: string;
  modifiedAt: string;
  /** The file the template was read from or last written to; never written into the file. */
  _filename?: string;
}

export const BUILTIN_TEMPLATE_ID = "builtin-classic";

const now = () => new Date().toISOString();

export interface CreateStyleTemplateOptions {
  id?: string;
  parentId?: string | null;
  builtIn?: boolean;
  definitions?: StyleDefinition[];
}

export function createStyleTemplate(name: string, description = "", options: CreateStyleTemplateOptions = {}): StyleTemplate {
  const time = now();
  return {
    id: options.id ?? newStyleId(),
    name,
    description,
    version: 1,
    parentId: options.parentId ?? null,
    builtIn: options.builtIn ?? false,
    definitions: options.definitions ?? STYLE_TARGETS.map((target) => createStyleDefinition(target)),
    createdAt: time,
    modifiedAt: time,
  };
}

const copyValues = (values: StyleGroupValues | null | undefined): StyleGroupValues | null =>
  values ? (JSON.parse(JSON.stringify(values)) as StyleGroupValues) : null;

/** A group copied, or the group's empty record when a stored definition lacks it. */
function copyGroup(definition: StyleDefinition, group: StyleGroupName) {
  const value = (definition as unknown as Record<string, unknown>)[group];
  return value && typeof value === "object" ? { ...(value as object) } : groupDefaults(group);
}

export function cloneStyleTemplate(template: StyleTemplate, newName: string): StyleTemplate {
  const time = now();
  const definitions = template.definitions.map((definition) => {
    const groups = Object.fromEntries(STYLE_GROUP_NAMES.map((group) => [group, copyGroup(definition, group)]));
    return {
      ...definition,
      ...groups,
      id: newStyleId(),
      printOverrides: copyValues(definition.printOverrides),
      ebookOverrides: copyValues(definition.ebookOverrides),
    } as StyleDefinition;
  });
  return {
    id: newStyleId(),
    name: newName || `${template.name} (Copy)`,
    description: template.description,
    version: 1,
    parentId: template.id,
    builtIn: false,
    definitions,
    createdAt: time,
    modifiedAt: time,
  };
}

export function getDefinitionByTarget(template: StyleTemplate | null | undefined, target: string): StyleDefinition | null {
  return template?.definitions.find((definition) => definition.target === target) ?? null;
}

/** Fields of a definition that `updateTemplateDefinition` accepts. */
export type StyleDefinitionUpdate = Partial<Omit<StyleDefinition, StyleGroupName | "id" | "target">> & StyleGroupValues;

// Groups whose update is merged field by field; the others are replaced whole.
const MERGED_GROUPS: readonly StyleGroupName[] = [
  "typography",
  "spacing",
  "alignment",
  "ornamentation",
  "openingScene",
  "chapterHeading",
  "titlePageElements",
  "runningContent",
  "printTypography",
];

export function updateTemplateDefinition(template: StyleTemplate, definitionId: string, updates: StyleDefinitionUpdate): StyleTemplate {
  const definitions = template.definitions.map((definition) => {
    if (definition.id !== definitionId) return definition;
    const next = { ...definition, ...updates } as Record<string, unknown>;
    for (const group of MERGED_GROUPS) {
      const update = (updates as Record<string, unknown>)[group];
      if (update && typeof update === "object") next[group] = { ...copyGroup(definition, group), ...update };
    }
    next.id = definition.id;
    next.target = definition.target;
    return next as unknown as StyleDefinition;
  });
  return { ...template, definitions, version: template.version + 1, modifiedAt: now() };
}

// ---- The built-in template --------------------------------------------------------------

const SECTION_TITLE: StyleDefinitionInit = {
  typography: { fontFamily: "serif", fontSize: "16pt", fontWeight: "bold", textTransform: "uppercase" },
  spacing: { marginTop: "144pt", marginBottom: "36pt" },
  alignment: { textAlign: "center" },
};

const CHAPTER_HEADING: StyleDefinitionInit = {
  typography: { fontFamily: "serif", fontSize: "18pt", fontWeight: "bold", textTransform: "uppercase", letterSpacing: "0.05em" },
  spacing: { marginTop: "144pt", marginBottom: "36pt" },
  alignment: { textAlign: "center" },
};

const SCENE_HEADER_LINE: StyleDefinitionInit = {
  typography: { fontFamily: "serif", fontSize: "11pt", fontStyle: "italic", lineHeight: "1.4" },
  spacing: { marginTop: "0pt" },
};

const CLASSIC_VALUES: Record<StyleTarget, StyleDefinitionInit> = {
  half_title_page: {
    typography: { fontFamily: "serif", fontSize: "22pt", fontWeight: "bold", letterSpacing: "0.05em" },
    spacing: { marginTop: "216pt", marginBottom: "36pt" },
    alignment: { textAlign: "center" },
  },
  title_page: {
    typography: { fontFamily: "serif", fontSize: "28pt", fontWeight: "bold", textTransform: "uppercase", letterSpacing: "0.1em" },
    spacing: { marginTop: "216pt", marginBottom: "36pt" },
    alignment: { textAlign: "center" },
    titlePageElements: {
      subtitleFontSize: "0.85em",
      subtitleMarginTop: "0.5em",
      bylineFontSize: "0.75em",
      bylineFontStyle: "italic",
      bylineMarginTop: "2em",
      authorFontSize: "1.25em",
      authorFontWeight: null,
      authorMarginTop: "0.25em",
    },
  },
  copyright_page: {
    typography: { fontFamily: "serif", fontSize: "9pt", lineHeight: "1.4" },
    spacing: { marginTop: "144pt" },
    alignment: { textAlign: "center" },
  },
  dedication: {
    typography: { fontFamily: "serif", fontSize: "14pt", fontStyle: "italic" },
    spacing: { marginTop: "216pt" },
    alignment: { textAlign: "center" },
  },
  epigraph: {
    typography: { fontFamily: "serif", fontSize: "11pt", fontStyle: "italic", lineHeight: "1.5" },
    spacing: { marginTop: "144pt" },
    alignment: { textAlign: "center" },
  },
  foreword: SECTION_TITLE,
  preface: SECTION_TITLE,
  introduction: SECTION_TITLE,
  table_of_contents: SECTION_TITLE,
  fm_acknowledgments: SECTION_TITLE,
  fm_also_by: SECTION_TITLE,
  prelude: CHAPTER_HEADING,
  prologue: CHAPTER_HEADING,
  part_title: {
    typography: { fontFamily: "serif", fontSize: "24pt", fontWeight: "bold", textTransform: "uppercase", letterSpacing: "0.1em" },
    spacing: { marginTop: "216pt", marginBottom: "36pt" },
    alignment: { textAlign: "center" },
    chapterHeading: {
      numberingStyle: "spelledOut",
      showLabel: true,
      showNumber: true,
      showTitle: true,
      layout: "stacked",
      titlePage: "off",
      separator: "",
      numberPrefix: "",
      numberSuffix: "",
    },
  },
  chapter_title: {
    ...CHAPTER_HEADING,
    chapterHeading: {
      numberingStyle: "arabic",
      showLabel: true,
      showNumber: true,
      showTitle: true,
      separator: ":",
      layout: "inline",
      titlePage: "off",
      numberPrefix: "",
      numberSuffix: "",
    },
  },
  chapter_subtitle: {
    typography: { fontFamily: "serif", fontSize: "14pt", fontStyle: "italic", lineHeight: "1.5" },
    spacing: { marginBottom: "36pt" },
    alignment: { textAlign: "center" },
  },
  scene_break: {
    spacing: { marginTop: "12pt", marginBottom: "12pt" },
    alignment: { textAlign: "center" },
    ornamentation: { ornament: "util-diamond" },
  },
  scene_header: {
    typography: { fontFamily: "serif", fontSize: "11pt", fontStyle: "italic", lineHeight: "1.4" },
    spacing: { marginTop: "18pt", marginBottom: "18pt" },
    alignment: { textAlign: "center" },
  },
  scene_header_title: {
    typography: { fontFamily: "serif", fontSize: "13pt", fontWeight: "500", lineHeight: "1.4" },
    spacing: { marginTop: "0pt" },
  },
  scene_header_location: SCENE_HEADER_LINE,
  scene_header_date: SCENE_HEADER_LINE,
  scene_header_timeline: SCENE_HEADER_LINE,
  paragraph: {
    typography: { fontFamily: "serif", fontSize: "11pt", lineHeight: "1.5" },
    spacing: { firstLineIndent: "18pt", paragraphSpacing: "0pt" },
    alignment: { textAlign: "justify" },
  },
  first_paragraph: {
    typography: { fontFamily: "serif", fontSize: "11pt", lineHeight: "1.5" },
    spacing: { firstLineIndent: "0pt", paragraphSpacing: "0pt" },
    alignment: { textAlign: "justify" },
    openingScene: {
      dropCapEnabled: true,
      dropCapLines: 3,
      dropCapFont: "Georgia, serif",
      dropCapSpacing: "0.1em",
      textTransformType: "smallCaps",
      textTransformScope: "firstPhrase",
      indentSuppression: true,
    },
  },
  blockquote: {
    typography: { fontFamily: "serif", fontSize: "10pt", fontStyle: "italic", lineHeight: "1.4" },
    spacing: { marginTop: "6pt", marginBottom: "6pt", paddingTop: "0pt", paddingBottom: "0pt", firstLineIndent: "0pt" },
    alignment: { textAlign: "left" },
  },
  h2: {
    typography: { fontFamily: "serif", fontSize: "16pt", fontWeight: "bold", lineHeight: "1.3" },
    spacing: { marginTop: "18pt", marginBottom: "6pt", firstLineIndent: "0pt" },
    alignment: { textAlign: "left" },
  },
  interlude: CHAPTER_HEADING,
  epilogue: CHAPTER_HEADING,
  conclusion: CHAPTER_HEADING,
  postlude: CHAPTER_HEADING,
  coda: CHAPTER_HEADING,
  appendix: SECTION_TITLE,
  endnotes: SECTION_TITLE,
  glossary: SECTION_TITLE,
  bibliography: SECTION_TITLE,
  index: SECTION_TITLE,
  about_author: SECTION_TITLE,
  bm_acknowledgments: SECTION_TITLE,
  bm_also_by: SECTION_TITLE,
  running_header: {
    typography: { fontFamily: "serif", fontSize: "9pt", fontStyle: "normal", textTransform: "uppercase", letterSpacing: "0.05em" },
    runningContent: { leftPage: "%title%", rightPage: "%chapter_title%", suppressFirstPage: true },
  },
  running_footer: {
    typography: { fontFamily: "serif", fontSize: "9pt" },
    runningContent: { leftPage: "%page_number%", rightPage: "%page_number%", suppressFirstPage: true },
  },
};

export const DEFAULT_TEMPLATE: StyleTemplate = createStyleTemplate(
  "Classic",
  "Traditional book typography with serif fonts and standard spacing.",
  {
    id: BUILTIN_TEMPLATE_ID,
    builtIn: true,
    definitions: STYLE_TARGETS.map((target) => createStyleDefinition(target, STYLE_TARGET_LABELS[target], CLASSIC_VALUES[target])),
  },
);
