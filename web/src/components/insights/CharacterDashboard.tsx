// The character dashboard: presence by chapter and scene, prominence, evolution and arc notes.
import { Users } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { type CharacterAggregate, type CharacterEvolution, TIER_COLOURS, TIER_LABELS, aggregateCharacterData, byTierAndFirstAppearance, isPresentIn, rankCharacters, scenePresenceColumns } from "../../services/insights/characters";
import { percent } from "../../services/insights/common";
import { getChapterLabel, getNumberedIndex } from "../../services/import/labels/chapterLabels";
import { useLabels } from "../../hooks/useLabels";
import { useEditorStore } from "../../stores/editorStore";
import { useCharacterStore } from "../../stores/characterStore";
import { TabGuidance } from "../guidance/GuidancePanel";
import { Button } from "../ui/Button";
import { ChapterLink } from "../ui/shared";
import { AnalyzeAllButton } from "./AnalyzeAllButton";
import { Treemap } from "./charts";
import { AnalysedCounter, DashboardFrame, NoChapters, activeTabOf, capitalise, plural } from "./frame";
import { AddToNotebookButton } from "../notebook/AddToNotebookButton";

const TABS = [
  { key: "timeline", label: "Chapter Presence", guidance: "Maps character appearances across the manuscript timeline. Clustering suggests some storylines crowd others." },
  { key: "presence", label: "Scene Presence", guidance: "Shows which characters appear in each chapter. Look for characters who vanish for long stretches — readers may forget them." },
  { key: "ranking", label: "Ranking", guidance: "Ranks characters by word count and appearance frequency. Verify that your protagonist leads and that secondary characters earn their page time." },
  { key: "evolution", label: "Evolution", guidance: "Tracks character arc progression. Look for flat lines (stagnant characters) or abrupt changes without setup." },
  { key: "arcs", label: "Arc Notes", guidance: "AI-generated notes about character development across the manuscript." },
] as const;

type Characters = ReturnType<typeof useCharacterStore.getState>["characters"];
const entriesOf = (characters: Characters) => characters as unknown as { id: string; name: string; aliases?: string[]; aiAliases?: string[] }[];

function TierBadge({ tier }: { tier: CharacterEvolution["tier"] }) {
  return (
    <span className="insights-badge" style={{ background: TIER_COLOURS[tier], color: "#fff" }}>
      {TIER_LABELS[tier]}
    </span>
  );
}

function PresenceTimeline({ aggregate }: { aggregate: CharacterAggregate }) {
  const rows = byTierAndFirstAppearance(aggregate.evolution);
  const n = aggregate.totalChapters;
  if (rows.length === 0) return <p className="insights-muted">No character data available from analysis.</p>;
  return (
    <div className="insights-matrix-scroll">
      <table className="insights-matrix" style={{ tableLayout: "fixed", width: "100%", minWidth: 180 + n * 24 }}>
        <colgroup>
          <col style={{ width: 180 }} />
        </colgroup>
        <thead>
          <tr>
            <th>Character</th>
            <th colSpan={n}>Chapter</th>
          </tr>
          <tr>
            <th>
              ( <strong>Bold</strong> = Major )
            </th>
            {Array.from({ length: n }, (_, i) => (
              <th key={i} title={`Chapter ${i + 1}`}>
                <ChapterLink chapterIndex={i}>{i + 1}</ChapterLink>
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((e) => {
            const present = aggregate.presenceMatrix.presence.get(e.name)!;
            return (
              <tr key={e.name}>
                <th title={`${e.name}${e.role ? ` (${e.role})` : ""} — ${e.chaptersPresent}/${n} chapters`} style={{ fontWeight: e.tier === "major" ? 700 : 400, textAlign: "left" }}>
                  {e.name}
                </th>
                {Array.from({ length: n }, (_, i) => (
                  <td key={i} title={`${e.name} — Ch ${i + 1}: ${present.has(i) ? "Present" : "Absent"}`}>
                    <span className={present.has(i) ? "insights-cell insights-cell-present" : "insights-cell insights-cell-absent"} />
                  </td>
                ))}
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

export function CharacterPresenceView({ evolution }: { evolution: readonly CharacterEvolution[] }) {
  const characters = useCharacterStore((s) => s.characters);
  const chapters = useEditorStore((s) => s.chapters);
  const scenes = useEditorStore((s) => s.scenes);
  const labels = useLabels();
  const [ready, setReady] = useState(false);
  useEffect(() => {
    const frame = requestAnimationFrame(() => setReady(true));
    return () => cancelAnimationFrame(frame);
  }, []);
  const ordered = useMemo(() => chapters.flatMap((c) => scenes.filter((s) => s.chapterId === c.id).sort((a, b) => a.order - b.order)), [chapters, scenes]);
  const columns = useMemo(() => scenePresenceColumns(entriesOf(characters), ordered, evolution), [characters, ordered, evolution]);
  if (characters.length === 0) {
    return (
      <div className="insights-empty">
        <strong>No characters yet</strong>
        <p>Add characters manually, or run Analyze All Chapters to auto-detect them.</p>
        <AnalyzeAllButton />
        <Button variant="secondary" size="sm" onClick={() => useEditorStore.getState().navigateToView("characters")}>
          Go to Characters
        </Button>
      </div>
    );
  }
  if (ordered.length === 0) {
    return (
      <div className="insights-empty">
        <strong>No scenes yet</strong>
        <p>Add scenes to track character presence.</p>
        <Button variant="secondary" size="sm" onClick={() => useEditorStore.getState().navigateToView("write")}>
          Start Writing
        </Button>
      </div>
    );
  }
  const open = (chapterId: string, sceneId: string) => {
    const editor = useEditorStore.getState();
    editor.setActiveChapter(chapterId);
    editor.setActiveScene(sceneId);
    editor.navigateToView("write");
  };
  return (
    <div className="insights-matrix-scroll" style={{ position: "relative" }}>
      {!ready && <div className="insights-loading">Loading…</div>}
      <table className="insights-matrix scene-presence" style={{ tableLayout: "fixed", width: "100%", minWidth: 224 + columns.length * 34 }}>
        <colgroup>
          <col style={{ width: 224 }} />
        </colgroup>
        <thead>
          <tr>
            <th>
              Character
              <div>
                ( <strong>Bold</strong> = Major )
              </div>
            </th>
            {columns.map((c) => (
              <th key={c.id} title={`${c.name} (${c.sceneCount} scenes)`} style={{ fontWeight: c.major ? 700 : 400 }}>
                <span className="vertical-name">{c.name.slice(0, 18)}</span>
              </th>
            ))}
          </tr>
          <tr>
            <th>{labels.scene} Count</th>
            {columns.map((c) => (
              <th key={c.id}>{c.sceneCount}</th>
            ))}
          </tr>
        </thead>
        {chapters.map((chapter) => {
          const own = ordered.filter((s) => s.chapterId === chapter.id);
          if (own.length === 0) return null;
          const label = getChapterLabel(chapter, getNumberedIndex(chapters, chapter.id), labels);
          return (
            <tbody key={chapter.id}>
              <tr>
                <th colSpan={columns.length + 1} style={{ textAlign: "left" }}>
                  {label}
                  {chapter.title ? `: ${chapter.title}` : ""}
                </th>
              </tr>
              {own.map((scene, k) => (
                <tr key={scene.id}>
                  <th style={{ textAlign: "left", fontWeight: 400 }}>
                    <span role="link" tabIndex={0} className="ui-chapter-link" onClick={() => open(chapter.id, scene.id)}>
                      {scene.title || `${labels.scene} ${k + 1}`}
                    </span>
                  </th>
                  {columns.map((c) => {
                    const present = isPresentIn(scene, c);
                    return (
                      <td key={c.id} title={`${c.name} — ${present ? "present" : "absent"}`}>
                        <span className={present ? "insights-cell insights-cell-present" : "insights-cell insights-cell-absent"} />
                      </td>
                    );
                  })}
                </tr>
              ))}
            </tbody>
          );
        })}
      </table>
    </div>
  );
}

function Ranking({ aggregate }: { aggregate: CharacterAggregate }) {
  const ranked = rankCharacters(aggregate.prominence);
  const n = aggregate.totalChapters;
  if (ranked.length === 0) return <p className="insights-muted">No character prominence data available.</p>;
  return (
    <div className="insights-stack">
      <Treemap
        items={ranked.map((r) => ({
          key: r.name,
          label: r.name,
          value: r.chaptersPresent,
          color: TIER_COLOURS[r.tier],
          count: `${r.chaptersPresent}/${n}`,
          tooltip: (
            <>
              <div style={{ color: TIER_COLOURS[r.tier] }}>{r.name}</div>
              <div>{`${TIER_LABELS[r.tier]} · ${r.chaptersPresent}/${n} chapters (${percent(r.chaptersPresent, n)}%)`}</div>
              {r.role && <div>{capitalise(r.role)}</div>}
            </>
          ),
        }))}
      />
      <ul className="insights-row-list prominence-list">
        {ranked.map((r) => (
          <li key={r.name} className="prominence-row">
            <TierBadge tier={r.tier} />
            <span style={{ fontWeight: r.tier === "major" ? 700 : 400, minWidth: 120 }}>{r.name}</span>
            <span className="insights-bar-track">
              <span
                className="insights-bar-fill"
                style={{ display: "block", width: `${n > 0 ? (r.chaptersPresent / n) * 100 : 0}%`, background: r.tier === "major" ? "var(--color-accent)" : r.tier === "supporting" ? "var(--color-text-muted)" : "var(--color-text-faint)", opacity: r.tier === "major" ? 0.9 : 0.6 }}
              />
            </span>
            <span className="insights-muted">{`${r.chaptersPresent}/${n} (${percent(r.chaptersPresent, n)}%)`}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

function Evolution({ aggregate }: { aggregate: CharacterAggregate }) {
  const cards = byTierAndFirstAppearance(aggregate.evolution);
  if (cards.length === 0) return <p className="insights-muted">No character evolution data available.</p>;
  return (
    <div className="insights-grid2">
      {cards.map((e) => (
        <article key={e.name} className="insights-card evolution-card">
          <TierBadge tier={e.tier} /> <strong>{e.name}</strong> {e.role && <span className="insights-muted">{e.role}</span>}
          <div>
            Chapters {e.firstAppearance}–{e.lastAppearance}
          </div>
          <div>{`${e.chaptersPresent}/${e.totalChapters} present (${percent(e.chaptersPresent, e.totalChapters)}%)`}</div>
          {e.gaps > 0 && (
            <div className="tone-warning">
              {plural(e.gaps, "gap")}
              <AddToNotebookButton text={`${e.name}: ${plural(e.gaps, "gap")} in chapters ${e.firstAppearance}–${e.lastAppearance}`} />
            </div>
          )}
        </article>
      ))}
    </div>
  );
}

function ArcNotes({ aggregate }: { aggregate: CharacterAggregate }) {
  const [open, setOpen] = useState<string | null>(null);
  if (aggregate.arcNotes.length === 0) return <p className="insights-muted">No character arc notes available.</p>;
  return (
    <ul className="insights-row-list">
      {aggregate.arcNotes.map(({ name, notes }) => (
        <li key={name}>
          <button type="button" className="insights-accordion" aria-expanded={open === name} onClick={() => setOpen(open === name ? null : name)}>
            <strong>{name}</strong> <span className="insights-muted">{notes.length} ch</span>
          </button>
          {open === name && (
            <ul>
              {notes.map((n) => (
                <li key={n.chapterIndex}>
                  <ChapterLink chapterIndex={n.chapterIndex}>Ch {n.chapterIndex + 1}</ChapterLink> {capitalise(n.arcContribution)}
                  <AddToNotebookButton text={`${name}, Ch ${n.chapterIndex + 1}: ${n.arcContribution}`} />
                </li>
              ))}
            </ul>
          )}
        </li>
      ))}
    </ul>
  );
}

export function CharacterDashboard() {
  const chapters = useEditorStore((s) => s.chapters);
  const characters = useCharacterStore((s) => s.characters);
  const stored = useEditorStore((s) => s.characterActiveTab);
  const aggregate = useMemo(() => aggregateCharacterData(chapters, entriesOf(characters)), [chapters, characters]);
  if (chapters.length === 0) return <NoChapters title="Characters" />;
  const tab = activeTabOf(TABS, stored);
  const guidance = TABS.find((t) => t.key === tab)!.guidance;
  return (
    <DashboardFrame
      view="character-tracking"
      icon={<Users size={18} />}
      title="Characters"
      subtitle="Character presence, prominence, and evolution across the manuscript"
      counters={
        aggregate && (
          <>
            <span>{aggregate.totalCharacters} characters</span>
            <AnalysedCounter analysed={aggregate.analyzedCount} total={aggregate.totalChapters} guide="character-arcs" />
          </>
        )
      }
      domain="characterTracking"
      empty={!aggregate}
      emptySubject="Character tracking"
      tabs={TABS}
      tab={tab}
      onTab={(key) => useEditorStore.setState({ characterActiveTab: key })}
    >
      {aggregate && (
        <>
          <TabGuidance text={guidance} />
          {tab === "timeline" && <PresenceTimeline aggregate={aggregate} />}
          {tab === "presence" && <CharacterPresenceView evolution={aggregate.evolution} />}
          {tab === "ranking" && <Ranking aggregate={aggregate} />}
          {tab === "evolution" && <Evolution aggregate={aggregate} />}
          {tab === "arcs" && <ArcNotes aggregate={aggregate} />}
        </>
      )}
    </DashboardFrame>
  );
}
