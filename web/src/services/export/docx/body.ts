// Chapter and section HTML as Word paragraphs with direct formatting: scene breaks, scene
// headers, headings, block quotes with attribution, lists, and the opening treatments (drop
// cap as a drop-cap frame, raised initial, capital lead-in, indent suppression).
import { DropCapType, FrameAnchorType, FrameWrap, type IFrameOptions, ImageRun, LineRuleType, Paragraph, type ParagraphChild, TextRun, type IRunOptions } from "docx";
import type { ResolvedStyle, StyleValue } from "@proselane/shared/models/styleDefinition.js";
import { applyTextTransform as applyScopedTransform, leadInWordCount } from "@proselane/shared/models/styleOpeningScene.js";
import type { OrnamentLibrary } from "../types";
import { parseHtmlBody } from "../xhtml";
import { type HtmlElement, type HtmlNode, descendantsNamed, elementsOf, isElement, textNodesOf, textOf, textParagraph } from "./html";
import {
  type BodyStyle,
  cssAlignToDocx,
  cssToDocxFont,
  lineSpacing,
  nearest,
  parsePtToHalfPts,
  parsePtToTwips,
  transformedText,
} from "./measures";
import { buildOrnamentParagraph } from "./ornaments";
import { PlainRun, RawParagraph, builderRun } from "./rawParagraph";


/** A picture of the text as Word takes it, with its size in pixels. */
export interface DocxPicture {
  type: "png" | "jpg" | "gif";
  data: Uint8Array;
  width: number;
  height: number;
}

export interface ConversionOptions {
  ornamentLibrary?: OrnamentLibrary;
  sceneBreakStyle?: ResolvedStyle;
  blockquoteStyle?: ResolvedStyle;
  h2Style?: ResolvedStyle;
  sceneHeaderStyle?: ResolvedStyle;
  sceneHeaderTitleStyle?: ResolvedStyle;
  sceneHeaderLocationStyle?: ResolvedStyle;
  sceneHeaderDateStyle?: ResolvedStyle;
  sceneHeaderTimelineStyle?: ResolvedStyle;
  fpStyle?: Record<string, StyleValue>;
  /** The pictures of the text by address, and the widest they may be set (pixels). */
  pictures?: { library: Record<string, DocxPicture>; maxWidth: number };
}

type Treatment = Record<string, StyleValue>;
type RunStyle = Omit<IRunOptions, "text" | "children" | "break">;
/** What a paragraph holds: the builder's runs, or plain runs that are written straight as XML. */
type Inline = ParagraphChild | PlainRun;

const leading = (value: StyleValue | undefined): number | null => {
  if (value === null || value === undefined || value === "" || typeof value === "boolean") return null;
  const match = /^\s*(-?(?:\d+\.?\d*|\.\d+))/.exec(String(value));
  return match ? Number(match[1]) : null;
};
const nonZero = (value: number | undefined) => (value ? value : undefined);

export function runStyleFromBody(style: BodyStyle): RunStyle {
  const out: Record<string, unknown> = {};
  if (style.font) out.font = style.font;
  if (style.size) out.size = style.size;
  if (style.italic) out.italics = true;
  if (style.bold) out.bold = true;
  return out as RunStyle;
}

export function makeBodyParagraph(
  runs: Inline[],
  style: BodyStyle,
  extra: Record<string, unknown> = {},
  treatment?: Treatment | null,
): Paragraph {
  const options: Record<string, unknown> = {};
  const alignment = style.alignment ?? (style.justify ? "both" : undefined);
  if (alignment) options.alignment = alignment;
  const spacing: Record<string, number | string> = {};
  // The rule is written out: LibreOffice reads a line height without one as an exact height.
  if (style.lineSpacing) Object.assign(spacing, { line: style.lineSpacing, lineRule: "auto" });
  if (style.spaceBefore) spacing.before = style.spaceBefore;
  if (style.spaceAfter) spacing.after = style.spaceAfter;
  if (Object.keys(spacing).length) options.spacing = spacing;
  const indent: Record<string, number> = {};
  if (style.firstLineIndent) indent.firstLine = style.firstLineIndent;
  if (style.leftIndent) indent.left = style.leftIndent;
  if (Object.keys(indent).length) options.indent = indent;
  Object.assign(options, extra);
  if (treatment?.indentSuppression) options.indent = { ...((options.indent as object) ?? {}), firstLine: 0 };
  // A paragraph of plain text runs alone is written straight as XML.
  if (runs.length > 0 && Object.keys(extra).length === 0 && runs.every((run) => run instanceof PlainRun)) return new RawParagraph(options, runs as PlainRun[]);
  options.children = runs.map((run) => (run instanceof PlainRun ? builderRun(run) : run));
  return new Paragraph(options as ConstructorParameters<typeof Paragraph>[0]);
}

// ---- Runs ----------------------------------------------------------------------------------

type TextEmitter = (text: string, style: RunStyle, out: Inline[]) => void;
const plainText: TextEmitter = (text, style, out) => out.push(new PlainRun(style, text));

/** The run style of an inline element's content. */
function inlineStyle(el: HtmlElement, tag: string, style: RunStyle): RunStyle {
  const next: Record<string, unknown> = { ...style };
  if (tag === "strong" || tag === "b") next.bold = true;
  else if (tag === "em" || tag === "i") next.italics = true;
  else if (tag === "u") next.underline = {};
  else if (tag === "s" || tag === "del" || tag === "strike") next.strike = true;
  else if (tag === "sup") next.superScript = true;
  else if (tag === "sub") next.subScript = true;
  else if (tag === "span" && el.getAttribute("data-font-family") !== null) next.font = el.getAttribute("data-font-family");
  return next as RunStyle;
}

// The pictures of the conversion under way (set by `htmlToDocxParagraphs` for its walk).
let pictures: ConversionOptions["pictures"] | undefined;

/** A picture of the text in its place, scaled down to the text width; none when it was left out. */
function pictureRun(el: HtmlElement): ImageRun | null {
  const picture = pictures && Object.hasOwn(pictures.library, el.getAttribute("src") ?? "") ? pictures.library[el.getAttribute("src")!]! : null;
  if (!picture) return null;
  const scale = Math.min(1, pictures!.maxWidth / picture.width);
  const alt = el.getAttribute("alt") ?? "";
  return new ImageRun({
    type: picture.type,
    data: picture.data,
    transformation: { width: Math.max(1, Math.round(picture.width * scale)), height: Math.max(1, Math.round(picture.height * scale)) },
    ...(alt ? { altText: { name: alt, description: alt, title: alt } } : {}),
  });
}

function collectRuns(node: HtmlNode, style: RunStyle, out: Inline[], emit: TextEmitter = plainText): void {
  for (const child of Array.from(node.childNodes)) {
    if (child.nodeType === 3) {
      const text = child.nodeValue ?? "";
      if (text) emit(text, style, out);
      continue;
    }
    if (!isElement(child)) continue;
    const el = child;
    const tag = el.localName.toLowerCase();
    if (tag === "br") {
      out.push(new PlainRun(style, null));
      continue;
    }
    if (tag === "img") {
      const run = pictureRun(el);
      if (run) out.push(run);
      continue;
    }
    collectRuns(el, inlineStyle(el, tag, style), out, emit);
  }
}

export function inlineNodesToRuns(element: HtmlNode, style: RunStyle): Inline[] {
  const out: Inline[] = [];
  collectRuns(element, style, out);
  return out;
}

/** Runs whose first `limit` characters carry small or all capitals. */
export function inlineNodesToRunsWithTransform(element: HtmlNode, style: RunStyle, caps: "smallCaps" | "allCaps", limit: number): Inline[] {
  if (limit <= 0) return inlineNodesToRuns(element, style);
  let left = limit;
  const out: Inline[] = [];
  collectRuns(element, style, out, (text, s, runs) => {
    if (left <= 0) return plainText(text, s, runs);
    const head = text.slice(0, left);
    const tail = text.slice(left);
    left -= head.length;
    runs.push(new PlainRun({ ...s, [caps]: true }, head));
    if (tail) runs.push(new PlainRun(s, tail));
  });
  return out;
}

/** The first non-blank character, removed from the element with the blanks before it. */
// Opening quotation marks and brackets that go with the first letter into a drop cap.
const LEADING_MARK = /^[\p{Pi}\p{Ps}"'\u201e\u201a]$/u;

/**
 * Takes the opening of the element's text out of it: the first letter with any quotation marks
 * or brackets before it (‘“Come’ gives ‘“C’), so a drop cap never shows the mark alone.
 */
export function extractFirstCharFromNode(element: HtmlNode): string | null {
  let taken = "";
  for (const node of textNodesOf(element)) {
    const chars = Array.from(node.nodeValue ?? "");
    let i = 0;
    if (taken === "") while (i < chars.length && /\s/.test(chars[i]!)) i++;
    while (i < chars.length && LEADING_MARK.test(chars[i]!)) taken += chars[i++];
    if (i < chars.length) {
      // A letter, or anything else that opens the text, ends the opening.
      if (!/\s/.test(chars[i]!)) taken += chars[i++];
      node.nodeValue = chars.slice(i).join("");
      return taken;
    }
    node.nodeValue = "";
  }
  return taken === "" ? null : taken;
}

// ---- Opening treatments ------------------------------------------------------------------

export interface DropCapMeasures {
  /** The letter's size in half-points. */
  runSize: number;
  /** The exact height of the letter's line: the lines it spans, in twips. */
  lineTwips: number;
  /** How far the letter is raised (negative: lowered) in half-points, so that it stands on line N's baseline. */
  positionHalfPts: number;
  /** The space between the letter and the text beside it, in twips. */
  spaceAfterTwips: number;
}

export function dropCapMeasures(body: BodyStyle, t: Treatment): DropCapMeasures {
  const n = leading(t.dropCapLines) || 3;
  const b = (body.size || 22) / 2;
  const f = body.lineSpacing ? body.lineSpacing / 240 : 1.5;
  const h = b * 1.136 * f;
  const yN = b * 0.917 + (n - 1) * h;
  const d = yN / 0.693;
  const spacing = leading(t.dropCapSpacing) ?? 0.1;
  // A line of exact height sets its baseline above the bottom by the letter's descent.
  const baseline = n * h - d * (1.136 - 0.917);
  return {
    runSize: nearest(d * 2),
    lineTwips: nearest(n * h * 20),
    positionHalfPts: nearest((baseline - yN) * 2),
    spaceAfterTwips: Math.max(0, nearest(spacing * b * 20)),
  };
}

/**
 * The drop cap as Word makes it: a paragraph of its own holding only the letter, in a drop-cap
 * frame that the paragraph after it (the rest of the word) and the paragraphs after that wrap
 * around for its lines.
 */
export function buildDropCapParagraph(ch: string, body: BodyStyle, t: Treatment): Paragraph {
  const m = dropCapMeasures(body, t);
  return new Paragraph({
    keepNext: true,
    frame: {
      type: "absolute",
      dropCap: DropCapType.DROP,
      lines: leading(t.dropCapLines) || 3,
      wrap: FrameWrap.AROUND,
      anchor: { horizontal: FrameAnchorType.TEXT, vertical: FrameAnchorType.TEXT },
      space: { horizontal: m.spaceAfterTwips, vertical: undefined },
    } as unknown as IFrameOptions,
    spacing: { before: 0, after: 0, line: m.lineTwips, lineRule: LineRuleType.EXACT },
    children: [
      // The position in half-points, as Word writes it (the builder's type takes only units).
      new TextRun({ text: ch, bold: true, size: m.runSize, position: m.positionHalfPts, font: cssToDocxFont(t.dropCapFont) ?? body.font } as unknown as IRunOptions),
    ],
  });
}

export function buildRaisedInitialRun(ch: string, body: BodyStyle, t: Treatment): ParagraphChild {
  const half = body.size || 22;
  return new TextRun({
    text: ch,
    bold: true,
    font: body.font,
    size: nearest(half * (leading(t.raisedInitialScale) || 2)),
    characterSpacing: nearest((leading(t.raisedInitialSpacing) ?? 0.05) * (half / 2) * 20),
  });
}

const capsOf = (type: StyleValue | undefined): "smallCaps" | "allCaps" => (type === "smallCaps" ? "smallCaps" : "allCaps");

export function buildTransformedRuns(text: string, body: BodyStyle, t: Treatment, type: StyleValue): ParagraphChild[] {
  const split = applyScopedTransform(text, String(type) as never, (t.textTransformScope as never) || "firstPhrase", leadInWordCount(t.textTransformWordCount));
  const base = runStyleFromBody(body);
  if (!split.transformed && !split.rest) return [new TextRun({ ...base, text })];
  const runs: ParagraphChild[] = [];
  if (split.transformed) runs.push(new TextRun({ ...base, text: split.transformed, [capsOf(type)]: true }));
  if (split.rest) runs.push(new TextRun({ ...base, text: split.rest }));
  return runs;
}

function leadInType(t: Treatment | null, opener: boolean): StyleValue | null {
  if (!t) return null;
  const type = t.textTransformType;
  if (!type || type === "none") return null;
  if (opener && (t.dropCapEnabled || t.raisedInitialEnabled)) return null;
  return type;
}

const without = (t: Treatment, ...keys: string[]) => {
  const out = { ...t };
  for (const k of keys) delete out[k];
  return out;
};

// ---- The walk ------------------------------------------------------------------------------

interface WalkState {
  opener: boolean;
  nextIsFirst: boolean;
}

function treatmentFor(state: WalkState, options: ConversionOptions): Treatment | null {
  const fp = options.fpStyle;
  if (!fp) return null;
  if (state.opener) return fp;
  if (state.nextIsFirst) {
    const t: Treatment = {};
    for (const key of ["indentSuppression", "textTransformType", "textTransformScope", "textTransformWordCount"]) if (key in fp) t[key] = fp[key]!;
    return t;
  }
  return null;
}

const lineStyle = (el: HtmlElement, o: ConversionOptions): ResolvedStyle | undefined => {
  const cls = el.getAttribute("class") ?? "";
  const pairs: [string, ResolvedStyle | undefined][] = [
    ["scene-header-title", o.sceneHeaderTitleStyle],
    ["scene-header-location", o.sceneHeaderLocationStyle],
    ["scene-header-date", o.sceneHeaderDateStyle],
    ["scene-header-timeline", o.sceneHeaderTimelineStyle],
  ];
  for (const [name, style] of pairs) if (cls.includes(name)) return style ?? o.sceneHeaderStyle;
  return o.sceneHeaderStyle;
};

function sceneHeaderParagraphs(div: HtmlElement, body: BodyStyle, o: ConversionOptions): Paragraph[] {
  const lines = descendantsNamed(div, "p");
  const block = o.sceneHeaderStyle;
  return lines.map((p, i) => {
    const style = lineStyle(p, o);
    const t = style?.typography;
    const before =
      i === 0
        ? (nonZero(parsePtToTwips(block?.spacing.marginTop)) ?? 360)
        : (nonZero(parsePtToTwips(style?.spacing.marginTop)) ?? nonZero(parsePtToTwips(block?.spacing.paragraphSpacing)) ?? 60);
    const after = i === lines.length - 1 ? (nonZero(parsePtToTwips(block?.spacing.marginBottom)) ?? 360) : 0;
    const spacing: Record<string, number> = { before, after };
    const line = lineSpacing(t?.lineHeight);
    if (line) spacing.line = line;
    const weight = t?.fontWeight;
    return new Paragraph({
      alignment: cssAlignToDocx(block?.alignment.textAlign),
      spacing,
      children: [
        new TextRun({
          ...transformedText(textOf(p), t?.textTransform),
          italics: t?.fontStyle === "italic",
          bold: weight === "bold" || (leading(weight) ?? 0) >= 600,
          size: parsePtToHalfPts(t?.fontSize) ?? body.size,
          font: cssToDocxFont(t?.fontFamily) ?? body.font,
        }),
      ],
    });
  });
}

function quoteParagraphs(el: HtmlElement, body: BodyStyle, o: ConversionOptions): Paragraph[] {
  const q = o.blockquoteStyle;
  const quote: BodyStyle = {
    ...body,
    justify: false,
    italic: q?.typography.fontStyle === "italic",
    firstLineIndent: parsePtToTwips(q?.spacing.firstLineIndent) ?? 0,
    leftIndent: 720,
    spaceBefore: nonZero(parsePtToTwips(q?.spacing.marginTop)),
    spaceAfter: nonZero(parsePtToTwips(q?.spacing.marginBottom)),
  };
  const size = parsePtToHalfPts(q?.typography.fontSize);
  if (size) quote.size = size;
  const line = lineSpacing(q?.typography.lineHeight);
  if (line) quote.lineSpacing = line;
  const ps = elementsOf(el).filter((c) => c.localName === "p");
  const last = ps[ps.length - 1];
  if (ps.length > 1 && last && /^[\u2014\u2013]/.test(textOf(last).trim())) {
    const out = walk(Array.from(el.childNodes).filter((node) => node !== last), quote, o, { opener: false, nextIsFirst: false });
    const a = q?.blockquoteAttribution;
    const factor = leading(a?.attributionFontSize) ?? 0.9;
    const fontStyle = a?.attributionFontStyle || "normal";
    const align = a?.attributionTextAlign || "right";
    const topPt = leading(a?.attributionMarginTop) || 6;
    const attribution: BodyStyle = {
      ...quote,
      size: nearest((quote.size ?? body.size ?? 22) * factor),
      italic: fontStyle === "italic",
      alignment: cssAlignToDocx(align),
      justify: false,
      spaceBefore: nearest(topPt * 20),
    };
    out.push(makeBodyParagraph(inlineNodesToRuns(last, runStyleFromBody(attribution)), attribution));
    return out;
  }
  return nodeChildrenToParagraphs(el, quote, o, false);
}

function paragraphFromElement(el: HtmlElement, body: BodyStyle, o: ConversionOptions, state: WalkState, out: Paragraph[]): void {
  // A paragraph without text (empty, or a picture alone) leaves the opening to the next one.
  const hasText = textOf(el).trim() !== "";
  const treatment = hasText ? treatmentFor(state, o) : null;
  let style = body;
  const inlineAlign = /text-align\s*:\s*([a-z]+)/i.exec(el.getAttribute("style") ?? "")?.[1]?.toLowerCase();
  if (inlineAlign && inlineAlign !== "left") {
    const mapped = cssAlignToDocx(inlineAlign);
    style = { ...style, alignment: mapped, ...(mapped === "both" ? {} : { firstLineIndent: 0 }) };
  }
  // A picture alone is set centred, without the first line's indent.
  if (!hasText && descendantsNamed(el, "img").length) style = { ...style, alignment: "center", justify: false, firstLineIndent: 0 };
  const base = runStyleFromBody(style);
  const clear = () => {
    state.opener = false;
    state.nextIsFirst = false;
  };
  if (treatment && state.opener && (treatment.dropCapEnabled || treatment.raisedInitialEnabled)) {
    const ch = extractFirstCharFromNode(el);
    const rest = inlineNodesToRuns(el, base);
    const plain = without(treatment, "dropCapEnabled", "raisedInitialEnabled");
    if (ch && treatment.dropCapEnabled && textOf(el).trim() !== "") {
      // The letter's frame, then the paragraph with the rest of the word, which reads on from it.
      out.push(buildDropCapParagraph(ch, style, treatment));
      out.push(makeBodyParagraph(rest, style, {}, plain));
    } else if (ch && treatment.dropCapEnabled) {
      // Nothing to set beside a drop cap: the paragraph is set as it stands.
      out.push(makeBodyParagraph([new PlainRun(base, ch), ...rest], style, {}, plain));
    } else if (ch) {
      out.push(makeBodyParagraph([buildRaisedInitialRun(ch, style, treatment), ...rest], style, {}, plain));
    } else if (rest.length) out.push(makeBodyParagraph(rest, style, {}, treatment));
    clear();
    return;
  }
  const type = leadInType(treatment, state.opener);
  if (treatment && type) {
    const content = textOf(el);
    const text = content.replace(/^\s+/, "");
    const split = applyScopedTransform(text, String(type) as never, (treatment.textTransformScope as never) || "firstPhrase", leadInWordCount(treatment.textTransformWordCount));
    const limit = split.transformed.length;
    // Leading blanks count before the transformed characters.
    const lead = content.length - text.length;
    const runs = limit ? inlineNodesToRunsWithTransform(el, base, capsOf(type), limit + lead) : inlineNodesToRuns(el, base);
    if (runs.length) {
      out.push(makeBodyParagraph(runs, style, {}, without(treatment, "textTransformType")));
      clear();
    }
    return;
  }
  const runs = inlineNodesToRuns(el, base);
  if (runs.length) {
    out.push(makeBodyParagraph(runs, style, {}, treatment));
    if (hasText) clear();
  } else out.push(new Paragraph({}));
}

function walk(nodes: HtmlNode[], body: BodyStyle, o: ConversionOptions, state: WalkState): Paragraph[] {
  const out: Paragraph[] = [];
  const base = runStyleFromBody(body);
  for (const node of nodes) {
    if (node.nodeType === 3) {
      const text = node.nodeValue ?? "";
      if (!text.trim()) continue;
      paragraphFromElement(textParagraph(text), body, o, state, out);
      continue;
    }
    if (!isElement(node)) continue;
    const el = node;
    const tag = el.localName.toLowerCase();
    const cls = el.getAttribute("class") ?? "";
    if (tag === "hr") {
      const s = o.sceneBreakStyle;
      const before = nonZero(parsePtToTwips(s?.spacing.marginTop)) ?? 240;
      const after = nonZero(parsePtToTwips(s?.spacing.marginBottom)) ?? 240;
      const id = s?.ornamentation.ornament;
      if (typeof id === "string" && id && o.ornamentLibrary) {
        const size = typeof s?.ornamentation.ornamentSize === "number" ? s.ornamentation.ornamentSize : null;
        out.push(buildOrnamentParagraph(id, size, o.ornamentLibrary, body, { before, after }));
      } else {
        out.push(new Paragraph({ alignment: "center", spacing: { before, after }, children: [new TextRun({ ...base, text: "***" })] }));
      }
      state.nextIsFirst = true;
    } else if (tag === "div" && cls.split(/\s+/).includes("scene-header")) {
      out.push(...sceneHeaderParagraphs(el, body, o));
    } else if (/^h[1-6]$/.test(tag)) {
      const level = Number(tag[1]);
      if (level === 2 && o.h2Style) {
        const t = o.h2Style.typography;
        const runs = inlineNodesToRuns(el, {
          ...base,
          bold: isBoldWeight(t.fontWeight),
          size: parsePtToHalfPts(t.fontSize) ?? nearest((body.size ?? 22) * 1.5),
          ...(cssToDocxFont(t.fontFamily) ? { font: cssToDocxFont(t.fontFamily) } : {}),
          ...(t.fontStyle === "italic" ? { italics: true } : {}),
        } as RunStyle);
        out.push(
          makeBodyParagraph(runs, {
            ...body,
            firstLineIndent: 0,
            spaceBefore: nonZero(parsePtToTwips(o.h2Style.spacing.marginTop)),
            spaceAfter: nonZero(parsePtToTwips(o.h2Style.spacing.marginBottom)),
          }),
        );
      } else {
        const factor = [2.0, 1.5, 1.17, 1.0, 1.0, 1.0][level - 1]!;
        const runs = inlineNodesToRuns(el, { ...base, bold: level <= 4, size: nearest((body.size ?? 22) * factor) } as RunStyle);
        out.push(makeBodyParagraph(runs, body));
      }
    } else if (tag === "blockquote") {
      out.push(...quoteParagraphs(el, body, o));
    } else if (tag === "p") {
      paragraphFromElement(el, body, o, state, out);
    } else if (tag === "ul" || tag === "ol") {
      const items = elementsOf(el).filter((c) => c.localName === "li");
      items.forEach((li, i) => {
        const marker = tag === "ul" ? "\u2022 " : `${i + 1}. `;
        out.push(makeBodyParagraph([new PlainRun(base, marker), ...inlineNodesToRuns(li, base)], { ...body, firstLineIndent: 0, leftIndent: 720 }));
      });
    } else if (tag === "div" || tag === "section" || tag === "article") {
      out.push(...nodeChildrenToParagraphs(el, body, o, false));
    } else {
      const runs = inlineNodesToRuns(el, base);
      if (runs.length) out.push(makeBodyParagraph(runs, body));
    }
  }
  return out;
}

const isBoldWeight = (weight: StyleValue | undefined) => weight === "bold" || (leading(weight) ?? 0) >= 700;

/** Paragraphs of an element's children; a nested walk starts without opening treatments. */
export function nodeChildrenToParagraphs(element: HtmlNode, style: BodyStyle, options: ConversionOptions, first: boolean): Paragraph[] {
  return walk(Array.from(element.childNodes), style, options, { opener: first, nextIsFirst: first });
}

/** Paragraphs of an HTML fragment, or of one parsed already (the worker's copy); none for blank content. */
export function htmlToDocxParagraphs(html: string | HtmlNode | null | undefined, bodyStyle: BodyStyle, options: ConversionOptions = {}): Paragraph[] {
  if (typeof html === "string") {
    if (!html.trim()) return [];
    html = parseHtmlBody(html);
  }
  if (!html) return [];
  const outer = pictures;
  pictures = options.pictures;
  try {
    return nodeChildrenToParagraphs(html, bodyStyle, options, true);
  } finally {
    pictures = outer;
  }
}
