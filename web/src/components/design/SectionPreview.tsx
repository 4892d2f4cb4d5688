// The active front- or back-matter section in its design: title page, display pages and
// headed sections, styled with no export target.
import { type CSSProperties, useMemo } from "react";
import { type ResolvedStyle, getStyleTargetForSection } from "@proselane/shared/models/styleDefinition.js";
import { resolvedToInlineStyle } from "../../services/export/styleCss";
import { sanitizeHtml } from "../../services/project/markdown";
import { useEditorStore } from "../../stores/editorStore";
import { getSectionLabel } from "../../services/project/sceneFiles";
import { useStyleStore } from "../../stores/styleStore";
import { CornerOverlay, sectionBodyStyle, titlePageElementStyles, useCustomOrnaments } from "./previewParts";
import "./design.css";

export type TitlePageRole = "title" | "subtitle" | "byline" | "author";

/** Roles of the title page's non-empty top-level elements, given their texts. */
export function titlePageRoles(texts: string[]): TitlePageRole[] {
  const n = texts.length;
  if (n === 0) return [];
  if (n === 1) return ["title"];
  const roles: TitlePageRole[] = texts.map(() => "subtitle");
  roles[0] = "title";
  const isBy = (text: string) => text.trim().toLowerCase() === "by";
  if (isBy(texts[n - 1]!)) roles[n - 1] = "byline";
  else {
    roles[n - 1] = "author";
    if (n >= 3 && isBy(texts[n - 2]!)) roles[n - 2] = "byline";
  }
  return roles;
}

const PAGE_BOX: CSSProperties = { position: "relative", maxWidth: 480, minHeight: 560, margin: "0 auto", padding: "2rem", boxSizing: "border-box" };
const NO_BOX_SPACING = { marginTop: 0, marginBottom: 0, paddingTop: 0, paddingBottom: 0 };

function TitlePage({ html, own }: { html: string; own: ResolvedStyle }) {
  const ornaments = useCustomOrnaments();
  const elements = useMemo(() => {
    const doc = new DOMParser().parseFromString(`<body>${html}</body>`, "text/html");
    return Array.from(doc.body.children)
      .map((el) => ({ html: el.innerHTML, text: (el.textContent ?? "").replace(/\s+/g, " ").trim() }))
      .filter((el) => el.text !== "");
  }, [html]);
  const roles = titlePageRoles(elements.map((e) => e.text));
  const { textAlign: _align, ...titleStyle } = resolvedToInlineStyle(own);
  const elementStyles = titlePageElementStyles(own.titlePageElements, roles.includes("byline"));
  const roleStyle = (role: TitlePageRole): CSSProperties => (role === "title" ? { ...(titleStyle as CSSProperties), ...NO_BOX_SPACING } : elementStyles[role]);
  return (
    <div
      className="preview-page title-page"
      style={{
        ...PAGE_BOX,
        textAlign: String(own.alignment.textAlign ?? "center") as CSSProperties["textAlign"],
        paddingTop: String(own.spacing.marginTop ?? "30%"),
      }}
    >
      <CornerOverlay resolved={own} ornaments={ornaments} />
      {elements.map((el, i) => (
        <p key={i} className={roles[i]} data-role={roles[i]} style={roleStyle(roles[i]!)} dangerouslySetInnerHTML={{ __html: el.html }} />
      ))}
    </div>
  );
}

export function SectionPreview() {
  const activeSectionId = useEditorStore((s) => s.activeSectionId);
  const front = useEditorStore((s) => s.frontMatter);
  const back = useEditorStore((s) => s.backMatter);
  useStyleStore((s) => s.templates);
  useStyleStore((s) => s.activeTemplateId);
  useStyleStore((s) => s.overrides);
  const ornaments = useCustomOrnaments();
  const section = [...front, ...back].find((s) => s.id === activeSectionId);
  if (!section) return null;

  const html = sanitizeHtml(section.content ?? "");
  const target = getStyleTargetForSection(section.type, section.category);
  const store = useStyleStore.getState();
  if (!target) {
    return (
      <div className="style-preview-scroll section-preview">
        <div className="preview-page" style={PAGE_BOX} dangerouslySetInnerHTML={{ __html: html }} />
      </div>
    );
  }
  const own = store.resolveTarget(target);
  const paragraph = store.resolveTarget("paragraph");
  let page;
  if (section.type === "title-page") page = <TitlePage html={html} own={own} />;
  else if (["copyright", "dedication", "epigraph"].includes(section.type)) {
    page = (
      <div className={`preview-page ${section.type}`} style={{ ...PAGE_BOX, ...(resolvedToInlineStyle(own) as CSSProperties) }}>
        <CornerOverlay resolved={own} ornaments={ornaments} />
        <div dangerouslySetInnerHTML={{ __html: html }} />
      </div>
    );
  } else {
    const body: Record<string, string> = { ...sectionBodyStyle(paragraph, own) };
    const align = own.sectionBody.textAlign ?? own.alignment.textAlign ?? paragraph.alignment.textAlign;
    if (align) body.textAlign = String(align);
    page = (
      <div className={`preview-page ${section.category === "back" ? "back-matter" : "front-matter"} ${section.type}`} style={PAGE_BOX}>
        <CornerOverlay resolved={own} ornaments={ornaments} />
        <h1 style={resolvedToInlineStyle(own) as CSSProperties}>{getSectionLabel(section.type)}</h1>
        <div className="section-body" style={body as CSSProperties} dangerouslySetInnerHTML={{ __html: html }} />
      </div>
    );
  }
  return <div className="style-preview-scroll section-preview">{page}</div>;
}
