// The active chapter as the book will show it: part and chapter headings, scene headers,
// scene breaks and the text with its opening treatments, for print or for ebook.
import { type CSSProperties, useEffect, useMemo, useRef, useState } from "react";
import type { OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";
import type { ResolvedStyle } from "@proselane/shared/models/styleDefinition.js";
import { applyOpeningSceneToHtml, applySceneOpeningToHtml } from "@proselane/shared/models/styleOpeningScene.js";
import { EDITOR_CONTENT_CLASS, generatePreviewStylesheet, resolvedToInlineStyle } from "../../services/export/styleCss";
import { sanitizeHtml } from "../../services/project/markdown";
import { type SceneRecord, useEditorStore } from "../../stores/editorStore";
import { useLocationStore } from "../../stores/locationStore";
import { useStyleStore } from "../../stores/styleStore";
import { useLabels } from "../../hooks/useLabels";
import {
  deduplicateHeaderLines,
  getEffectiveHeaderOrder,
  getEffectiveHeaderVisibility,
  resolveSceneHeaderLines,
} from "../../services/project/sceneHeaders";
import { composeInlineHeading, getNumberedIndex } from "../../services/import/labels/chapterLabels";
import { isBarePartTitle, opensTitlePage, previewChapterHeading, previewPartHeading } from "./manuscriptHeadings";
import { fillOrnamentNodes } from "./ornamentNodes";
import { ExportTargetToggle, HeadingLines, PageBreakMarker, type PreviewTarget, SceneBreak, useCustomOrnaments } from "./previewParts";
import "./design.css";
import { currentBookDesign } from "../../stores/bookExport";

const TARGETS = [
  "chapter_title",
  "chapter_subtitle",
  "part_title",
  "scene_break",
  "scene_header",
  "scene_header_title",
  "scene_header_location",
  "scene_header_date",
  "scene_header_timeline",
  "first_paragraph",
  "paragraph",
] as const;

type HeaderLine = ReturnType<typeof resolveSceneHeaderLines>[number];

function SceneHeader({ lines, resolved }: { lines: HeaderLine[]; resolved: Record<string, ResolvedStyle> }) {
  if (!lines.length) return null;
  return (
    <div className="scene-header" style={resolvedToInlineStyle(resolved.scene_header) as CSSProperties}>
      {lines.map((line) => {
        const style = { ...resolvedToInlineStyle(resolved[`scene_header_${line.field}`]) } as Record<string, string>;
        for (const key of Object.keys(style)) if (/^(margin|padding)/.test(key)) delete style[key];
        return (
          <p key={line.field} className={`scene-header-${line.field}`} style={style as CSSProperties}>
            {line.value}
          </p>
        );
      })}
    </div>
  );
}

/** Advances to the next or previous chapter after three wheel turns past the end of the preview. */
function useChapterWheel(scroller: React.RefObject<HTMLDivElement | null>) {
  const count = useRef<{ direction: number; turns: number }>({ direction: 0, turns: 0 });
  return (event: React.WheelEvent) => {
    const state = useEditorStore.getState();
    const el = scroller.current;
    if (!state.continuousScrollEnabled || !el) return;
    const direction = event.deltaY > 0 ? 1 : event.deltaY < 0 ? -1 : 0;
    const atBottom = el.scrollTop + el.clientHeight >= el.scrollHeight - 1;
    const atTop = el.scrollTop <= 0;
    if (!direction || (direction > 0 && !atBottom) || (direction < 0 && !atTop)) {
      count.current = { direction: 0, turns: 0 };
      return;
    }
    count.current = count.current.direction === direction ? { direction, turns: count.current.turns + 1 } : { direction, turns: 1 };
    if (count.current.turns < 3) return;
    count.current = { direction: 0, turns: 0 };
    const at = state.chapters.findIndex((c) => c.id === state.activeChapterId);
    const next = state.chapters[at + direction];
    if (at < 0 || !next) return;
    state.setActiveChapter(next.id);
    setTimeout(() => {
      if (scroller.current) scroller.current.scrollTop = direction > 0 ? 0 : scroller.current.scrollHeight;
    }, 50);
  };
}

export function ManuscriptPreview() {
  const [exportTarget, setExportTarget] = useState<PreviewTarget>("print");
  const [revision, setRevision] = useState(0);
  const scroller = useRef<HTMLDivElement>(null);
  const onWheel = useChapterWheel(scroller);

  const templates = useStyleStore((s) => s.templates);
  const activeTemplateId = useStyleStore((s) => s.activeTemplateId);
  const overrides = useStyleStore((s) => s.overrides);
  const ornaments = useCustomOrnaments();
  const chapters = useEditorStore((s) => s.chapters);
  const allScenes = useEditorStore((s) => s.scenes);
  const parts = useEditorStore((s) => s.parts);
  const activeChapterId = useEditorStore((s) => s.activeChapterId);
  const activeSceneId = useEditorStore((s) => s.activeSceneId);
  const order = getEffectiveHeaderOrder(useEditorStore((s) => s.sceneHeaderOrder));
  const visibility = getEffectiveHeaderVisibility(useEditorStore((s) => s.sceneHeaderVisibility));
  const labels = useLabels();
  const locations = useLocationStore((s) => s.locations);

  const { resolved, stylesheet } = useMemo(() => {
    const store = useStyleStore.getState();
    const all = Object.fromEntries(TARGETS.map((t) => [t, store.resolveTarget(t, exportTarget)])) as Record<string, ResolvedStyle>;
    return { resolved: all, stylesheet: generatePreviewStylesheet(currentBookDesign(), exportTarget) };
  }, [templates, activeTemplateId, overrides, exportTarget, ornaments]);

  const chapter = chapters.find((c) => c.id === activeChapterId);
  const scenes = useMemo(
    () => allScenes.filter((s) => s.chapterId === activeChapterId).sort((a, b) => a.order - b.order),
    [allScenes, activeChapterId],
  );

  // The scene HTML is parsed again only when it, the ornaments or their artwork change, not with the design.
  const filledHtml = useMemo(
    () =>
      scenes.map((scene: SceneRecord) =>
        fillOrnamentNodes(sanitizeHtml(scene.content ?? ""), ornaments as unknown as OrnamentDefinition[], () => setRevision((r) => r + 1)),
      ),
    [scenes, ornaments, revision],
  );
  const sceneHtml = useMemo(() => {
    const opening = resolved.first_paragraph!.openingScene;
    return filledHtml.map((html, index) => (index === 0 ? applyOpeningSceneToHtml(html, opening) : applySceneOpeningToHtml(html, opening)));
  }, [filledHtml, resolved]);

  useEffect(() => {
    if (!activeSceneId) return;
    const frame = requestAnimationFrame(() => {
      scroller.current?.querySelector(`[data-scene-id="${CSS.escape(activeSceneId)}"]`)?.scrollIntoView?.({ behavior: "smooth", block: "start" });
    });
    return () => cancelAnimationFrame(frame);
  }, [activeSceneId]);

  if (!chapter) return null;

  const state = useEditorStore.getState();
  const showParts = parts.length > 1;
  const partIndex = chapter.partId ? parts.findIndex((p) => p.id === chapter.partId) : -1;
  const firstOfPart = partIndex >= 0 && chapters.find((c) => c.partId === chapter.partId)?.id === chapter.id;
  const partStyle = resolved.part_title!;
  const part = showParts && firstOfPart ? previewPartHeading(parts[partIndex]!.title, partIndex + 1, labels, partStyle.chapterHeading) : null;
  const heading = previewChapterHeading(chapter, getNumberedIndex(chapters, chapter.id), labels, resolved.chapter_title!.chapterHeading);
  const subtitle = scenes[0]?.chapterSubtitle;
  const locationName = (id: string) => locations.find((l) => l.id === id)?.name ?? null;

  let previous: HeaderLine[] | null = null;
  const column: CSSProperties =
    exportTarget === "print"
      ? { width: "5in", maxWidth: "100%", padding: "0.5rem 0.75rem", margin: "0 auto", transition: "all 0.2s" }
      : { width: "100%", padding: "0.5rem 0.25rem", transition: "all 0.2s" };

  return (
    <div className="style-preview manuscript-preview-panel">
      <div className="style-preview-bar">
        <span className="style-preview-title">Preview</span>
        <ExportTargetToggle value={exportTarget} onChange={setExportTarget} />
      </div>
      <div className="manuscript-preview style-preview-scroll" ref={scroller} onWheel={onWheel}>
        <style>{stylesheet}</style>
        <div style={column}>
          <div className={EDITOR_CONTENT_CLASS}>
            {part && (
              <>
                {part.layout === "stacked" ? (
                  <HeadingLines
                    level={2}
                    resolved={partStyle}
                    label={part.label}
                    title={part.title && !isBarePartTitle(part.title) ? part.title : ""}
                    layout="stacked"
                    separator=""
                    defaultScale={0.75}
                    titleClass="stacked-part-title"
                    titleWeight="normal"
                    withAlignment={false}
                    ornaments={ornaments}
                  />
                ) : (
                  <HeadingLines level={2} resolved={partStyle} label={composeInlineHeading(part)} title="" layout="inline" separator="" defaultScale={0.75} titleClass="stacked-part-title" withAlignment={false} ornaments={ornaments} />
                )}
                <PageBreakMarker />
              </>
            )}
            <div className="chapter-heading">
              <HeadingLines
                level={1}
                resolved={resolved.chapter_title!}
                label={heading.label}
                title={heading.title}
                layout={heading.layout}
                separator={heading.separator}
                defaultScale={1}
                titleClass="stacked-heading-title"
                withAlignment={false}
                ornaments={ornaments}
              />
            </div>
            {subtitle && (
              <p className="chapter-subtitle" style={resolvedToInlineStyle(resolved.chapter_subtitle) as CSSProperties}>
                {subtitle}
              </p>
            )}
            {opensTitlePage(heading.titlePage) && <PageBreakMarker />}
            {scenes.map((scene, index) => {
              const lines = resolveSceneHeaderLines({ scene, effectiveContext: state.getEffectiveSceneContext(scene.id), headerOrder: order, headerVisibility: visibility, resolveLocationName: locationName });
              const shown = deduplicateHeaderLines(lines, previous).filter((line) => (scene.headerVisibility as Record<string, unknown> | null)?.[line.field] !== false);
              previous = lines;
              const breakStyle = resolved.scene_break!;
              const hasOrnament = typeof breakStyle.ornamentation.ornament === "string" && !!breakStyle.ornamentation.ornament;
              return (
                <div key={scene.id} data-scene-id={scene.id}>
                  {index > 0 &&
                    (hasOrnament ? (
                      <SceneBreak breakStyle={breakStyle} paragraph={resolved.paragraph!} ornaments={ornaments} fallback={null} />
                    ) : (
                      <hr className="scene-break" style={resolvedToInlineStyle(breakStyle) as CSSProperties} />
                    ))}
                  <SceneHeader lines={shown} resolved={resolved} />
                  <div className="preview-flow" dangerouslySetInnerHTML={{ __html: sceneHtml[index] ?? "" }} />
                </div>
              );
            })}
          </div>
        </div>
      </div>
    </div>
  );
}
