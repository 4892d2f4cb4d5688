// The themes & motifs dashboard: themes found by the keyword catalogue, by chapter and type.
import { Sparkles } from "lucide-react";
import { useMemo, useState } from "react";
import { percent } from "../../services/insights/common";
import { THEME_TYPES, type ThematicAggregate, type ThemeType, aggregateThematicData } from "../../services/insights/themes";
import { useEditorStore } from "../../stores/editorStore";
import { TabGuidance } from "../guidance/GuidancePanel";
import { ChapterLink } from "../ui/shared";
import { StackedAreaChart, Treemap } from "./charts";
import { AnalysedCounter, DashboardFrame, NoChapters, activeTabOf, capitalise } from "./frame";
import { AddToNotebookButton } from "../notebook/AddToNotebookButton";
import { useWidth } from "./useSize";

const TABS = [
  { key: "frequency", label: "Frequency" },
  { key: "timeline", label: "Timeline" },
  { key: "evolution", label: "Evolution" },
  { key: "emotional", label: "Emotional Curve" },
] as const;

const TYPES: ThemeType[] = ["emotional", "symbolic", "situational"];

/** A chapter column of the motif timeline: the width beside the labels shared out, 18 to 32 px. */
export const timelineColumnWidth = (available: number, chapters: number): number =>
  Math.min(32, Math.max(18, Math.floor((available - 120 - 8) / Math.max(1, chapters))));

function Timeline({ aggregate }: { aggregate: ThematicAggregate }) {
  const { themes, chapterCount: n } = aggregate.motifTimeline;
  const [scroll, available] = useWidth<HTMLDivElement>();
  if (themes.length === 0) return <p className="insights-muted">No motif data to display.</p>;
  const column = timelineColumnWidth(available, n);
  return (
    <div className="insights-matrix-scroll" ref={scroll}>
      <table className="insights-matrix" style={{ tableLayout: "fixed", width: 120 + n * column }}>
        <colgroup>
          <col style={{ width: 120 }} />
          {Array.from({ length: n }, (_, i) => (
            <col key={i} style={{ width: column }} />
          ))}
        </colgroup>
        <thead>
          <tr>
            <th />
            {Array.from({ length: n }, (_, i) => (
              <th key={i} title={`Chapter ${i + 1}`}>
                <ChapterLink chapterIndex={i}>{i + 1}</ChapterLink>
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {themes.map((t) => {
            const present = new Set(t.chapters);
            return (
              <tr key={t.theme}>
                <th title={`${t.theme} (${THEME_TYPES[t.type].label})`} style={{ textAlign: "left", fontWeight: 400 }}>
                  {capitalise(`${t.theme} (${t.count})`)}
                </th>
                {Array.from({ length: n }, (_, i) => (
                  <td key={i} title={`${t.theme} — Ch ${i + 1}: ${present.has(i) ? "Present" : "Absent"}`}>
                    <span className="insights-cell" style={{ background: present.has(i) ? THEME_TYPES[t.type].colour : "color-mix(in srgb, var(--color-border) 50%, transparent)" }} />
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

function Evolution({ aggregate }: { aggregate: ThematicAggregate }) {
  const [open, setOpen] = useState<string | null>(null);
  if (aggregate.themeEvolution.length === 0) return <p className="insights-muted">No theme evolution data available.</p>;
  return (
    <ul className="insights-row-list">
      {aggregate.themeEvolution.map((e) => (
        <li key={e.theme}>
          <button type="button" className="insights-accordion" aria-expanded={open === e.theme} onClick={() => setOpen(open === e.theme ? null : e.theme)}>
            <strong>{capitalise(e.theme)}</strong>
            <span className="insights-badge" style={{ color: THEME_TYPES[e.type].colour }}>
              {THEME_TYPES[e.type].label}
            </span>
            <span className="insights-muted">{e.count} ch</span>
          </button>
          {open === e.theme && (
            <div className="theme-evolution-detail">
              <div>
                First: <ChapterLink chapterIndex={e.firstAppearance - 1}>Ch {e.firstAppearance}</ChapterLink> Last: <ChapterLink chapterIndex={e.lastAppearance - 1}>Ch {e.lastAppearance}</ChapterLink>
              </div>
              {e.intensifiesAt.length > 0 && (
                <div>
                  Intensifies: {e.intensifiesAt.map((r) => `Ch ${r.start}–${r.end}`).join(", ")}
                  <AddToNotebookButton text={`Theme "${e.theme.toLowerCase()}": Intensifies at ${e.intensifiesAt.map((r) => `Ch ${r.start}–${r.end}`).join(", ")}`} />
                </div>
              )}
              {e.fadesAt.length > 0 && (
                <div>
                  <span className="tone-warning">Fades: </span>
                  {e.fadesAt.map((f, i) => (
                    <span key={f.afterChapter}>
                      {i > 0 && ", "}
                      after <ChapterLink chapterIndex={f.afterChapter - 1}>Ch {f.afterChapter}</ChapterLink> ({f.gap} ch gap)
                    </span>
                  ))}
                  <AddToNotebookButton text={`Theme "${e.theme.toLowerCase()}": Fades ${e.fadesAt.map((f) => `after Ch ${f.afterChapter} (${f.gap} ch gap)`).join(", ")}`} />
                </div>
              )}
            </div>
          )}
        </li>
      ))}
    </ul>
  );
}

export function ThemeDashboard() {
  const chapters = useEditorStore((s) => s.chapters);
  const stored = useEditorStore((s) => s.themeActiveTab);
  const aggregate = useMemo(() => aggregateThematicData(chapters), [chapters]);
  if (chapters.length === 0) return <NoChapters title="Themes & Motifs" />;
  const tab = activeTabOf(TABS, stored);
  const legend = TYPES.map((t) => (
    <span key={t}>
      <span className="swatch" style={{ background: THEME_TYPES[t].colour }} />
      {THEME_TYPES[t].label}
    </span>
  ));
  return (
    <DashboardFrame
      view="themes-motifs"
      icon={<Sparkles size={18} />}
      title="Themes & Motifs"
      subtitle="Recurring themes, motifs, and emotional patterns across the manuscript"
      counters={
        aggregate && (
          <>
            <span>{aggregate.totalThemes} themes</span>
            <AnalysedCounter analysed={aggregate.analyzedCount} total={aggregate.totalChapters} guide="dashboards" />
          </>
        )
      }
      domain="themesMotifs"
      empty={!aggregate}
      emptySubject="Thematic"
      tabs={TABS}
      tab={tab}
      onTab={(key) => useEditorStore.setState({ themeActiveTab: key })}
      tabExtra={legend}
      scrollClassName={tab === "emotional" ? "insights-scroll insights-stack insights-fill" : "insights-scroll insights-stack"}
    >
      {aggregate && (
        <>
          <TabGuidance text="Thematic analysis based on keyword detection. These results are approximate — AI-powered theme analysis is coming in a future update for deeper, more accurate insights." />
          {tab === "frequency" &&
            (aggregate.themeFrequency.length === 0 ? (
              <p className="insights-muted">No themes detected.</p>
            ) : (
              <Treemap
                items={aggregate.themeFrequency.map((t) => ({
                  key: t.theme,
                  label: capitalise(t.theme),
                  value: t.count,
                  color: THEME_TYPES[t.type].colour,
                  count: `${t.count}/${aggregate.totalChapters}`,
                  tooltip: (
                    <>
                      <div style={{ color: THEME_TYPES[t.type].colour }}>{capitalise(t.theme)}</div>
                      <div>{`${THEME_TYPES[t.type].label} · ${t.count}/${aggregate.totalChapters} chapters (${percent(t.count, aggregate.totalChapters)}%)`}</div>
                    </>
                  ),
                }))}
              />
            ))}
          {tab === "timeline" && <Timeline aggregate={aggregate} />}
          {tab === "evolution" && <Evolution aggregate={aggregate} />}
          {tab === "emotional" &&
            (aggregate.typeDensity.length < 2 ? (
              <p className="insights-muted">Insufficient data for thematic density chart.</p>
            ) : (
              <>
                <div className="insights-card-subtitle">Thematic density by type across chapters</div>
                <StackedAreaChart
                  rows={aggregate.typeDensity.map((d) => ({ x: d.chapter, emotional: d.emotional, symbolic: d.symbolic, situational: d.situational }))}
                  series={TYPES.map((t) => ({ key: t, label: THEME_TYPES[t].label, color: THEME_TYPES[t].colour, ...(t === "situational" ? { stroke: "var(--color-text-muted)" } : {}) }))}
                  xLabel="chapter"
                  yLabel="themes"
                  tooltip={(row) => (
                    <>
                      <div>Ch {row.x}</div>
                      {TYPES.map((t) => (
                        <div key={t} style={{ color: THEME_TYPES[t].colour }}>{`${THEME_TYPES[t].label}: ${row[t]}`}</div>
                      ))}
                      <div>Total: {TYPES.reduce((a, t) => a + (row[t] ?? 0), 0)}</div>
                    </>
                  )}
                />
              </>
            ))}
        </>
      )}
    </DashboardFrame>
  );
}
