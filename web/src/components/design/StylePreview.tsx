// The style editor's preview: a sample page of the target being edited and a sample chapter,
// drawn with the book stylesheet and resolved styles of the active design.
import { type CSSProperties, type ReactNode, useMemo } from "react";
import {
  STYLE_GROUP_FIELDS,
  STYLE_TARGETS,
  STYLE_TARGET_LABELS,
  type ResolvedStyle,
  type StyleTarget,
} from "@proselane/shared/models/styleDefinition.js";
import {
  ATTRIBUTION_FONT_SIZE,
  ATTRIBUTION_FONT_STYLE,
  ATTRIBUTION_MARGIN_TOP_PT,
  ATTRIBUTION_TEXT_ALIGN,
} from "@proselane/shared/models/styleExportDefaults.js";
import { applyOpeningSceneToHtml, applySceneOpeningToHtml } from "@proselane/shared/models/styleOpeningScene.js";
import { type InlineStyle, generatePreviewStylesheet, resolvedToInlineStyle } from "../../services/export/styleCss";
import { DEFAULT_HEADER_ORDER, DEFAULT_HEADER_VISIBILITY, useEditorStore } from "../../stores/editorStore";
import { useStyleStore } from "../../stores/styleStore";
import type { StructuralLabels } from "../../services/import/labels/structuralLabels";
import { useLabels } from "../../hooks/useLabels";
import { opensTitlePage, previewChapterHeading, previewPartHeading } from "./manuscriptHeadings";
import {
  CornerOverlay,
  ExportTargetToggle,
  HeadingLines,
  PageBreakMarker,
  type PreviewTarget,
  SceneBreak,
  sanitizeMarkup,
  sectionBodyStyle,
  styleAttribute,
  titlePageElementStyles,
  useCustomOrnaments,
} from "./previewParts";
import { currentBookDesign } from "../../stores/bookExport";

export const PREVIEW_SCOPE = ".style-preview-content";

const BODY_TARGETS: ReadonlySet<string> = new Set([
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
]);
const NO_SAMPLE_PAGE: ReadonlySet<string> = new Set(["h2", "running_header", "running_footer"]);
const DISPLAY_PAGES: ReadonlySet<string> = new Set(["half_title_page", "title_page", "dedication", "epigraph", "copyright_page"]);
const CHAPTER_LIKE: ReadonlySet<string> = new Set(["prelude", "prologue", "interlude", "epilogue", "conclusion", "postlude", "coda"]);

const SAMPLE = {
  bookTitle: "The Quiet Harbour",
  author: "Eleanor Vance",
  dedication: "For my mother, who taught me to read by lamplight.",
  epigraph: "The sea does not reward those who are too anxious, too greedy, or too impatient.",
  epigraphSource: "\u2014 Anne Morrow Lindbergh",
  copyright: [
    "Copyright \u00a9 2026 Eleanor Vance",
    "All rights reserved.",
    "No part of this book may be reproduced without written permission of the publisher.",
    "ISBN 978-0-00-000000-0",
    "First Edition",
  ],
  opening:
    "The morning the letter came, the harbour lay so still that the boats seemed painted on it. Mara read the envelope twice before she understood that the handwriting was her own, twenty years younger.",
  plain: [
    "She carried it down to the quay and sat on the cold stones with her knees drawn up, the way she had as a girl. Gulls wheeled overhead, and somewhere a radio played a song she almost remembered.",
    "Inside was a single page. Her younger self had written in pencil, pressing so hard that the words stood up from the paper like braille.",
  ],
  sceneOpening:
    "By evening, the wind had turned. Mara walked the long way home, past the chandlery and the shuttered hotel, and told herself she was not looking for anyone.",
  afterBreak: "The lighthouse keeper's cottage still had its green door. Someone had painted it recently; the brush marks were fresh.",
  quote: "We are tied to the ocean. And when we go back to the sea, whether it is to sail or to watch, we are going back from whence we came.",
  quoteSource: "\u2014 John F. Kennedy",
  closing: "She knocked once, and waited, and the door opened before she had decided whether she wanted it to.",
  sectionBody:
    "This book would not exist without the patience of many people, and the harbour town that lent it its weather, its gossip and its light.",
  headerLines: { title: "The Letter", location: "Port Ellery", date: "March 3, 1923", timeline: "Day One" } as Record<string, string>,
};

/** The paragraph style with the author's own first-paragraph overrides laid over it. */
function firstParagraphStyle(resolved: Record<string, ResolvedStyle>): InlineStyle {
  const store = useStyleStore.getState();
  const first = resolved.first_paragraph!;
  const own: Record<string, Record<string, unknown>> = { typography: {}, spacing: {}, alignment: {} };
  for (const group of ["typography", "spacing", "alignment"] as const) {
    for (const field of STYLE_GROUP_FIELDS[group]) {
      const override = store.getUserOverride("first_paragraph", group, field);
      if (override !== undefined && override !== null) own[group]![field] = (first[group] as Record<string, unknown>)[field];
    }
  }
  return { ...resolvedToInlineStyle(resolved.paragraph), ...resolvedToInlineStyle(own as unknown as ResolvedStyle) };
}

const paddingByAlign = (align: unknown) => (align === "top" ? "1rem" : align === "bottom" ? "12rem" : "5rem");

function Html({ html, className }: { html: string; className?: string }) {
  return <div className={["preview-flow", className].filter(Boolean).join(" ")} dangerouslySetInnerHTML={{ __html: sanitizeMarkup(html) }} />;
}

function SamplePage({ target, resolved, labels }: { target: string; resolved: Record<string, ResolvedStyle>; labels: StructuralLabels }) {
  const ornaments = useCustomOrnaments();
  const own = resolved[target]!;
  const ownStyle = resolvedToInlineStyle(own) as CSSProperties;
  const spacing = own.spacing;

  if (DISPLAY_PAGES.has(target)) {
    const copyright = target === "copyright_page";
    const box: CSSProperties = {
      paddingTop: spacing.paddingTop ? String(spacing.paddingTop) : paddingByAlign(own.alignment.verticalAlign),
      paddingBottom: spacing.paddingBottom ? String(spacing.paddingBottom) : copyright ? "2rem" : "4rem",
      ...(copyright ? {} : { textAlign: "center" }),
    };
    const elementStyles = titlePageElementStyles(own.titlePageElements);
    const attribution = resolved.blockquote!.blockquoteAttribution;
    let content: ReactNode;
    if (target === "half_title_page") content = <h1 style={ownStyle}>{SAMPLE.bookTitle}</h1>;
    else if (target === "title_page") {
      content = (
        <>
          <h1 style={ownStyle}>{SAMPLE.bookTitle}</h1>
          <p className="subtitle" style={elementStyles.subtitle}>
            A Novel
          </p>
          <p className="byline" style={elementStyles.byline}>
            by
          </p>
          <p className="author" style={elementStyles.author}>
            {SAMPLE.author}
          </p>
        </>
      );
    } else if (copyright) {
      content = (
        <div className="copyright" style={ownStyle}>
          {SAMPLE.copyright.map((line) => (
            <p key={line} style={{ textIndent: 0, margin: "0.25em 0" }}>
              {line}
            </p>
          ))}
        </div>
      );
    } else if (target === "dedication") content = <p style={ownStyle}>{SAMPLE.dedication}</p>;
    else {
      // An explicit 0 stays 0; only a missing or unreadable value takes the default.
      const given = Number.parseFloat(String(attribution.attributionMarginTop ?? ""));
      const margin = Number.isFinite(given) ? given : ATTRIBUTION_MARGIN_TOP_PT;
      content = (
        <blockquote style={ownStyle}>
          {SAMPLE.epigraph}
          <br />
          <span
            className="attribution"
            style={{
              display: "inline-block",
              fontSize: String(attribution.attributionFontSize ?? ATTRIBUTION_FONT_SIZE),
              fontStyle: String(attribution.attributionFontStyle ?? ATTRIBUTION_FONT_STYLE),
              textAlign: String(attribution.attributionTextAlign ?? ATTRIBUTION_TEXT_ALIGN) as CSSProperties["textAlign"],
              marginTop: `${margin}pt`,
            }}
          >
            {SAMPLE.epigraphSource}
          </span>
        </blockquote>
      );
    }
    return (
      <div className="preview-page" style={box} data-sample={target}>
        <CornerOverlay resolved={own} ornaments={ornaments} />
        {content}
      </div>
    );
  }

  if (target === "part_title") {
    const heading = previewPartHeading("The Garden", 1, labels, own.chapterHeading);
    return (
      <div
        className="preview-page part-title"
        style={{
          textAlign: "center",
          paddingTop: spacing.paddingTop ? String(spacing.paddingTop) : paddingByAlign(own.alignment.verticalAlign),
          paddingBottom: spacing.paddingBottom ? String(spacing.paddingBottom) : "5rem",
        }}
        data-sample={target}
      >
        <HeadingLines
          level={1}
          resolved={own}
          label={heading.label}
          title={heading.title}
          layout={heading.layout}
          separator={heading.separator}
          defaultScale={0.75}
          titleClass="stacked-part-title"
          titleWeight="normal"
          withAlignment={false}
          ornaments={ornaments}
        />
      </div>
    );
  }

  const padded: CSSProperties = {
    paddingTop: spacing.paddingTop ? String(spacing.paddingTop) : "2rem",
    paddingBottom: spacing.paddingBottom ? String(spacing.paddingBottom) : "2rem",
  };
  const gap = spacing.marginBottom ? String(spacing.marginBottom) : "1rem";
  if (CHAPTER_LIKE.has(target)) {
    return (
      <div className="preview-page" style={padded} data-sample={target}>
        <h1 style={ownStyle}>{STYLE_TARGET_LABELS[target as StyleTarget]}</h1>
        <p style={{ ...(firstParagraphStyle(resolved) as CSSProperties), marginTop: gap }}>{SAMPLE.opening}</p>
        <p style={resolvedToInlineStyle(resolved.paragraph) as CSSProperties}>{SAMPLE.plain[0]}</p>
      </div>
    );
  }
  const body = sectionBodyStyle(resolved.paragraph!, own) as CSSProperties;
  const align = own.sectionBody.textAlign ?? own.alignment.textAlign;
  return (
    <div className="preview-page" style={padded} data-sample={target}>
      <CornerOverlay resolved={own} ornaments={ornaments} />
      <h1 style={ownStyle}>{STYLE_TARGET_LABELS[target as StyleTarget]}</h1>
      <p style={{ ...body, marginTop: gap, ...(align ? { textAlign: String(align) as CSSProperties["textAlign"] } : {}) }}>{SAMPLE.sectionBody}</p>
    </div>
  );
}

function SampleChapter({ resolved, labels }: { resolved: Record<string, ResolvedStyle>; labels: StructuralLabels }) {
  const ornaments = useCustomOrnaments();
  const order = useEditorStore((s) => s.sceneHeaderOrder) ?? DEFAULT_HEADER_ORDER;
  const visibility = useEditorStore((s) => s.sceneHeaderVisibility) ?? DEFAULT_HEADER_VISIBILITY;
  const chapter = resolved.chapter_title!;
  const heading = previewChapterHeading({ title: "A Beginning" }, 1, labels, chapter.chapterHeading);
  const titlePage = chapter.chapterHeading.titlePage;
  const paragraph = resolvedToInlineStyle(resolved.paragraph);
  const opening = resolved.first_paragraph!.openingScene;

  const header = order
    .filter((field) => visibility[field] !== false)
    .map((field) => {
      const style = { ...resolvedToInlineStyle(resolved[`scene_header_${field}`]) } as Record<string, string>;
      for (const key of Object.keys(style)) if (/^(margin|padding)/.test(key)) delete style[key];
      return `<p class="scene-header-${field}" style="${styleAttribute(style)}">${SAMPLE.headerLines[field]}</p>`;
    })
    .join("");
  const firstPart =
    `<div class="scene-header" style="${styleAttribute(resolvedToInlineStyle(resolved.scene_header))}">${header}</div>` +
    applyOpeningSceneToHtml(`<p style="${styleAttribute(firstParagraphStyle(resolved))}">${SAMPLE.opening}</p>`, opening) +
    SAMPLE.plain.map((text) => `<p>${text}</p>`).join("");
  const secondPart =
    applySceneOpeningToHtml(`<p style="${styleAttribute(paragraph)}">${SAMPLE.sceneOpening}</p>`, opening) +
    `<p>${SAMPLE.afterBreak}</p>` +
    `<blockquote><p>${SAMPLE.quote}</p><p class="attribution">${SAMPLE.quoteSource}</p></blockquote>` +
    `<p>${SAMPLE.closing}</p>`;

  return (
    <div className="preview-chapter" data-sample="chapter">
      <div className="chapter-heading">
        <HeadingLines
          level={1}
          resolved={chapter}
          label={heading.label}
          title={heading.title}
          layout={heading.layout}
          separator={heading.separator}
          defaultScale={1}
          titleClass="stacked-heading-title"
          withAlignment
          ornaments={ornaments}
        />
      </div>
      <p className="chapter-subtitle" style={resolvedToInlineStyle(resolved.chapter_subtitle) as CSSProperties}>
        An Early Promise
      </p>
      {opensTitlePage(titlePage) && <PageBreakMarker />}
      <Html html={firstPart} />
      <SceneBreak breakStyle={resolved.scene_break!} paragraph={resolved.paragraph!} ornaments={ornaments} fallback="* * *" />
      <Html html={secondPart} />
    </div>
  );
}

export interface StylePreviewProps {
  activeTarget: string;
  exportTarget: PreviewTarget;
  onExportTargetChange: (target: PreviewTarget) => void;
}

export function StylePreview({ activeTarget, exportTarget, onExportTargetChange }: StylePreviewProps) {
  const templates = useStyleStore((s) => s.templates);
  const activeTemplateId = useStyleStore((s) => s.activeTemplateId);
  const overrides = useStyleStore((s) => s.overrides);
  const ornaments = useCustomOrnaments();
  const theme = useEditorStore((s) => s.getEffectiveTheme());
  const labels = useLabels();

  const { resolved, stylesheet } = useMemo(() => {
    const store = useStyleStore.getState();
    const all = Object.fromEntries(STYLE_TARGETS.map((target) => [target, store.resolveTarget(target, exportTarget)])) as Record<string, ResolvedStyle>;
    return { resolved: all, stylesheet: generatePreviewStylesheet(currentBookDesign(), exportTarget, PREVIEW_SCOPE) };
    // The design is read through the store; these are the inputs it changes with.
  }, [templates, activeTemplateId, overrides, exportTarget, ornaments]);

  const paper: CSSProperties =
    exportTarget === "print"
      ? { width: "5in", padding: "1in 0.75in", background: "#ffffff", color: "#1a1a1a" }
      : { width: "100%", padding: "2rem 1.5rem", background: "#fafafa", color: "#1a1a1a" };
  const samplePage = !BODY_TARGETS.has(activeTarget) && !NO_SAMPLE_PAGE.has(activeTarget) && resolved[activeTarget];

  return (
    <div className="style-preview" data-theme={theme === "dark" ? "dark" : undefined}>
      <div className="style-preview-bar">
        <span className="style-preview-title">Preview</span>
        <ExportTargetToggle value={exportTarget} onChange={onExportTargetChange} />
      </div>
      <div className="style-preview-scroll">
        <style data-testid="style-preview-css">{stylesheet}</style>
        <div className="style-preview-content" style={paper} data-export-target={exportTarget}>
          {samplePage && (
            <>
              <SamplePage target={activeTarget} resolved={resolved} labels={labels} />
              <PageBreakMarker />
            </>
          )}
          <SampleChapter resolved={resolved} labels={labels} />
        </div>
      </div>
    </div>
  );
}
