// Pieces shared by the design previews: the print/ebook toggle, the page-break marker,
// ornaments and corner overlays, heading lines and scene breaks.
import type { CSSProperties, ReactNode } from "react";
import { type ExportTarget, type ResolvedStyle, STYLE_GROUP_FIELDS, type StyleValue } from "@proselane/shared/models/styleDefinition.js";
import { BODY_FONT_SIZE_PT, STACKED_HEADING_GAP_PT } from "@proselane/shared/models/styleExportDefaults.js";
import type { OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";
import { type StyleOrnament, resolveStyleOrnament } from "@proselane/shared/models/styleOrnamentRef.js";
import { type InlineStyle, resolvedToInlineStyle } from "../../services/export/styleCss";
import { sanitizeHtml } from "../../services/project/markdown";
import { useOrnamentStore } from "../../stores/ornamentStore";
import { OrnamentDisplay, TitleWithOrnaments } from "../ornaments/OrnamentRenderer";
import { Button } from "../ui/Button";
import { composeInlineHeading } from "../../services/import/labels/chapterLabels";

/** The project's own ornaments, as the style model reads them. */
export function useCustomOrnaments(): StyleOrnament[] {
  return useOrnamentStore((s) => s.customOrnaments) as StyleOrnament[];
}

/** Markup from project data, cleaned of scripts and event handlers before it enters the page. */
export function sanitizeMarkup(html: string): string {
  return sanitizeHtml(html);
}

export function ExportTargetToggle({ value, onChange }: { value: "print" | "ebook"; onChange: (value: "print" | "ebook") => void }) {
  return (
    <div className="style-preview-toggle" role="group">
      <Button variant="toggle" size="xs" title="Print preview" active={value === "print"} onClick={() => onChange("print")}>
        Print
      </Button>
      <Button variant="toggle" size="xs" title="Ebook preview" active={value === "ebook"} onClick={() => onChange("ebook")}>
        Ebook
      </Button>
    </div>
  );
}

export function PageBreakMarker() {
  return (
    <div className="page-break-marker" aria-hidden="true">
      <span>page break</span>
    </div>
  );
}

const numberValue = (value: StyleValue | undefined): number | null => {
  const n = typeof value === "number" ? value : value === null || value === undefined || value === "" ? NaN : Number(value);
  return Number.isFinite(n) && n > 0 ? n : null;
};

/** One ornament by id, drawn by the ornament renderer (artwork still loading shows its preview text). */
export function PreviewOrnament({
  id,
  size,
  ornaments,
  flipH = false,
  flipV = false,
  className,
  style,
}: {
  id: StyleValue | undefined;
  size?: StyleValue | undefined;
  ornaments: readonly StyleOrnament[];
  flipH?: boolean;
  flipV?: boolean;
  className?: string;
  style?: CSSProperties;
}) {
  if (typeof id !== "string" || !id || !resolveStyleOrnament(id, ornaments)) return null;
  return (
    <div className={["preview-ornament", className].filter(Boolean).join(" ")} style={style}>
      <OrnamentDisplay id={id} size={numberValue(size)} customOrnaments={ornaments as unknown as OrnamentDefinition[]} flipH={flipH} flipV={flipV} />
    </div>
  );
}

/** The corner ornament of a page drawn in its four corners, mirrored outwards. */
export function CornerOverlay({ resolved, ornaments }: { resolved: ResolvedStyle; ornaments: readonly StyleOrnament[] }) {
  const id = resolved.ornamentation.cornerOrnament;
  if (typeof id !== "string" || !id) return null;
  const size = resolved.ornamentation.cornerOrnamentSize;
  const corners: [string, boolean, boolean][] = [
    ["corner-tl", false, false],
    ["corner-tr", true, false],
    ["corner-bl", false, true],
    ["corner-br", true, true],
  ];
  return (
    <>
      {corners.map(([corner, flipH, flipV]) => (
        <PreviewOrnament key={corner} id={id} size={size} ornaments={ornaments} flipH={flipH} flipV={flipV} className={`corner-ornament ${corner}`} />
      ))}
    </>
  );
}

/** A heading's resolved style split: margins, paddings and the font size for the wrapper, the rest for the text. */
export function splitHeadingStyle(resolved: ResolvedStyle, withAlignment: boolean): { wrapper: InlineStyle; text: InlineStyle } {
  const inline = resolvedToInlineStyle(resolved);
  const wrapper: InlineStyle = {};
  const text: InlineStyle = {};
  for (const [key, value] of Object.entries(inline) as [keyof InlineStyle, string][]) {
    const toWrapper = /^(margin|padding)/.test(key) || key === "fontSize" || (withAlignment && key === "textAlign");
    (toWrapper ? wrapper : text)[key] = value;
  }
  return { wrapper, text };
}

/** A chapter or part heading: one line, or the label line with the title below it. */
export function HeadingLines({
  level,
  resolved,
  label,
  title,
  layout,
  separator,
  defaultScale,
  titleClass,
  titleWeight,
  withAlignment,
  ornaments,
}: {
  level: 1 | 2;
  resolved: ResolvedStyle;
  label: string;
  title: string;
  layout: "inline" | "stacked";
  separator: string;
  defaultScale: number;
  titleClass: string;
  titleWeight?: string;
  withAlignment: boolean;
  ornaments: readonly StyleOrnament[];
}) {
  const { wrapper, text } = splitHeadingStyle(resolved, withAlignment);
  const Tag = level === 1 ? "h1" : "h2";
  const heading = resolved.chapterHeading;
  const scale = numberValue(heading.stackedTitleScale) ?? defaultScale;
  const gap = heading.stackedGap ? String(heading.stackedGap) : `${STACKED_HEADING_GAP_PT}pt`;
  const headingText = layout === "inline" ? composeInlineHeading({ label, title, separator }) : label;
  return (
    <div className="preview-heading" style={wrapper as CSSProperties}>
      <TitleWithOrnaments
        ornamentation={resolved.ornamentation}
        customOrnaments={ornaments as unknown as OrnamentDefinition[]}
        stackedContent={
          layout === "stacked" && title ? (
            <p
              className={titleClass}
              style={{ ...(text as CSSProperties), textIndent: 0, marginTop: gap, marginBottom: 0, fontSize: `${scale}em`, ...(titleWeight ? { fontWeight: titleWeight } : {}) }}
            >
              {title}
            </p>
          ) : undefined
        }
      >
        <Tag className={layout === "inline" ? "inline-heading" : undefined} style={{ ...(text as CSSProperties), margin: 0 }}>
          {headingText}
        </Tag>
      </TitleWithOrnaments>
    </div>
  );
}

/** The scene break between two scenes: the break ornament, or the fallback. */
export function SceneBreak({
  breakStyle,
  paragraph,
  ornaments,
  fallback,
}: {
  breakStyle: ResolvedStyle;
  paragraph: ResolvedStyle;
  ornaments: readonly StyleOrnament[];
  fallback: ReactNode;
}) {
  const o = breakStyle.ornamentation;
  const style: CSSProperties = {
    ...(resolvedToInlineStyle(breakStyle) as CSSProperties),
    fontSize: paragraph.typography.fontSize ? String(paragraph.typography.fontSize) : `${BODY_FONT_SIZE_PT}pt`,
    textAlign: (o.ornamentHorizontalAlignment ? String(o.ornamentHorizontalAlignment) : "center") as CSSProperties["textAlign"],
  };
  if (o.ornamentSpacingAbove) style.marginTop = String(o.ornamentSpacingAbove);
  if (o.ornamentSpacingBelow) style.marginBottom = String(o.ornamentSpacingBelow);
  const ornament = typeof o.ornament === "string" && o.ornament ? resolveStyleOrnament(o.ornament, ornaments) : null;
  return (
    <div className="scene-break" style={style} data-testid="scene-break">
      {ornament ? <PreviewOrnament id={o.ornament} size={o.ornamentSize} ornaments={ornaments} flipH={!!o.ornamentFlipH} flipV={!!o.ornamentFlipV} /> : fallback}
    </div>
  );
}

/** The paragraph style without its indent, with every field the target's section-body group sets laid over it. */
export function sectionBodyStyle(paragraph: ResolvedStyle, target: ResolvedStyle): InlineStyle {
  const style: Record<string, string> = { ...resolvedToInlineStyle(paragraph) };
  delete style.textIndent;
  const body = (target.sectionBody ?? {}) as Record<string, StyleValue | undefined>;
  for (const field of STYLE_GROUP_FIELDS.sectionBody) {
    const value = body[field];
    if (value !== null && value !== undefined) style[field] = String(value);
  }
  return style as InlineStyle;
}

/**
 * The title page's subtitle, by-line and author styles from its element values; without a
 * by-line the author stands at the by-line's distance.
 */
export function titlePageElementStyles(elements: Record<string, StyleValue | undefined>, withByline = true): Record<"subtitle" | "byline" | "author", CSSProperties> {
  const given = (value: StyleValue | undefined, fallback: string) => String(value ?? fallback);
  return {
    subtitle: { fontSize: given(elements.subtitleFontSize, "0.85em"), marginTop: given(elements.subtitleMarginTop, "0.5em") },
    byline: {
      fontSize: given(elements.bylineFontSize, "0.75em"),
      ...(elements.bylineFontStyle ? { fontStyle: String(elements.bylineFontStyle) } : {}),
      marginTop: given(elements.bylineMarginTop, "2em"),
    },
    author: {
      fontSize: given(elements.authorFontSize, "1.25em"),
      ...(elements.authorFontWeight ? { fontWeight: String(elements.authorFontWeight) } : {}),
      marginTop: withByline ? given(elements.authorMarginTop, "0.25em") : given(elements.bylineMarginTop, "2em"),
    },
  };
}

/** An inline style as the text of a style attribute. */
export function styleAttribute(style: InlineStyle): string {
  return Object.entries(style)
    .map(([key, value]) => `${key.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)}: ${String(value).replace(/"/g, "&quot;")}`)
    .join("; ");
}

export type PreviewTarget = Exclude<ExportTarget, null>;
