// The storyline: every scene as a node on a line, coloured by point of view and sized by words,
// grouped by story date when scenes carry dates, else by chapter.
import { useState } from "react";
import { useLabels } from "../../hooks/useLabels";
import { useCharacterStore } from "../../stores/characterStore";
import { useEditorStore } from "../../stores/editorStore";
import { useLocationStore } from "../../stores/locationStore";
import { getChapterHeading, getNumberedIndex } from "../../services/import/labels/chapterLabels";
import { type DateGroup, globalSceneOrder, groupByDate, nodeRadius, povColors, predominantColor, shortCount } from "../../services/storyBible/storyline";
import { COMMON_EMPTY_MESSAGE, InsightsEmptyState, InsightsSummaryHeader } from "../insights/frame";
import type { SceneRecord } from "../../services/project/manuscript";
import "./storyline.css";

const MUTED = "var(--color-text-muted)";

function SceneRow({ scene, index, largest, color, chapterLine }: { scene: SceneRecord; index: number; largest: number; color: string; chapterLine: string | null }) {
  const labels = useLabels();
  const character = useCharacterStore((s) => (scene.pov ? s.characters.find((c) => c.id === scene.pov) : undefined));
  const location = useLocationStore((s) => (scene.locationId ? s.locations.find((l) => l.id === scene.locationId) : undefined));
  const r = nodeRadius(scene.wordCount, largest);
  const open = () => {
    const editor = useEditorStore.getState();
    if (scene.chapterId) editor.setActiveChapter(scene.chapterId);
    editor.setActiveScene(scene.id);
    editor.navigateToView("write");
  };
  const words = scene.wordCount || 0;
  return (
    <li className="sl-row" onClick={open}>
      <span className="sl-node" style={{ width: r * 2, height: r * 2, background: color }}>
        {r > 16 ? shortCount(words) : null}
      </span>
      <div className="sl-text">
        <div className="sl-title">{scene.title || `${labels.scene} ${index + 1}`}</div>
        <div className="sl-meta">
          {chapterLine ? `${chapterLine} · ` : ""}
          {words.toLocaleString()} words
          {scene.pov ? ` · POV: ${character?.name ?? "Unknown"}` : ""}
          {location ? ` · ${location.name}` : ""}
        </div>
      </div>
    </li>
  );
}

function DateGroupBlock({ group, render, color }: { group: DateGroup<SceneRecord>; render: (s: SceneRecord) => React.ReactNode; color: string | null }) {
  const labels = useLabels();
  const [open, setOpen] = useState(false);
  const rows = <ul className={`sl-rows${group.scenes.length > 1 ? " sl-joined" : ""}`}>{group.scenes.map(render)}</ul>;
  if (group.label === null) return rows;
  const n = group.scenes.length;
  return (
    <section className="sl-group">
      <button type="button" className="sl-group-head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span className="sl-tile" style={{ background: color ?? MUTED }}>
          {group.parsed.year !== null ? <strong>{group.parsed.year}</strong> : null}
          {group.parsed.month ? <span>{group.parsed.month}</span> : null}
        </span>
        {group.parsed.supplemental ? <span className="sl-supplemental">({group.parsed.supplemental})</span> : null}
        <span className="sl-rule" />
        <span className="sl-toggle">
          {n} {labels.scene.toLowerCase()}
          {n === 1 ? "" : "s"}
        </span>
      </button>
      {open ? rows : null}
    </section>
  );
}

export function StorylineView() {
  const chapters = useEditorStore((s) => s.chapters);
  const scenes = useEditorStore((s) => s.scenes);
  const characters = useCharacterStore((s) => s.characters);
  const labels = useLabels();
  const ordered = globalSceneOrder(chapters, scenes);
  const analysed = chapters.some((c) => c.lastAnalyzedAt);
  const dateMode = ordered.some((s) => s.timelineDate && s.timelineDate.trim() !== "");
  const colors = povColors(ordered);
  const largest = Math.max(0, ...ordered.map((s) => s.wordCount || 0));
  const position = new Map(ordered.map((s, i) => [s.id, i]));
  const chapterLine = (chapterId: string | null) => {
    const c = chapters.find((x) => x.id === chapterId);
    return c ? getChapterHeading(c, getNumberedIndex(chapters, c.id), labels) : null;
  };
  const row = (withChapter: boolean) => (s: SceneRecord) => (
    <SceneRow key={s.id} scene={s} index={position.get(s.id) ?? 0} largest={largest} color={(s.pov && colors.get(s.pov)) || MUTED} chapterLine={withChapter ? chapterLine(s.chapterId) : null} />
  );
  const sceneWord = labels.scene.toLowerCase();
  return (
    <div className="insights-view sl-view" data-view="storyline">
      <header className="insights-header">
        <div>
          <h2>Storyline</h2>
          <p className="insights-subtitle">Scene-level narrative flow across chapters and timelines</p>
        </div>
        <div className="insights-header-counters">
          <span>
            {ordered.length} {sceneWord}
            {ordered.length === 1 ? "" : "s"}
          </span>
          {dateMode ? <span>Grouped by date</span> : null}
        </div>
      </header>
      <InsightsSummaryHeader domain="storyline" />
      {ordered.length === 0 || !analysed ? (
        <InsightsEmptyState subject="Storyline" message={COMMON_EMPTY_MESSAGE} />
      ) : (
        <div className="sl-body">
          <div className="insights-scroll sl-main">
            {dateMode
              ? groupByDate(ordered).map((g, i) => <DateGroupBlock key={`${g.key}-${i}`} group={g} render={row(true)} color={predominantColor(g.scenes, colors)} />)
              : chapters.map((c) => {
                  const own = ordered.filter((s) => s.chapterId === c.id);
                  return (
                    <section key={c.id} className="sl-group">
                      <div className="sl-group-head sl-chapter-head">
                        <span>{getChapterHeading(c, getNumberedIndex(chapters, c.id), labels)}</span>
                        <span className="sl-rule" />
                        <span>{own.reduce((n, s) => n + (s.wordCount || 0), 0).toLocaleString()} words</span>
                      </div>
                      <ul className={`sl-rows${own.length > 1 ? " sl-joined" : ""}`}>{own.map(row(false))}</ul>
                    </section>
                  );
                })}
          </div>
          {colors.size > 0 || ordered.some((s) => !s.pov) ? (
            <aside className="sl-legend">
              <h4>Character POV Legend</h4>
              {[...colors].map(([pov, color]) => (
                <div key={pov} className="sl-legend-item">
                  <span className="sl-dot" style={{ background: color }} />
                  {characters.find((c) => c.id === pov)?.name ?? "Unknown"}
                </div>
              ))}
              {ordered.some((s) => !s.pov) ? (
                <div className="sl-legend-item">
                  <span className="sl-dot" style={{ background: MUTED }} />
                  <em>Narrator</em>
                </div>
              ) : null}
            </aside>
          ) : null}
        </div>
      )}
    </div>
  );
}
