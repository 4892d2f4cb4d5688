// The book design as CSS: the book stylesheet built from the resolved styles of every target
// (stored in EPUB packages, injected scoped into the design previews), inline styles for the
// previews, and the HTML of ornaments and corner ornaments.
import type { CSSProperties } from "react";
import {
  type ExportTarget,
  type ResolvedStyle,
  type StyleValue,
  TARGETS_WITH_SECTION_BODY,
} from "@proselane/shared/models/styleDefinition.js";
import {
  ATTRIBUTION_FONT_SIZE,
  ATTRIBUTION_FONT_STYLE,
  ATTRIBUTION_MARGIN_TOP_PT,
  ATTRIBUTION_TEXT_ALIGN,
  BODY_LINE_HEIGHT,
  DROP_CAP_LINES,
  DROP_CAP_SPACING,
  RAISED_INITIAL_SCALE,
  RAISED_INITIAL_SPACING,
  SCENE_BREAK_ORNAMENT_FONT_SIZE,
} from "@proselane/shared/models/styleExportDefaults.js";
import { PREVIEW_REDRAWN_FONTS, getFontFallbackChain, getPreviewFontFamily } from "@proselane/shared/models/styleFontCatalog.js";
// The ornament library registers its built-in ornaments with the lookup below when loaded.
import "@proselane/shared/models/ornamentLibrary.js";
import {
  type StyleOrnament,
  ornamentDisplayText,
  resolveStyleOrnament,
} from "@proselane/shared/models/styleOrnamentRef.js";
import type { BookDesign } from "./types";

export { applyOpeningSceneToHtml } from "@proselane/shared/models/styleOpeningScene.js";

type Selector = string | string[];

export const TARGET_SELECTORS: [string, Selector][] = [
  ["half_title_page", ".half-title-page h1"],
  ["title_page", ".title-page h1"],
  ["copyright_page", [".copyright p", ".copyright h6"]],
  ["dedication", [".dedication p", ".dedication h6"]],
  ["epigraph", ".epigraph blockquote"],
  ["foreword", ".foreword h1"],
  ["preface", ".preface h1"],
  ["introduction", ".introduction h1"],
  ["table_of_contents", ".table-of-contents h1"],
  ["fm_acknowledgments", ".front-matter.acknowledgments h1"],
  ["fm_also_by", ".front-matter.also-by h1"],
  ["prelude", ".prelude h1"],
  ["prologue", ".prologue h1"],
  ["part_title", ".part-title h1"],
  ["chapter_title", "h1"],
  ["chapter_subtitle", ".chapter-subtitle"],
  ["scene_break", "hr"],
  ["scene_header", ".scene-header"],
  ["scene_header_title", ".scene-header .scene-header-title"],
  ["scene_header_location", ".scene-header .scene-header-location"],
  ["scene_header_date", ".scene-header .scene-header-date"],
  ["scene_header_timeline", ".scene-header .scene-header-timeline"],
  ["paragraph", "p"],
  [
    "first_paragraph",
    [
      "h1 + p",
      "h2 + p",
      "h3 + p",
      "hr + p",
      "blockquote + p",
      ".scene-header + p",
      ".chapter-heading + p",
      ".chapter-subtitle + p",
      ".stacked-heading-title + p",
      ".stacked-part-title + p",
      "p:first-child",
    ],
  ],
  ["blockquote", "blockquote"],
  ["h2", "h2"],
  ["interlude", ".interlude h1"],
  ["epilogue", ".epilogue h1"],
  ["conclusion", ".conclusion h1"],
  ["postlude", ".postlude h1"],
  ["coda", ".coda h1"],
  ["appendix", ".appendices h1"],
  ["endnotes", ".notes h1, .authors-note h1"],
  ["glossary", ".glossary h1"],
  ["bibliography", ".bibliography h1"],
  ["index", ".index h1"],
  ["about_author", ".about-author h1"],
  ["bm_acknowledgments", ".back-matter.acknowledgments h1"],
  ["bm_also_by", ".back-matter.also-by h1"],
];

export const PARAGRAPH_INHERITORS: ReadonlySet<string> = new Set([
  "first_paragraph",
  "blockquote",
  "h2",
  "scene_header_title",
  "scene_header_location",
  "scene_header_date",
  "scene_header_timeline",
]);

export const SECTION_BODY_SELECTORS: Record<string, string> = {
  title_page: ".title-page p",
  foreword: ".foreword p",
  preface: ".preface p",
  introduction: ".introduction p",
  table_of_contents: ".table-of-contents p",
  fm_acknowledgments: ".front-matter.acknowledgments p",
  fm_also_by: ".front-matter.also-by p",
  appendix: ".appendices p",
  endnotes: ".notes p, .authors-note p",
  glossary: ".glossary p",
  bibliography: ".bibliography p",
  index: ".index p",
  about_author: ".about-author p",
  bm_acknowledgments: ".back-matter.acknowledgments p",
  bm_also_by: ".back-matter.also-by p",
};

export const SECTION_VERTICAL_TARGETS: [string, string][] = [
  ["part_title", ".part-title"],
  ["title_page", ".title-page"],
  ["half_title_page", ".half-title-page"],
  ["copyright_page", ".copyright"],
  ["dedication", ".dedication"],
  ["epigraph", ".epigraph"],
];

/** The class the rich-text editor gives its editable root. */
export const EDITOR_CONTENT_CLASS = "ProseMirror";
export const DEFAULT_PREVIEW_SCOPE = `.manuscript-preview .${EDITOR_CONTENT_CLASS}`;

// ---- Text form ---------------------------------------------------------------------------

type Declaration = [property: string, value: string];

/** A value counts as set unless it is null, empty, the number 0 or false. */
const isSet = (value: StyleValue | undefined): value is string | number | true =>
  value !== null && value !== undefined && value !== "" && value !== 0 && value !== false;

const text = (value: StyleValue | undefined) => String(value);

const declarationText = (declarations: Declaration[]) =>
  declarations.length ? declarations.map(([property, value]) => `  ${property}: ${value}`).join(";\n") + ";" : "";

const selectorText = (selector: Selector) => (Array.isArray(selector) ? selector.join(",\n") : selector);

function rule(selector: Selector, declarations: Declaration[]): string {
  return `${selectorText(selector)} {\n${declarationText(declarations)}\n}`;
}

const oneLine = (selector: string, declarations: string) => `${selector} { ${declarations} }`;

/** A number in fixed two-decimal form with ties going up, trailing zeros and a dangling point removed. */
export function twoDecimals(value: number): string {
  const rounded = Math.round(value * 100 * (1 + Number.EPSILON)) / 100;
  return String(Number(rounded.toFixed(2)));
}

/** The leading decimal number of a value's text, or null. */
export function leadingNumber(value: StyleValue | undefined): number | null {
  if (value === null || value === undefined || value === "") return null;
  const match = /^\s*(-?(?:\d+\.?\d*|\.\d+))/.exec(String(value));
  return match ? Number(match[1]) : null;
}

// ---- Declarations of one resolved style --------------------------------------------------

const TYPOGRAPHY_PROPERTIES: [string, string][] = [
  ["fontFamily", "font-family"],
  ["fontSize", "font-size"],
  ["fontWeight", "font-weight"],
  ["fontStyle", "font-style"],
  ["letterSpacing", "letter-spacing"],
  ["lineHeight", "line-height"],
  ["textTransform", "text-transform"],
];

const SPACING_PROPERTIES: [string, string][] = [
  ["marginTop", "margin-top"],
  ["marginBottom", "margin-bottom"],
  ["paddingTop", "padding-top"],
  ["paddingBottom", "padding-bottom"],
  ["firstLineIndent", "text-indent"],
];

const fontFamilyValue = (value: StyleValue | undefined) => getFontFallbackChain(text(value)) ?? text(value);
// On screen: the faces the book PDF sets the font in.
const previewFontFamily = (value: StyleValue | undefined) => getPreviewFontFamily(text(value)) ?? text(value);

function typographyDeclarations(resolved: ResolvedStyle, withFontFamily = true): Declaration[] {
  const out: Declaration[] = [];
  for (const [field, property] of TYPOGRAPHY_PROPERTIES) {
    if (field === "fontFamily" && !withFontFamily) continue;
    const value = (resolved.typography as Record<string, StyleValue> | undefined)?.[field];
    if (isSet(value)) out.push([property, field === "fontFamily" ? fontFamilyValue(value) : text(value)]);
  }
  return out;
}

function alignmentDeclarations(resolved: ResolvedStyle): Declaration[] {
  const value = resolved.alignment?.textAlign;
  return isSet(value) ? [["text-align", text(value)]] : [];
}

function styleDeclarations(resolved: ResolvedStyle | null | undefined, withFontFamily = true): Declaration[] {
  if (!resolved) return [];
  const out = typographyDeclarations(resolved, withFontFamily);
  const spacing = resolved.spacing as Record<string, StyleValue> | undefined;
  for (const [field, property] of SPACING_PROPERTIES) {
    const value = spacing?.[field];
    if (isSet(value)) out.push([property, text(value)]);
  }
  const paragraphSpacing = spacing?.paragraphSpacing;
  if (paragraphSpacing !== null && paragraphSpacing !== undefined && paragraphSpacing !== "") {
    out.push(["margin-bottom", text(paragraphSpacing)]);
  }
  out.push(...alignmentDeclarations(resolved));
  return out;
}

/** The CSS declarations of a resolved style, one per line; the empty text when nothing is set. */
export function resolvedToCSS(resolved: ResolvedStyle | null | undefined): string {
  return declarationText(styleDeclarations(resolved));
}

/** A target's selector (a full stop and the target name when it has none) and its declarations. */
export function generateTargetCSS(design: BookDesign, target: string, exportTarget: ExportTarget = null): { selector: Selector; css: string } {
  const entry = TARGET_SELECTORS.find(([name]) => name === target);
  return { selector: entry ? entry[1] : `.${target}`, css: resolvedToCSS(design.resolve(target, exportTarget)) };
}

export type InlineStyle = Partial<Record<keyof CSSProperties, string>>;

/** Inline style for the previews, under camel-case keys. */
export function resolvedToInlineStyle(resolved: ResolvedStyle | null | undefined): InlineStyle {
  const style: Record<string, string> = {};
  if (!resolved) return style;
  const take = (group: Record<string, StyleValue> | undefined, field: string, key: string, map = text) => {
    const value = group?.[field];
    if (isSet(value)) style[key] = map(value);
  };
  const typography = resolved.typography as Record<string, StyleValue> | undefined;
  const spacing = resolved.spacing as Record<string, StyleValue> | undefined;
  take(typography, "fontFamily", "fontFamily", previewFontFamily);
  for (const field of ["fontSize", "fontWeight", "fontStyle", "letterSpacing", "lineHeight", "textTransform"]) take(typography, field, field);
  for (const field of ["marginTop", "marginBottom", "paddingTop", "paddingBottom"]) take(spacing, field, field);
  take(spacing, "firstLineIndent", "textIndent");
  take(resolved.alignment as Record<string, StyleValue> | undefined, "textAlign", "textAlign");
  const paragraphSpacing = spacing?.paragraphSpacing;
  if (isSet(paragraphSpacing)) style.marginBottom = text(paragraphSpacing);
  return style as InlineStyle;
}

/** `resolved` with typography, spacing and alignment cut to the keys that differ from `baseline`. */
export function diffFromBaseline(resolved: ResolvedStyle | null | undefined, baseline: ResolvedStyle | null | undefined) {
  if (!resolved || !baseline) return resolved;
  const copy: Record<string, unknown> = { ...resolved };
  for (const group of ["typography", "spacing", "alignment"] as const) {
    const own = resolved[group] as Record<string, StyleValue> | undefined;
    const base = baseline[group] as Record<string, StyleValue> | undefined;
    if (!own || !base) continue;
    copy[group] = Object.fromEntries(
      Object.entries(own).filter(([key, value]) => value !== undefined && value !== null && value !== base[key]),
    );
  }
  return copy as unknown as ResolvedStyle;
}

// ---- Context of one stylesheet -----------------------------------------------------------

interface SheetContext {
  exportTarget: ExportTarget;
  resolve(target: string): ResolvedStyle;
  userFontOverride(target: string): boolean;
  customOrnaments: readonly StyleOrnament[];
}

/** The context of one sheet over a design: each target resolved once. */
function designContext(design: BookDesign, exportTarget: ExportTarget): SheetContext {
  const cache = new Map<string, ResolvedStyle>();
  return {
    exportTarget,
    resolve(target) {
      let resolved = cache.get(target);
      if (!resolved) cache.set(target, (resolved = design.resolve(target, exportTarget)));
      return resolved;
    },
    userFontOverride: (target) => design.userFontOverride(target),
    customOrnaments: design.customOrnaments as unknown as StyleOrnament[],
  };
}

// ---- Pieces of the stylesheet ------------------------------------------------------------

function bodyRule(ctx: SheetContext): string {
  const family = ctx.resolve("paragraph").typography.fontFamily;
  return rule("body", [
    ["font-family", isSet(family) ? fontFamilyValue(family) : "Georgia, 'Times New Roman', serif"],
    ["font-size", "1em"],
    ["line-height", String(BODY_LINE_HEIGHT)],
    ["margin", "1em"],
    ["color", "#1a1a1a"],
  ]);
}

const STRUCTURAL_DEFAULTS = [
  "/* Section container defaults (overridable) */",
  oneLine(".title-page", "text-align: center;"),
  oneLine(".half-title-page, .dedication, .epigraph", "text-align: center;"),
  oneLine(".copyright", "text-align: center;"),
  oneLine(".copyright p, .copyright h6", "font-weight: normal; text-align: center;"),
  oneLine(".dedication h6, .epigraph h6, .copyright h6", "font-weight: normal;"),
].join("\n");

function targetRules(ctx: SheetContext): string {
  const rules: string[] = [];
  for (const [target, selector] of TARGET_SELECTORS) {
    const withFont = !PARAGRAPH_INHERITORS.has(target) || ctx.userFontOverride(target);
    const declarations = styleDeclarations(ctx.resolve(target), withFont);
    // Reading systems give a paragraph a top margin of their own: the design's spacing is the
    // whole gap, so a spacing of 0 sets the paragraphs solid.
    if (target === "paragraph" && declarations.length && !declarations.some(([property]) => property === "margin-top")) {
      const at = declarations.findIndex(([property]) => property === "margin-bottom" || property === "text-indent" || property === "text-align");
      declarations.splice(at < 0 ? declarations.length : at, 0, ["margin-top", "0"]);
    }
    if (declarations.length) rules.push(rule(selector, declarations));
  }
  return rules.join("\n\n");
}

/** A font size times a scale: the leading number scaled to two decimals, the unit kept. */
export function scaleFontSize(size: string, scale: number): string {
  if (scale === 1) return size;
  const match = /^(-?(?:\d+\.?\d*|\.\d+))(.*)$/.exec(size);
  if (!match) return size;
  return twoDecimals(Number(match[1]) * scale) + match[2];
}

function stackedTitleRule(ctx: SheetContext, target: "chapter_title" | "part_title"): string {
  const resolved = ctx.resolve(target);
  const declarations = [...typographyDeclarations(resolved), ...alignmentDeclarations(resolved)];
  if (!declarations.length) return "";
  const heading = resolved.chapterHeading;
  const gap = isSet(heading.stackedGap) ? text(heading.stackedGap) : "6pt";
  const parsed = leadingNumber(heading.stackedTitleScale);
  const scale = parsed ? parsed : target === "part_title" ? 0.75 : 1;
  const size = resolved.typography.fontSize;
  const scaled: Declaration[] = isSet(size) ? [["font-size", scaleFontSize(text(size), scale)]] : [];
  if (target === "chapter_title") {
    return rule(".stacked-heading-title", [
      ...declarations,
      ["text-indent", "0"],
      ["margin-top", gap],
      ...scaled,
      ["margin-bottom", "0"],
      ["page-break-after", "avoid"],
    ]);
  }
  return rule(".stacked-part-title", [
    ...declarations,
    ["text-indent", "0"],
    ...scaled,
    ["font-weight", "normal"],
    ["margin-top", gap],
    ["margin-bottom", "0"],
    ["page-break-after", "avoid"],
  ]);
}

function attributionRule(ctx: SheetContext): string {
  const group = ctx.resolve("blockquote").blockquoteAttribution;
  const margin = leadingNumber(group.attributionMarginTop) || ATTRIBUTION_MARGIN_TOP_PT;
  return (
    "/* Blockquote attribution */\n" +
    rule("blockquote p.attribution", [
      ["font-size", isSet(group.attributionFontSize) ? text(group.attributionFontSize) : ATTRIBUTION_FONT_SIZE],
      ["font-style", isSet(group.attributionFontStyle) ? text(group.attributionFontStyle) : ATTRIBUTION_FONT_STYLE],
      ["text-align", isSet(group.attributionTextAlign) ? text(group.attributionTextAlign) : ATTRIBUTION_TEXT_ALIGN],
      ["margin-top", `${margin}pt`],
      ["text-indent", "0"],
    ])
  );
}

const cssString = (value: string) => `"${value.replace(/\\/g, "\\\\").replace(/"/g, '\\"')}"`;

const DEFAULT_BREAK_CONTENT = '"\\2726   \\2726   \\2726"';

function flipTransform(flipH: StyleValue | undefined, flipV: StyleValue | undefined): string | null {
  const parts = [flipH ? "scaleX(-1)" : "", flipV ? "scaleY(-1)" : ""].filter(Boolean);
  return parts.length ? parts.join(" ") : null;
}

function sceneBreakRules(ctx: SheetContext): string {
  const ornamentation = ctx.resolve("scene_break").ornamentation;
  let content = DEFAULT_BREAK_CONTENT;
  let size = SCENE_BREAK_ORNAMENT_FONT_SIZE;
  const ornament = isSet(ornamentation.ornament) ? resolveStyleOrnament(text(ornamentation.ornament), ctx.customOrnaments) : null;
  if (ornament) {
    const scale = Number(isSet(ornamentation.ornamentSize) ? ornamentation.ornamentSize : (ornament.defaultSize ?? 1)) || 1;
    size = `${0.75 * scale}em`;
    const display = ornamentDisplayText(ornament);
    if (display) content = cssString(display);
  }
  const declarations: Declaration[] = [
    ["content", content],
    ["display", "block"],
    ["text-align", isSet(ornamentation.ornamentHorizontalAlignment) ? text(ornamentation.ornamentHorizontalAlignment) : "center"],
    ["color", "inherit"],
    ["font-size", size],
    ["letter-spacing", "0.5em"],
  ];
  const transform = flipTransform(ornamentation.ornamentFlipH, ornamentation.ornamentFlipV);
  if (transform) declarations.push(["transform", transform]);
  return `${rule("hr", [["border", "none"]])}\n\n${rule("hr::after", declarations)}`;
}

// A serif's proportions of the em (Georgia's): ascent, descent and capital height.
const ASCENT = 0.917;
const DESCENT = 0.219;
const CAP_HEIGHT = 0.693;

const decimals = (value: number, places: number) => String(Number(value.toFixed(places)));

/**
 * A drop cap set as a float, which every reading system lays the text beside, the paragraphs
 * after a short first one too: its capital reaches from the first line's capital height down to
 * the baseline of line `lines`, and its box is no taller than those lines.
 */
export function dropCapFloat(lines: number, lineHeight: number): { fontSize: string; lineHeight: string } {
  const size = ((lines - 1) * lineHeight + CAP_HEIGHT) / CAP_HEIGHT;
  // The letter's line is as tall as puts its capital's top level with the first line's.
  const box = lineHeight + (size - 1) * (DESCENT - ASCENT + 2 * CAP_HEIGHT);
  return { fontSize: `${decimals(size, 3)}em`, lineHeight: decimals(box / size, 3) };
}

/** A unitless line height, else the body's. */
function unitlessLineHeight(value: StyleValue | undefined): number {
  const n = isSet(value) && /^\s*\d*\.?\d+\s*$/.test(String(value)) ? Number(value) : NaN;
  return n > 0 ? n : BODY_LINE_HEIGHT;
}

/** The rules of the opening-scene treatment, or the empty text; `lineHeight` is the opening paragraph's. */
export function generateOpeningSceneCSS(openingScene: ResolvedStyle["openingScene"] | null | undefined, lineHeight?: StyleValue): string {
  if (!openingScene) return "";
  const rules: string[] = [];
  const g = openingScene;
  if (isSet(g.dropCapEnabled)) {
    const lines = Number(isSet(g.dropCapLines) ? text(g.dropCapLines) : DROP_CAP_LINES) || DROP_CAP_LINES;
    const float = dropCapFloat(lines, unitlessLineHeight(lineHeight));
    const declarations: Declaration[] = [
      ["float", "left"],
      ["font-size", float.fontSize],
      ["line-height", float.lineHeight],
      ["margin", "0"],
      ["padding-right", isSet(g.dropCapSpacing) ? text(g.dropCapSpacing) : DROP_CAP_SPACING],
      ["font-weight", "bold"],
    ];
    if (isSet(g.dropCapFont)) declarations.push(["font-family", text(g.dropCapFont)]);
    rules.push(rule(".opening-paragraph::first-letter", declarations));
  } else if (isSet(g.raisedInitialEnabled)) {
    rules.push(
      rule(".opening-paragraph::first-letter", [
        ["font-size", `${isSet(g.raisedInitialScale) ? text(g.raisedInitialScale) : RAISED_INITIAL_SCALE}em`],
        ["line-height", "1"],
        ["vertical-align", "baseline"],
        ["padding-right", isSet(g.raisedInitialSpacing) ? text(g.raisedInitialSpacing) : RAISED_INITIAL_SPACING],
        ["font-weight", "bold"],
      ]),
    );
  }
  if (isSet(g.textTransformType) && g.textTransformType !== "none") {
    rules.push(
      rule(".opening-transform", [g.textTransformType === "smallCaps" ? ["font-variant", "small-caps"] : ["text-transform", "uppercase"]]),
    );
  }
  const openings = [".opening-paragraph", ".scene-opening"];
  if (isSet(g.indentSuppression)) rules.push(rule(openings, [["text-indent", "0 !important"]]));
  if (isSet(g.openingLineTracking)) rules.push(rule(openings, [["letter-spacing", text(g.openingLineTracking)]]));
  return rules.length ? `/* Opening scene treatments */\n${rules.join("\n\n")}` : "";
}

function titlePageRules(ctx: SheetContext): string {
  const g = ctx.resolve("title_page").titlePageElements;
  const pick = (pairs: [string, StyleValue][]): Declaration[] =>
    pairs.filter(([, value]) => isSet(value)).map(([property, value]) => [property, text(value)]);
  const rules = [
    [".title-page .subtitle", pick([["font-size", g.subtitleFontSize], ["margin-top", g.subtitleMarginTop]])],
    [
      ".title-page .byline",
      pick([["font-size", g.bylineFontSize], ["font-style", g.bylineFontStyle], ["margin-top", g.bylineMarginTop]]),
    ],
    [
      ".title-page .author",
      pick([["font-size", g.authorFontSize], ["font-weight", g.authorFontWeight], ["margin-top", g.bylineMarginTop]]),
    ],
    [".title-page .byline + .author", pick([["margin-top", g.authorMarginTop]])],
  ] as [string, Declaration[]][];
  const kept = rules.filter(([, declarations]) => declarations.length).map(([selector, declarations]) => rule(selector, declarations));
  return kept.length ? `/* Title page elements */\n${kept.join("\n\n")}` : "";
}

function sectionBodyRules(ctx: SheetContext): string {
  const rules: string[] = [];
  for (const target of TARGETS_WITH_SECTION_BODY) {
    const selector = SECTION_BODY_SELECTORS[target];
    if (!selector) continue;
    const body = ctx.resolve(target).sectionBody;
    const declarations: Declaration[] = [["text-indent", "0"]];
    const fields: [string, StyleValue][] = [
      ["font-size", body.fontSize],
      ["font-weight", body.fontWeight],
      ["font-style", body.fontStyle],
      ["text-align", body.textAlign],
      ["line-height", body.lineHeight],
      ["margin-top", body.marginTop],
    ];
    for (const [property, value] of fields) if (isSet(value)) declarations.push([property, text(value)]);
    rules.push(rule(selector, declarations));
  }
  return `/* Section body overrides */\n${rules.join("\n\n")}`;
}

/** A running-content template as a CSS content value, with the page counter in place of its token. */
export function runningContentValue(template: string): string {
  return `"${template.replace(/"/g, '\\"').split("%page_number%").join('" counter(page) "')}"`;
}

function runningRules(ctx: SheetContext): string {
  const boxes: string[] = [];
  const add = (target: string, field: "leftPage" | "rightPage", box: string) => {
    const resolved = ctx.resolve(target);
    const template = resolved.runningContent?.[field];
    if (!isSet(template)) return;
    const typography = (
      [
        ["font-family", resolved.typography.fontFamily],
        ["font-size", resolved.typography.fontSize],
        ["font-style", resolved.typography.fontStyle],
        ["text-transform", resolved.typography.textTransform],
        ["letter-spacing", resolved.typography.letterSpacing],
      ] as [string, StyleValue][]
    )
      .filter(([, value]) => isSet(value))
      .map(([property, value]) => `${property}: ${text(value)}`);
    const declarations = [`content: ${runningContentValue(text(template))}`, ...typography].join("; ");
    boxes.push(`  ${box} { ${declarations} }`);
  };
  add("running_header", "leftPage", "@top-left");
  add("running_header", "rightPage", "@top-right");
  add("running_footer", "leftPage", "@bottom-left");
  add("running_footer", "rightPage", "@bottom-right");
  return boxes.length ? `/* Running headers/footers */\n@page {\n${boxes.join("\n")}\n}` : "";
}

function printTypographyRule(ctx: SheetContext): string {
  const g = ctx.resolve("paragraph").printTypography;
  if (!g) return "";
  const orDefault = (value: StyleValue) => (value === null || value === undefined || value === "" ? "2" : text(value));
  const declarations: Declaration[] = [
    ["widows", orDefault(g.widows)],
    ["orphans", orDefault(g.orphans)],
  ];
  if (g.hyphenation !== null && g.hyphenation !== undefined) {
    if (g.hyphenation === true || g.hyphenation === "true") declarations.push(["hyphens", "auto"], ["-webkit-hyphens", "auto"]);
    else declarations.push(["hyphens", "none"]);
  }
  return `/* Print typography */\n${rule("p", declarations)}`;
}

function sceneNumberRule(ctx: SheetContext): string {
  const declarations = styleDeclarations(ctx.resolve("scene_header_title"));
  return declarations.length ? rule(".scene-header .scene-header-number", declarations) : "";
}

const block = (selectors: string[], declarations: Declaration[]) => rule(selectors, declarations);

const CHAPTER_LIKE = [".prelude", ".prologue", ".interlude", ".epilogue", ".conclusion", ".postlude", ".coda"];

export const STRUCTURAL_CSS = [
  "/* Page flow */",
  block(["h1"], [["page-break-before", "always"], ["page-break-after", "avoid"]]),
  block(["h1:first-child"], [["page-break-before", "avoid"]]),
  block(["h2, h3"], [["page-break-after", "avoid"]]),
  block(["blockquote"], [["page-break-inside", "avoid"]]),
  block([".scene-header"], [["page-break-inside", "avoid"], ["page-break-after", "avoid"]]),
  "/* Inline emphasis */",
  block(["em"], [["font-style", "italic"]]),
  block(["strong"], [["font-weight", "bold"]]),
  "/* Front and back matter */",
  block([".title-page p"], [["text-indent", "0"], ["text-align", "inherit"]]),
  block([".part-title"], [["text-align", "center"], ["page-break-before", "always"]]),
  block([".part-title h1"], [["page-break-before", "avoid"]]),
  block([".front-matter", ".back-matter"], [["page-break-before", "always"]]),
  block([".front-matter h1", ".back-matter h1"], [["page-break-after", "avoid"]]),
  block([".copyright p", ".copyright h6"], [["text-indent", "0"]]),
  block([".dedication p", ".dedication h6", ".epigraph p", ".epigraph h6", ".half-title-page p"], [["text-indent", "0"]]),
  block(CHAPTER_LIKE, [["page-break-before", "always"]]),
  "/* Scene headers */",
  block([".scene-header p"], [["text-indent", "0"], ["margin", "0"], ["text-align", "inherit"]]),
  "/* Table of contents */",
  block(["nav ol"], [["list-style-type", "none"], ["padding-left", "0"]]),
  block(["nav li"], [["margin", "0.5em 0"]]),
  block(["nav a"], [["color", "#1a1a1a"], ["text-decoration", "none"]]),
  block(["nav a:hover"], [["text-decoration", "underline"]]),
  "/* Ornaments */",
  block([".ornament"], [["text-align", "center"], ["color", "inherit"], ["line-height", "1.4"]]),
  block([".ornament svg"], [["display", "inline-block"], ["vertical-align", "middle"]]),
  block([".ornament img"], [["max-height", "2em"], ["object-fit", "contain"], ["vertical-align", "middle"]]),
  block([".chapter-subtitle"], [["text-indent", "0"]]),
  // A long inline heading wraps within the page; nothing of it is cut.
  block([".inline-heading"], [["white-space", "normal"], ["overflow-wrap", "break-word"]]),
  block([".ornament-row"], [["display", "flex"], ["align-items", "center"], ["justify-content", "center"]]),
  block([".corner-ornament"], [["position", "absolute"], ["z-index", "1"]]),
  oneLine(".corner-tl", "top: 0; left: 0;"),
  oneLine(".corner-tr", "top: 0; right: 0;"),
  oneLine(".corner-bl", "bottom: 0; left: 0;"),
  oneLine(".corner-br", "bottom: 0; right: 0;"),
].join("\n\n");

export const EPUB_OVERRIDES = [
  "/* Ebook overrides */",
  block(["h1"], [["page-break-before", "auto"]]),
  block([".stacked-heading-title.has-below-ornament", ".stacked-part-title.has-below-ornament"], [["margin-bottom", "0"]]),
  block([".chapter-heading"], [["page-break-inside", "avoid"], ["page-break-after", "avoid"]]),
  block([".ornament-row"], [["display", "block !important"], ["text-align", "center"]]),
  block([".ornament-row > *"], [["display", "inline-block"], ["vertical-align", "middle"]]),
  block([".ornament-row h1"], [["display", "inline"]]),
  block([".front-matter", ".back-matter"], [["page-break-before", "auto"]]),
  block([".part-title"], [["page-break-before", "auto"]]),
  block(CHAPTER_LIKE, [["page-break-before", "auto"]]),
  block([".title-page h1"], [["margin-top", "0"]]),
  block([".half-title-page h1"], [["margin-top", "0"]]),
  block([".copyright p", ".copyright h6"], [["margin-top", "1.5em"]]),
  block([".dedication p", ".dedication h6", ".epigraph p", ".epigraph h6"], [["margin-top", "0"]]),
  block([".part-title h1"], [["margin-top", "0"]]),
].join("\n\n");

const PRINT_PADDING: Record<string, string> = { top: "10%", middle: "30%", bottom: "55%" };

function sectionPositionRules(ctx: SheetContext): string {
  return SECTION_VERTICAL_TARGETS.map(([target, selector]) => {
    const value = ctx.resolve(target).alignment.verticalAlign;
    const align = isSet(value) ? text(value) : "middle";
    if (ctx.exportTarget === "ebook") {
      if (align === "middle") {
        return rule(selector, [["min-height", "100vh"], ["display", "flex"], ["flex-direction", "column"], ["justify-content", "center"]]);
      }
      return rule(selector, [["padding-top", align === "top" ? "2em" : "70vh"]]);
    }
    return rule(selector, [["padding-top", PRINT_PADDING[align] ?? "30%"]]);
  }).join("\n\n");
}

/** The whole book stylesheet of a design for an export context. */
export function generateStylesheet(design: BookDesign, exportTarget: ExportTarget = null): string {
  const ctx = designContext(design, exportTarget);
  return [
    bodyRule(ctx),
    STRUCTURAL_DEFAULTS,
    targetRules(ctx),
    stackedTitleRule(ctx, "chapter_title"),
    stackedTitleRule(ctx, "part_title"),
    attributionRule(ctx),
    sceneBreakRules(ctx),
    generateOpeningSceneCSS(ctx.resolve("first_paragraph").openingScene, ctx.resolve("first_paragraph").typography.lineHeight),
    titlePageRules(ctx),
    sectionBodyRules(ctx),
    runningRules(ctx),
    printTypographyRule(ctx),
    sceneNumberRule(ctx),
    STRUCTURAL_CSS,
    exportTarget === "ebook" ? EPUB_OVERRIDES : "",
    sectionPositionRules(ctx),
  ].join("\n\n");
}

// ---- Scoped preview sheet ----------------------------------------------------------------

/** Top-level blocks of a stylesheet, cut by counting braces. */
function topLevelBlocks(css: string): string[] {
  const blocks: string[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < css.length; i++) {
    const c = css[i];
    if (c === "{") depth++;
    else if (c === "}") {
      depth--;
      if (depth === 0) {
        const text = css.slice(start, i + 1).trim();
        if (text) blocks.push(text);
        start = i + 1;
      }
    }
  }
  return blocks;
}

const emptyBody = (blockText: string) => {
  const open = blockText.indexOf("{");
  return blockText.slice(open + 1, blockText.lastIndexOf("}")).trim() === "";
};

/** A block's font-family lists as the preview draws them. */
const withPreviewFonts = (body: string) =>
  body.replace(/(?<![\w-])font-family:\s*([^;}]+)/g, (_m, list: string) => `font-family: ${previewFontFamily(list.trim())}`);

/** The stylesheet of a context with every rule scoped under `scope`, print-only rules removed and fonts drawn in the book's faces. */
export function generatePreviewStylesheet(design: BookDesign, exportTarget: ExportTarget = null, scope: string = DEFAULT_PREVIEW_SCOPE): string {
  const css = generateStylesheet(design, exportTarget).replace(/\/\*[\s\S]*?\*\//g, "");
  const kept: string[] = [];
  for (const blockText of topLevelBlocks(css)) {
    if (/^body\s*\{/.test(blockText)) {
      const scoped = scope + withPreviewFonts(blockText.slice(4)).replace(/\s*(?<![\w-])margin:[^;]*;/g, "").replace(/\s*(?<![\w-])color:[^;]*;/g, "");
      if (!emptyBody(scoped)) kept.push(scoped);
      continue;
    }
    if (blockText.startsWith("@page") || /^nav[\s,{]/i.test(blockText)) continue;
    const open = blockText.indexOf("{");
    const body = withPreviewFonts(blockText.slice(open).replace(/\s*page-break-[^;]*;/g, "").trim());
    if (emptyBody(body)) continue;
    const selectors = blockText
      .slice(0, open)
      .split(",")
      .map((s) => s.trim())
      .filter(Boolean)
      .map((s) => `${scope} ${s}`);
    kept.push(`${selectors.join(",\n")} ${body}`);
  }
  // A passage marked in a font carries the font as its own inline style.
  for (const font of PREVIEW_REDRAWN_FONTS) {
    kept.push(`${scope} [data-font-family="${font}"] {\n  font-family: ${previewFontFamily(font)} !important;\n}`);
  }
  return kept.join("\n\n");
}

// ---- Ornament HTML -----------------------------------------------------------------------

const escapeText = (value: string) => value.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const escapeAttribute = (value: string) => escapeText(value).replace(/"/g, "&quot;");

/**
 * Multiplies the plain-integer width and height attributes of the root `svg` element by a scale;
 * a drawing whose root has none keeps its size (the sizes of its shapes are not the drawing's).
 */
export function scaleSvgSize(svg: string, scale: number): string {
  const scaleAttribute = (markup: string, name: string) =>
    markup.replace(new RegExp(`(\\s${name}=")(\\d+)(")`), (_m, before: string, value: string, after: string) => {
      return `${before}${Math.round(Number(value) * scale)}${after}`;
    });
  return svg.replace(/<svg\b[^>]*>/, (root) => scaleAttribute(scaleAttribute(root, "width"), "height"));
}

/** An ornament is named by id, or given itself (a copy carrying artwork fetched for an export). */
export function generateOrnamentHtml(
  ornamentId: string | StyleOrnament | null | undefined,
  size?: number | null,
  spacing?: string | null,
  ornaments: readonly StyleOrnament[] = [],
  imageAssets?: Record<string, string> | Map<string, string> | null,
  horizontalSpacing?: string | null,
  position?: "above" | "below" | null,
  flipH = false,
  flipV = false,
): string {
  const ornament = typeof ornamentId === "object" && ornamentId ? ornamentId : resolveStyleOrnament(ornamentId, ornaments);
  if (!ornament) return "";
  const scale = size || ornament.defaultSize || 1;
  const flip = flipH || flipV ? `transform: ${[flipH ? "scaleX(-1)" : "", flipV ? "scaleY(-1)" : ""].filter(Boolean).join(" ")};` : "";
  const gap = spacing
    ? position === "above"
      ? `margin-bottom: ${spacing}`
      : position === "below"
        ? `margin-top: ${spacing}`
        : `margin: ${spacing} 0`
    : "";
  const wrapperStyle = [gap, horizontalSpacing ? `margin-inline: ${horizontalSpacing}` : "", flip].filter(Boolean).join("; ");
  const wrapper = (inner: string, style: string) => `<div class="ornament"${style ? ` style="${style}"` : ""}>${inner}</div>`;

  if (ornament.type === "image") {
    const asset = imageAssets instanceof Map ? imageAssets.get(ornament.id) : imageAssets?.[ornament.id];
    const src = asset ?? ornament.value;
    const img = `<img src="${escapeAttribute(src)}" alt="${escapeAttribute(ornament.name)}" style="height: ${twoDecimals(1.5 * scale)}em; width: auto; max-width: 100%" />`;
    return wrapper(img, wrapperStyle);
  }
  if (ornament.type === "svg") {
    if (!ornament.value) return "";
    return wrapper(scaleSvgSize(ornament.value, scale), wrapperStyle);
  }
  const display = ornamentDisplayText(ornament);
  if (!display) return "";
  const style =
    (spacing ? `${gap};` : "") +
    (horizontalSpacing ? `margin-inline: ${horizontalSpacing};` : "") +
    (scale !== 1 ? ` font-size: ${scale}em;` : "") +
    (flip ? ` ${flip}` : "");
  return wrapper(escapeText(display), style);
}

const CORNERS: [string, boolean, boolean][] = [
  ["corner-tl", false, false],
  ["corner-tr", true, false],
  ["corner-bl", false, true],
  ["corner-br", true, true],
];

export function generateCornerOrnamentHtml(
  ornamentId: string | StyleOrnament | null | undefined,
  size?: number | null,
  ornaments: readonly StyleOrnament[] = [],
  imageAssets?: Record<string, string> | Map<string, string> | null,
): string {
  if (!ornamentId) return "";
  return CORNERS.map(([corner, flipH, flipV]) => {
    const html = generateOrnamentHtml(ornamentId, size, null, ornaments, imageAssets, null, null, flipH, flipV);
    return html ? `<div class="corner-ornament ${corner}">${html}</div>` : "";
  })
    .filter(Boolean)
    .join("\n    ");
}
