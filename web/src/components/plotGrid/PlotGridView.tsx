// The plot grid: plotlines by chapters, a beat per cell, story templates, and thread health.
import { ChevronDown, Plus, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useLabels } from "../../hooks/useLabels";
import { useEditorStore } from "../../stores/editorStore";
import { usePlotGridStore } from "../../stores/plotGridStore";
import { getChapterLabel, getNumberedIndex } from "../../services/import/labels/chapterLabels";
import { PALETTE, type Plotline, STORY_TEMPLATES, beatKey, plotlineHealth } from "../../services/storyBible/plotGrid";
import { openChapter } from "../organize/organizeModel";
import { Button } from "../ui/Button";
import "./plotGrid.css";

function TemplateMenu({ close }: { close: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) close();
    };
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [close]);
  return (
    <div ref={ref} className="pg-menu ui-menu" role="menu">
      <div className="pg-menu-head">Add from Template</div>
      {STORY_TEMPLATES.map((t) => (
        <button
          key={t.id}
          type="button"
          role="menuitem"
          className="pg-menu-item"
          onClick={() => {
            usePlotGridStore.getState().applyTemplate(t, useEditorStore.getState().chapters);
            close();
          }}
        >
          <strong>{t.name}</strong>
          <span>{t.description}</span>
        </button>
      ))}
    </div>
  );
}

function PlotlineName({ plotline }: { plotline: Plotline }) {
  const [editing, setEditing] = useState<string | null>(null);
  const commit = () => {
    const name = (editing ?? "").trim();
    if (name !== "" && name !== plotline.name) usePlotGridStore.getState().updatePlotline(plotline.id, { name });
    setEditing(null);
  };
  if (editing !== null)
    return (
      <input
        className="pg-name-input"
        autoFocus
        value={editing}
        onChange={(e) => setEditing(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === "Enter") commit();
          if (e.key === "Escape") setEditing(null);
        }}
      />
    );
  return (
    <span className="pg-name" title="Double-click to rename" onDoubleClick={() => setEditing(plotline.name)}>
      {plotline.name}
    </span>
  );
}

function ColorDot({ plotline }: { plotline: Plotline }) {
  const [open, setOpen] = useState(false);
  return (
    <span className="pg-color">
      <button type="button" className="pg-dot" title="Change color" style={{ background: plotline.color }} onClick={() => setOpen(!open)} />
      {open ? (
        <span className="pg-palette">
          {PALETTE.map((c) => (
            <button
              key={c}
              type="button"
              aria-label={c}
              className={`pg-dot${c === plotline.color ? " pg-dot-current" : ""}`}
              style={{ background: c }}
              onClick={() => {
                usePlotGridStore.getState().updatePlotline(plotline.id, { color: c });
                setOpen(false);
              }}
            />
          ))}
        </span>
      ) : null}
    </span>
  );
}

function BeatCell({ plotline, chapterId }: { plotline: Plotline; chapterId: string }) {
  const beat = usePlotGridStore((s) => s.beats[beatKey(plotline.id, chapterId)]);
  const [draft, setDraft] = useState<string | null>(null);
  if (draft !== null)
    return (
      <td className="pg-cell pg-cell-editing">
        <textarea
          autoFocus
          placeholder="Beat notes..."
          value={draft}
          onChange={(e) => setDraft(e.target.value)}
          onBlur={() => {
            if (draft !== null) usePlotGridStore.getState().setBeat(plotline.id, chapterId, draft);
            setDraft(null);
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.shiftKey) {
              e.preventDefault();
              usePlotGridStore.getState().setBeat(plotline.id, chapterId, draft);
              setDraft(null);
            }
            if (e.key === "Escape") setDraft(null);
          }}
        />
      </td>
    );
  return (
    <td className="pg-cell" title={beat ? "Click to edit" : "Click to add beat"} onClick={() => setDraft(beat?.text ?? "")}>
      {beat ? (
        <div className="pg-beat" style={{ borderLeftColor: plotline.color }}>
          {beat.text}
        </div>
      ) : (
        <span className="pg-add">+</span>
      )}
    </td>
  );
}

function ThreadHealth({ plotlines, chapterIds }: { plotlines: Plotline[]; chapterIds: string[] }) {
  const beats = usePlotGridStore((s) => s.beats);
  const [open, setOpen] = useState(true);
  if (plotlines.length === 0 || chapterIds.length === 0) return null;
  return (
    <section className="pg-health">
      <button type="button" className="pg-health-head" aria-expanded={open} onClick={() => setOpen(!open)}>
        Thread Health
      </button>
      {open ? (
        <ul>
          {plotlines.map((p) => {
            const h = plotlineHealth(p.id, chapterIds, beats);
            return (
              <li key={p.id} data-plotline={p.name}>
                <span className="pg-dot" style={{ background: p.color }} />
                <span className="pg-health-name">{p.name}</span>
                <span className={h.lowCoverage ? "pg-warn" : ""} title={`Covers ${h.beatCount} of ${chapterIds.length} chapters`}>
                  {h.coveragePct}%
                </span>
                <span className={h.longGap ? "pg-warn" : ""} title={`Longest stretch without a beat: ${h.longestGap} chapter${h.longestGap === 1 ? "" : "s"}`}>
                  gap {h.longestGap}
                </span>
                <span title="Where beats cluster in the manuscript">{h.shape}</span>
              </li>
            );
          })}
        </ul>
      ) : null}
    </section>
  );
}

export function PlotGridView() {
  const plotlines = usePlotGridStore((s) => s.plotlines);
  const chapters = useEditorStore((s) => s.chapters);
  const labels = useLabels();
  const [menu, setMenu] = useState(false);
  const rows = [...plotlines].sort((a, b) => a.order - b.order);
  const chapterIds = chapters.map((c) => c.id);
  // Deleted at once, beats and all.
  const remove = (p: Plotline) => usePlotGridStore.getState().deletePlotline(p.id);
  return (
    <div className="sb-view pg-view" data-view="plot-grid">
      <header className="pg-toolbar">
        <h2>Plot Grid</h2>
        <span className="pg-counts">
          {plotlines.length} {plotlines.length === 1 ? "plotline" : "plotlines"} × {chapters.length} {chapters.length === 1 ? "chapter" : "chapters"}
        </span>
        <span className="pg-split">
          <Button variant="secondary" size="sm" title="Add a blank plotline" onClick={() => usePlotGridStore.getState().addPlotline()}>
            <Plus size={14} /> Blank Plotline
          </Button>
          <Button variant="secondary" size="sm" title="Add from a story structure template" aria-label="Add from a story structure template" onClick={() => setMenu(!menu)}>
            <ChevronDown size={14} />
          </Button>
          {menu ? <TemplateMenu close={() => setMenu(false)} /> : null}
        </span>
      </header>
      {rows.length === 0 ? (
        <div className="sb-empty">
          <h3>Plot Grid</h3>
          <p>
            {chapters.length === 0
              ? "Add chapters to your manuscript first, then create plotlines to map your story."
              : "Add a plotline or apply a story template to start mapping your story structure."}
          </p>
        </div>
      ) : (
        <div className="pg-scroll">
          <table className="pg-table">
            <thead>
              <tr>
                <th className="pg-first">Plotlines</th>
                {chapters.map((c) => {
                  const label = getChapterLabel(c, getNumberedIndex(chapters, c.id), labels);
                  return (
                    <th key={c.id} title={`Go to ${label}${c.title ? `: ${c.title}` : ""}`} onClick={() => openChapter(c.id)}>
                      <div>{label}</div>
                      {c.title ? <div className="pg-chapter-title">{c.title}</div> : null}
                    </th>
                  );
                })}
              </tr>
            </thead>
            <tbody>
              {rows.map((p) => (
                <tr key={p.id}>
                  <td className="pg-first pg-row-head">
                    <ColorDot plotline={p} />
                    <PlotlineName plotline={p} />
                    <Button variant="icon" size="xs" className="pg-delete" title="Delete plotline" aria-label="Delete plotline" onClick={() => remove(p)}>
                      <Trash2 size={12} />
                    </Button>
                  </td>
                  {chapters.map((c) => (
                    <BeatCell key={c.id} plotline={p} chapterId={c.id} />
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <ThreadHealth plotlines={rows} chapterIds={chapterIds} />
    </div>
  );
}
