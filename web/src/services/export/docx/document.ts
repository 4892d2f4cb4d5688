// The book as a Word document laid out for print — trim-size pages, the title page, front and
// back matter, part pages, chapter openings with their ornaments, running heads, and either one
// section for the whole book or one section per division with facing pages. It is built from
// plain data (the design's styles resolved, the ornaments' artwork read, the content parsed), so
// it runs in the DOCX worker as well as on the page.
import {
  Document,
  Footer,
  Header,
  HeadingLevel,
  LineRuleType,
  type ISectionOptions,
  PageBreak,
  PageNumber,
  Paragraph,
  type ParagraphChild,
  SectionType,
  TextRun,
} from "docx";
import type { ResolvedStyle, StyleValue } from "@proselane/shared/models/styleDefinition.js";
import { getStyleTargetForSection } from "@proselane/shared/models/styleDefinition.js";
import { resolvePositionSize } from "@proselane/shared/models/styleDefinition.js";
import { timeSlicer } from "../../../utils/nextTask";
import type { ChapterData, ExportPartInput, ExportRequest, ExportSectionInput, OrnamentLibrary } from "../types";
import { type ConversionOptions, type DocxPicture, htmlToDocxParagraphs } from "./body";
import { htmlFromBytes } from "./html";
import { applyChapterOrnamentOverrides, readChapterOrnamentOverrides } from "../../ornaments/chapterOrnamentOverrides";
import {
  type BodyStyle,
  type HeadingStyle,
  type StyleMap,
  cssAlignToDocx,
  cssToDocxFont,
  isBold,
  lineSpacing,
  nearest,
  pageSizeTwips,
  parseLetterSpacingToTwips,
  parsePtToHalfPts,
  parsePtToTwips,
  resolveBodyStyle,
  resolveEmToPt,
  resolveFirstParagraphStyle,
  resolveHeadingStyle,
  resolvePartStyle,
  resolveSubtitleStyle,
  transformedText,
} from "./measures";
import { buildCornerOrnamentParagraphs, buildOrnamentParagraph } from "./ornaments";

const leading = (value: StyleValue | undefined): number | null => {
  if (value === null || value === undefined || value === "" || typeof value === "boolean") return null;
  const match = /^\s*(-?(?:\d+\.?\d*|\.\d+))/.exec(String(value));
  return match ? Number(match[1]) : null;
};
const nonZero = (value: number | undefined) => (value ? value : undefined);
const pageBreak = () => new Paragraph({ children: [new PageBreak()] });
const empty = () => new Paragraph({});

interface Margins {
  top: number;
  bottom: number;
  left: number;
  right: number;
  header: number;
  footer: number;
  gutter: number;
}

interface Ctx {
  /** The outline level of chapter headings: below the parts when the book shows parts. */
  chapterLevel: HeadingLevelValue;
  styles: StyleMap;
  body: BodyStyle;
  heading: HeadingStyle;
  subtitle: HeadingStyle;
  part: HeadingStyle;
  fp: Record<string, StyleValue>;
  library: OrnamentLibrary;
  pictures: ConversionOptions["pictures"];
  page: { width: number; height: number };
  margins: Margins;
}

// ---- The book ---------------------------------------------------------------------------

/** Content parsed on the page: the plain copy of its body's children (`htmlBytes`), null when blank. */
export type Parsed<T> = Omit<T, "content"> & { content: Uint8Array | null };

/** The book as the builder takes it: plain data that crosses to a worker. */
export interface DocxBook extends Pick<ExportRequest, "title" | "subtitle" | "author" | "trimSize" | "facingPages"> {
  /** The design's styles for print, by target. */
  styles: StyleMap;
  /** The ornaments the book uses, with their artwork as Word takes it. */
  library: OrnamentLibrary;
  /** The pictures of the text by their address in the content; one missing was left out. */
  pictures?: Record<string, DocxPicture>;
  chapters: Parsed<ChapterData>[];
  parts: ExportPartInput[];
  /** The front matter, its title page first when the book has one. */
  frontMatter: Parsed<ExportSectionInput>[];
  backMatter: Parsed<ExportSectionInput>[];
}

type Section = Parsed<ExportSectionInput>;
const contentOf = (parsed: { content: Uint8Array | null }) => (parsed.content ? htmlFromBytes(parsed.content) : null);

// ---- Heading styles ----------------------------------------------------------------------

type HeadingLevelValue = (typeof HeadingLevel)[keyof typeof HeadingLevel];
const HEADING_LEVELS = [HeadingLevel.HEADING_1, HeadingLevel.HEADING_2, HeadingLevel.HEADING_3] as const;
const deeper = (level: HeadingLevelValue): HeadingLevelValue => HEADING_LEVELS[Math.min(HEADING_LEVELS.indexOf(level as never) + 1, 2)]!;

// Part, chapter and section titles are in Word's heading styles, so that the navigation pane and a
// table of contents find them. The styles add only the outline level: every heading paragraph keeps
// its own direct formatting, and nothing of the builder's defaults (blue, its sizes) shows.
const headingStyle = (outlineLevel: number) => ({ run: {}, paragraph: { outlineLevel, keepNext: true } });
const HEADING_STYLE_DEFAULTS = { heading1: headingStyle(0), heading2: headingStyle(1), heading3: headingStyle(2) };

// ---- Running heads -----------------------------------------------------------------------

export interface RunningContext {
  title?: string;
  author?: string;
  chapterTitle?: string;
  chapterNumber?: string;
  partTitle?: string;
}

/** The context values a running head sets in its transform (the footer leaves the chapter title as it is). */
type Transformed = Partial<Record<keyof RunningContext, StyleValue | undefined>>;

function templateParagraph(template: string, context: RunningContext, run: Record<string, unknown>, transforms: Transformed = {}): Paragraph {
  if (!template) return empty();
  const children: ParagraphChild[] = [];
  for (const piece of template.split(/(%[a-z_]+%)/)) {
    if (!piece) continue;
    const keys: Record<string, keyof RunningContext> = {
      "%title%": "title",
      "%author%": "author",
      "%chapter_title%": "chapterTitle",
      "%chapter_number%": "chapterNumber",
      "%part_title%": "partTitle",
    };
    if (piece === "%page_number%") children.push(new TextRun({ ...run, children: [PageNumber.CURRENT] }));
    else if (Object.hasOwn(keys, piece)) children.push(new TextRun({ ...run, ...transformedText(context[keys[piece]!] ?? "", transforms[keys[piece]!]) }));
    else children.push(new TextRun({ ...run, text: piece }));
  }
  return new Paragraph({ alignment: "center", children });
}

export function buildHeaders(header: ResolvedStyle | undefined, footer: ResolvedStyle | undefined, context: RunningContext, facing: boolean) {
  const make = (style: ResolvedStyle | undefined, isHeader: boolean) => {
    const t = style?.typography;
    const run: Record<string, unknown> = { size: parsePtToHalfPts(t?.fontSize) ?? 18 };
    const font = cssToDocxFont(t?.fontFamily);
    if (font) run.font = font;
    const spacing = parseLetterSpacingToTwips(t?.letterSpacing, t?.fontSize);
    if (spacing) run.characterSpacing = spacing;
    const transform = t?.textTransform;
    const transforms: Transformed = { title: transform, author: transform, ...(isHeader ? { chapterTitle: transform } : {}) };
    const left = String(style?.runningContent?.leftPage ?? "");
    const right = String(style?.runningContent?.rightPage ?? "");
    const Kind = isHeader ? Header : Footer;
    if (facing) {
      return {
        default: new Kind({ children: [templateParagraph(right, context, run, transforms)] }),
        even: new Kind({ children: [templateParagraph(left, context, run, transforms)] }),
        first: new Kind({ children: [empty()] }),
      };
    }
    return {
      default: new Kind({ children: [templateParagraph(right || left, context, run, transforms)] }),
      first: new Kind({ children: [empty()] }),
    };
  };
  return { headers: make(header, true), footers: make(footer, false) };
}

const emptyHeaders = () => ({
  headers: { default: new Header({ children: [empty()] }), even: new Header({ children: [empty()] }), first: new Header({ children: [empty()] }) },
  footers: { default: new Footer({ children: [empty()] }), even: new Footer({ children: [empty()] }), first: new Footer({ children: [empty()] }) },
});

// ---- Title page -----------------------------------------------------------------------------

export function buildTitlePage(title: string, author: string | null, subtitle: string | null, titleStyle: ResolvedStyle | undefined, paragraphStyle: ResolvedStyle | undefined): Paragraph[] {
  const t = titleStyle?.typography;
  const e = titleStyle?.titlePageElements;
  const font = cssToDocxFont(t?.fontFamily);
  const bodyPt = leading(paragraphStyle?.typography.fontSize) ?? 11;
  const authorPt = resolveEmToPt(e?.authorFontSize, bodyPt) ?? 14;
  const bylinePt = resolveEmToPt(e?.bylineFontSize, bodyPt) ?? 10;
  const subtitlePt = resolveEmToPt(e?.subtitleFontSize, bodyPt) ?? 12;
  const gap = (value: StyleValue | undefined, size: number, fallback: number) => resolveEmToPt(value, size) ?? fallback;
  const bylineGap = gap(e?.bylineMarginTop, bylinePt, 24);
  const authorGap = gap(e?.authorMarginTop, authorPt, 4);
  const subtitleGap = gap(e?.subtitleMarginTop, subtitlePt, 6);
  const drop = parsePtToTwips(titleStyle?.spacing.marginTop) ?? 4800;
  const out = [
    new Paragraph({ spacing: { before: drop } }),
    new Paragraph({
      alignment: "center",
      spacing: { after: nonZero(parsePtToTwips(titleStyle?.spacing.marginBottom)) ?? 240 },
      children: [
        new TextRun({
          ...transformedText(title, t?.textTransform),
          font,
          size: parsePtToHalfPts(t?.fontSize) ?? 56,
          bold: isBold(t?.fontWeight),
          characterSpacing: parseLetterSpacingToTwips(t?.letterSpacing, t?.fontSize),
        }),
      ],
    }),
  ];
  if (subtitle) {
    out.push(
      new Paragraph({
        alignment: "center",
        spacing: { before: nearest(subtitleGap * 20) },
        children: [new TextRun({ text: subtitle, italics: true, size: nearest(subtitlePt * 2), font })],
      }),
    );
  }
  if (author) {
    out.push(
      new Paragraph({
        alignment: "center",
        spacing: { before: nearest(bylineGap * 20) },
        children: [new TextRun({ text: "by", size: nearest(bylinePt * 2), font, italics: e?.bylineFontStyle === "italic" })],
      }),
      new Paragraph({
        alignment: "center",
        spacing: { before: nearest(authorGap * 20) },
        children: [new TextRun({ text: author, size: nearest(authorPt * 2), font, bold: isBold(e?.authorFontWeight) })],
      }),
    );
  }
  return out;
}

// ---- Sections, parts, chapters -------------------------------------------------------------

const HEADINGLESS = new Set(["copyright", "dedication", "epigraph", "title-page"]);

function buildSectionContent(s: Section, back: boolean, request: DocxBook, c: Ctx): Paragraph[] {
  const target = getStyleTargetForSection(s.type, back ? "back" : "front");
  const style = target ? c.styles[target] : undefined;
  const out: Paragraph[] = [];
  if (style) out.push(...buildCornerOrnamentParagraphs(style.ornamentation as Record<string, StyleValue>, c.library, c.body, { margins: c.margins, pageSize: c.page }));
  const sb = style?.sectionBody;
  const sectionBody: BodyStyle = { ...c.body, firstLineIndent: 0 };
  if (sb) {
    const size = parsePtToHalfPts(sb.fontSize);
    if (size) sectionBody.size = size;
    if (sb.fontWeight !== null && sb.fontWeight !== undefined) sectionBody.bold = isBold(sb.fontWeight);
    if (sb.fontStyle === "italic") sectionBody.italic = true;
    const line = lineSpacing(sb.lineHeight);
    if (line) sectionBody.lineSpacing = line;
    if (sb.textAlign === "justify") sectionBody.justify = true;
    else if (sb.textAlign === "center") {
      sectionBody.alignment = "center";
      sectionBody.justify = false;
    }
    const before = parsePtToTwips(sb.marginTop);
    if (before) sectionBody.spaceBefore = before;
  }
  if (s.type === "title-page") {
    out.push(...buildTitlePage(request.title || s.label || "", request.author || null, back ? null : request.subtitle || null, c.styles.title_page, c.styles.paragraph));
    return out;
  }
  const t = style?.typography;
  if (!HEADINGLESS.has(s.type)) {
    out.push(
      new Paragraph({
        heading: c.chapterLevel,
        alignment: cssAlignToDocx(style?.alignment.textAlign) ?? "center",
        spacing: { before: parsePtToTwips(style?.spacing.marginTop) ?? 2880, after: parsePtToTwips(style?.spacing.marginBottom) ?? 720 },
        children: [
          new TextRun({
            ...transformedText(s.label ?? "", t?.textTransform),
            bold: isBold(t?.fontWeight),
            size: parsePtToHalfPts(t?.fontSize),
            font: cssToDocxFont(t?.fontFamily) ?? c.body.font,
            characterSpacing: parseLetterSpacingToTwips(t?.letterSpacing, t?.fontSize),
          }),
        ],
      }),
    );
  } else {
    out.push(new Paragraph({ spacing: { before: parsePtToTwips(style?.spacing.marginTop) ?? (s.type === "dedication" ? 3600 : 1200) } }));
    const align = cssAlignToDocx(style?.alignment.textAlign);
    if (align) {
      sectionBody.alignment = align;
      sectionBody.justify = false;
      if (align === "center") sectionBody.firstLineIndent = 0;
    }
    if (t?.fontStyle === "italic") sectionBody.italic = true;
    const size = parsePtToHalfPts(t?.fontSize);
    if (size) sectionBody.size = size;
    const line = lineSpacing(t?.lineHeight);
    if (line) sectionBody.lineSpacing = line;
  }
  out.push(...htmlToDocxParagraphs(contentOf(s), sectionBody, { ornamentLibrary: c.library, h2Style: c.styles.h2, pictures: c.pictures }));
  return out;
}

function composed(label: string, title: string, separator: string, rawLabel: string): string {
  if (!title) return label;
  if (!rawLabel) return title;
  return `${label}${separator} ${title}`;
}

function buildPartTitlePage(p: ExportPartInput, c: Ctx): Paragraph[] {
  const style = c.styles.part_title;
  const rawLabel = p.headingLabel ?? "";
  const label = rawLabel || p.title;
  const title = p.headingTitle ?? "";
  const layout = p.headingLayout || "stacked";
  const font = c.part.font ?? c.body.font;
  const size = c.part.size ?? 48;
  const bold = c.part.bold !== false;
  const run = { font, characterSpacing: c.part.letterSpacing };
  const out = [new Paragraph({ spacing: { before: parsePtToTwips(style?.spacing.marginTop) ?? 4320 } })];
  const o = style?.ornamentation;
  if (o?.ornamentAbove && typeof o.ornamentAbove === "string") out.push(buildOrnamentParagraph(o.ornamentAbove, resolvePositionSize(o, "Above") as number | null, c.library, c.body));
  const text = layout === "stacked" ? label : composed(label, title, p.headingSeparator ?? "", rawLabel);
  out.push(
    new Paragraph({
      heading: HeadingLevel.HEADING_1,
      alignment: "center",
      spacing: { after: parsePtToTwips(style?.spacing.marginBottom) ?? 240 },
      children: [new TextRun({ ...run, ...transformedText(text, c.part.textTransform), bold, size })],
    }),
  );
  if (layout === "stacked" && title) {
    const scale = leading(style?.chapterHeading.stackedTitleScale) || 0.67;
    out.push(
      new Paragraph({
        heading: HeadingLevel.HEADING_2,
        alignment: "center",
        spacing: { before: parsePtToTwips(style?.chapterHeading.stackedGap) ?? 120 },
        children: [new TextRun({ font, ...transformedText(title, c.part.textTransform), bold: false, size: nearest(size * scale) })],
      }),
    );
  }
  if (o?.ornamentBelow && typeof o.ornamentBelow === "string") out.push(buildOrnamentParagraph(o.ornamentBelow, resolvePositionSize(o, "Below") as number | null, c.library, c.body));
  return out;
}

function buildChapterContent(ch: Parsed<ChapterData>, c: Ctx): Paragraph[] {
  const style = c.styles.chapter_title;
  const label = ch.headingLabel ?? "";
  const title = ch.headingTitle ?? "";
  const layout = ch.headingLayout || "stacked";
  const separator = ch.headingSeparator ?? "";
  const font = c.heading.font ?? c.body.font;
  const size = c.heading.size ?? 36;
  const bold = c.heading.bold !== false;
  const top = c.heading.marginTop ?? 2880;
  const transform = (text: string) => transformedText(text, c.heading.textTransform);
  const o = (style?.ornamentation ?? {}) as Record<string, StyleValue>;
  const override = ((ch.ornamentOverrides as Record<string, unknown> | null | undefined)?.chapter_title ?? {}) as Record<string, StyleValue>;
  const above = (override.ornamentAbove || o.ornamentAbove) as string | null;
  const below = (override.ornamentBelow || o.ornamentBelow) as string | null;
  const aboveSize = (override.ornamentSizeAbove ?? resolvePositionSize(o, "Above")) as number | null;
  const belowSize = (override.ornamentSizeBelow ?? resolvePositionSize(o, "Below")) as number | null;
  const out: Paragraph[] = [];
  const withAbove = Boolean(above && c.library);
  if (above) {
    out.push(new Paragraph({ spacing: { before: top } }));
    out.push(buildOrnamentParagraph(above, aboveSize, c.library, c.body));
  }
  const before = withAbove ? 0 : top;
  const run = { font, characterSpacing: c.heading.letterSpacing };
  if (layout === "stacked") {
    if (label) {
      out.push(
        new Paragraph({
          heading: c.chapterLevel,
          alignment: "center",
          spacing: { before, after: title ? (parsePtToTwips(style?.chapterHeading.stackedGap) ?? 120) : 0 },
          children: [new TextRun({ ...run, ...transform(label), bold, size })],
        }),
      );
    }
    if (title) {
      const scale = leading(style?.chapterHeading.stackedTitleScale) || 1.0;
      out.push(
        new Paragraph({
          // Under its label, the title is one level below it; alone it is the chapter's heading.
          heading: label ? deeper(c.chapterLevel) : c.chapterLevel,
          alignment: "center",
          // Alone, the title takes the heading's top margin, as an inline heading without a label does.
          spacing: { after: 0, ...(label ? {} : { before }) },
          children: [new TextRun({ ...run, ...transform(title), bold: false, size: nearest(size * scale) })],
        }),
      );
    }
  } else {
    out.push(
      new Paragraph({
        heading: c.chapterLevel,
        alignment: "center",
        spacing: { before, after: 0 },
        children: [new TextRun({ ...run, ...transform(composed(label, title, separator, label)), bold, size })],
      }),
    );
  }
  if (below) out.push(buildOrnamentParagraph(below, belowSize, c.library, c.body));
  if (ch.subtitle) {
    const sub = c.subtitle;
    const hasSubtitleStyle = Boolean(c.styles.chapter_subtitle);
    out.push(
      new Paragraph({
        alignment: "center",
        spacing: { before: sub.marginTop ?? 0, after: sub.marginBottom ?? 240 },
        children: [
          new TextRun({
            text: ch.subtitle,
            font: sub.font ?? font,
            size: sub.size ?? size - 8,
            italics: hasSubtitleStyle ? sub.italic === true : true,
            bold: sub.bold === true,
            characterSpacing: sub.letterSpacing,
          }),
        ],
      }),
    );
  }
  if (!ch.subtitle && !below) out.push(new Paragraph({ spacing: { after: c.heading.marginBottom ?? 720 } }));
  const titlePage = style?.chapterHeading.titlePage === true ? "verso" : style?.chapterHeading.titlePage;
  if (titlePage === "verso") out.push(pageBreak());
  if (titlePage === "recto") out.push(pageBreak(), pageBreak());
  out.push(
    ...htmlToDocxParagraphs(contentOf(ch), c.body, {
      ornamentLibrary: c.library,
      pictures: c.pictures,
      // The chapter's own scene-break ornament, when it has one, in place of the book's.
      sceneBreakStyle: c.styles.scene_break && {
        ...c.styles.scene_break,
        ornamentation: applyChapterOrnamentOverrides(c.styles.scene_break.ornamentation, readChapterOrnamentOverrides(ch.ornamentOverrides), "scene_break"),
      },
      blockquoteStyle: c.styles.blockquote,
      h2Style: c.styles.h2,
      sceneHeaderStyle: c.styles.scene_header,
      sceneHeaderTitleStyle: c.styles.scene_header_title,
      sceneHeaderLocationStyle: c.styles.scene_header_location,
      sceneHeaderDateStyle: c.styles.scene_header_date,
      sceneHeaderTimelineStyle: c.styles.scene_header_timeline,
      fpStyle: c.fp,
    }),
  );
  return out;
}

// ---- Assembly -----------------------------------------------------------------------------

/** The Word document of the book. */
export async function buildDocxDocument(request: DocxBook): Promise<Document> {
  const page = pageSizeTwips(request.trimSize);
  const { styles, library, frontMatter, backMatter } = request;
  const body = resolveBodyStyle(styles);
  // A long book built on the page lets it repaint now and then.
  const pause = timeSlicer(12);

  const facing = request.facingPages === true;
  const margins: Margins = { top: 1440, bottom: 1440, left: 1440, right: 1440, header: 720, footer: 720, gutter: facing ? 360 : 0 };
  const showParts = request.parts.length >= 2;
  const c: Ctx = {
    chapterLevel: showParts ? HeadingLevel.HEADING_2 : HeadingLevel.HEADING_1,
    styles,
    body,
    heading: resolveHeadingStyle(styles),
    subtitle: resolveSubtitleStyle(styles),
    part: resolvePartStyle(styles),
    fp: resolveFirstParagraphStyle(styles),
    library,
    // Pictures are set no wider than the text (pixels of 15 twips).
    pictures: { library: request.pictures ?? {}, maxWidth: Math.floor((page.width - margins.left - margins.right - margins.gutter) / 15) },
    page,
    margins,
  };

  type Division = { kind: "part"; part: ExportPartInput } | { kind: "chapter"; chapter: Parsed<ChapterData>; part?: ExportPartInput };
  const divisions: Division[] = [];
  if (showParts) {
    for (const part of request.parts) {
      divisions.push({ kind: "part", part });
      for (const chapter of request.chapters) if (chapter.partId === part.id) divisions.push({ kind: "chapter", chapter, part });
    }
    // Chapters outside every listed part follow the parts rather than being dropped.
    for (const chapter of request.chapters) {
      if (!request.parts.some((p) => p.id === chapter.partId)) divisions.push({ kind: "chapter", chapter });
    }
  } else for (const chapter of request.chapters) divisions.push({ kind: "chapter", chapter });

  const pageProps = { size: { width: page.width, height: page.height }, margin: margins };
  const sections: ISectionOptions[] = [];
  if (facing) {
    const plain = (children: Paragraph[], first: boolean): ISectionOptions => ({
      properties: { page: pageProps, ...(first ? {} : { type: SectionType.ODD_PAGE }) },
      ...emptyHeaders(),
      children,
    });
    frontMatter.forEach((s, i) => sections.push(plain(buildSectionContent(s, false, request, c), i === 0)));
    for (const d of divisions) {
      await pause();
      if (d.kind === "part") sections.push(plain(buildPartTitlePage(d.part, c), false));
      else {
        const context: RunningContext = {
          title: request.title ?? "",
          author: request.author ?? "",
          chapterTitle: d.chapter.headingLabel || d.chapter.title,
          chapterNumber: d.chapter.headingLabel ?? "",
          partTitle: d.part ? d.part.headingLabel || d.part.title : "",
        };
        sections.push({
          properties: { page: pageProps, type: SectionType.ODD_PAGE, titlePage: true },
          ...buildHeaders(styles.running_header, styles.running_footer, context, true),
          children: buildChapterContent(d.chapter, c),
        });
      }
    }
    for (const s of backMatter) sections.push(plain(buildSectionContent(s, true, request, c), false));
  } else {
    const children: Paragraph[] = [];
    frontMatter.forEach((s, i) => {
      if (i > 0) children.push(pageBreak());
      children.push(...buildSectionContent(s, false, request, c));
    });
    for (const d of divisions) {
      await pause();
      children.push(pageBreak());
      children.push(...(d.kind === "part" ? buildPartTitlePage(d.part, c) : buildChapterContent(d.chapter, c)));
    }
    for (const s of backMatter) {
      children.push(pageBreak());
      children.push(...buildSectionContent(s, true, request, c));
    }
    const context: RunningContext = { title: request.title ?? "", author: request.author ?? "", chapterTitle: "", chapterNumber: "", partTitle: "" };
    sections.push({ properties: { page: pageProps }, ...buildHeaders(styles.running_header, styles.running_footer, context, false), children });
  }

  // The rule is written out: LibreOffice reads a line height without one as an exact height, and
  // the lines of a large title would overlap.
  const paragraphDefaults = body.lineSpacing ? { spacing: { line: body.lineSpacing, lineRule: LineRuleType.AUTO } } : undefined;
  return new Document({
    title: request.title,
    // The builder writes "Un-named" for a missing author; none set stays empty.
    creator: request.author ?? "",
    lastModifiedBy: request.author ?? "",
    description: "Generated by Proselane",
    evenAndOddHeaderAndFooters: facing,
    // A soft line break ends its line as typed: Word and LibreOffice would otherwise stretch a
    // justified line before it across the column.
    compatibility: { doNotExpandShiftReturn: true },
    styles: {
      default: {
        ...HEADING_STYLE_DEFAULTS,
        document: {
          run: { ...(body.font ? { font: body.font } : {}), ...(body.size ? { size: body.size } : {}) },
          ...(paragraphDefaults ? { paragraph: paragraphDefaults } : {}),
        },
      },
    },
    sections,
  });
}
