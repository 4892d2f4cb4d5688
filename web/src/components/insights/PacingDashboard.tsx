// The pacing dashboard: the pace of every chapter, the mix against the genre, trends and patterns.
import { Gauge } from "lucide-react";
import { useMemo, useState } from "react";
import { KNOWN_PACING, PACING_CLASSES, PACING_COLOURS, PACING_LABELS, percent } from "../../services/insights/common";
import { getBenchmarks } from "../../services/insights/genreBenchmarks";
import { type PacingChapter, type PacingEntry, type TrendInsight, aggregatePacingData, detectPacingPatterns } from "../../services/insights/pacing";
import { useEditorStore } from "../../stores/editorStore";
import { TabGuidance } from "../guidance/GuidancePanel";
import { ChapterLink } from "../ui/shared";
import { DonutChart } from "./charts";
import { AnalysedCounter, DashboardFrame, NoChapters, activeTabOf, plural } from "./frame";
import { AddToNotebookButton } from "../notebook/AddToNotebookButton";

const TABS = [
  { key: "heatmap", label: "Heatmap", guidance: "Color intensity maps pacing energy across chapters. Dark bands indicate dense, slow passages; bright bands signal fast action. Look for sustained dark stretches that may lose readers." },
  { key: "distribution", label: "Distribution", guidance: "Shows how your chapters break down by pacing classification. A healthy manuscript typically has variety — mostly medium pacing with strategic fast and slow sections." },
  { key: "trends", label: "Trends", guidance: "Tracks pacing shifts chapter by chapter. A steady decline in energy toward the climax is a red flag — most genres need escalating pace in the final act." },
  { key: "table", label: "Chapter Table", guidance: "Detailed per-chapter pacing breakdown. Sort by any column to find outliers." },
] as const;

const BADGES = { sustained: "Sustained", shift: "Shift", rapid: "Rapid" } as const;
const tint = (colour: string, amount: number) => `color-mix(in srgb, ${colour} ${amount}%, transparent)`;

export function PacingDashboard() {
  const chapters = useEditorStore((s) => s.chapters);
  const genre = useEditorStore((s) => s.projectGenre);
  const stored = useEditorStore((s) => s.pacingActiveTab);
  const aggregate = useMemo(() => aggregatePacingData(chapters), [chapters]);
  if (chapters.length === 0) return <NoChapters title="Pacing" />;
  const tab = activeTabOf(TABS, stored);
  const bench = getBenchmarks(genre);
  return (
    <DashboardFrame
      view="pacing-heatmap"
      icon={<Gauge size={18} />}
      title="Pacing"
      subtitle="Pacing intensity across the manuscript"
      counters={
        aggregate && (
          <>
            <span>
              Dominant: <strong>{PACING_LABELS[aggregate.dominant]}</strong>
            </span>
            <AnalysedCounter analysed={aggregate.analyzedCount} total={aggregate.totalChapters} guide="pacing-heatmap" />
          </>
        )
      }
      domain="pacingHeatmap"
      empty={!aggregate}
      emptySubject="Pacing"
      tabs={TABS}
      tab={tab}
      onTab={(key) => useEditorStore.setState({ pacingActiveTab: key })}
      scrollClassName="insights-scroll insights-stack"
    >
      {aggregate && (
        <>
          <TabGuidance text={TABS.find((t) => t.key === tab)!.guidance} />
          {tab === "heatmap" && (
            <>
              <div className="insights-legend">
                {KNOWN_PACING.filter((p) => aggregate.counts[p] > 0).map((p) => (
                  <span key={p}>
                    <span className="swatch" style={{ background: PACING_COLOURS[p] }} />
                    {PACING_LABELS[p]} ({aggregate.counts[p]})
                  </span>
                ))}
                {aggregate.counts.unknown > 0 && (
                  <span>
                    <span className="swatch" style={{ background: PACING_COLOURS.unknown, opacity: 0.4 }} />
                    Not analyzed ({aggregate.counts.unknown})
                  </span>
                )}
              </div>
              <div className="insights-squares">
                {aggregate.sequence.map((e) => (
                  <div key={e.index} className="insights-square" data-pacing={e.pacing} style={{ background: tint(PACING_COLOURS[e.pacing], e.pacing === "unknown" ? 30 : 25) }}>
                    <ChapterLink chapterIndex={e.index}>Ch {e.chapterNumber}</ChapterLink>
                    <span className="insights-clamp2" title={e.title}>
                      {e.title}
                    </span>
                    <span style={{ color: PACING_COLOURS[e.pacing] }}>{PACING_LABELS[e.pacing]}</span>
                  </div>
                ))}
              </div>
            </>
          )}
          {tab === "distribution" && (
            <>
              {bench && <p>{`Genre typical mix: ${Math.round(bench.pacingMix.fast * 100)}% fast, ${Math.round(bench.pacingMix.medium * 100)}% medium, ${Math.round(bench.pacingMix.slow * 100)}% slow`}</p>}
              <div className="donut-with-target">
                <DonutChart
                  items={PACING_CLASSES.filter((p) => aggregate.counts[p] > 0).map((p) => ({ id: p, label: PACING_LABELS[p], value: aggregate.counts[p] }))}
                  colors={PACING_CLASSES.filter((p) => aggregate.counts[p] > 0).map((p) => PACING_COLOURS[p])}
                  centerValue={PACING_LABELS[aggregate.dominant]}
                  centerLabel="Dominant"
                  legendText={(s) => `${s.label}: ${s.value} (${percent(s.value, aggregate.totalChapters)}%)`}
                  tooltipText={(s) => `${plural(s.value, "chapter")} (${percent(s.value, aggregate.totalChapters)}%)`}
                />
                {bench && (
                  <div className="genre-target">
                    <strong>Genre target</strong>
                    <div>Fast: {Math.round(bench.pacingMix.fast * 100)}%</div>
                    <div>Moderate: {Math.round(bench.pacingMix.medium * 100)}%</div>
                    <div>Slow: {Math.round(bench.pacingMix.slow * 100)}%</div>
                  </div>
                )}
              </div>
            </>
          )}
          {tab === "trends" && <Trends insights={aggregate.trendInsights} chapters={chapters} />}
          {tab === "table" && <ChapterTable sequence={aggregate.sequence} />}
        </>
      )}
    </DashboardFrame>
  );
}

type SortKey = "chapter" | "title" | "pacing" | "summary";
const COLUMNS: [SortKey, string][] = [
  ["chapter", "Ch"],
  ["title", "Title"],
  ["pacing", "Pacing"],
  ["summary", "Summary"],
];
const summaryOf = (e: PacingEntry) => e.arcSummary || e.synopsis;
const COMPARE: Record<SortKey, (a: PacingEntry, b: PacingEntry) => number> = {
  chapter: (a, b) => a.index - b.index,
  title: (a, b) => a.title.localeCompare(b.title),
  pacing: (a, b) => PACING_CLASSES.indexOf(a.pacing) - PACING_CLASSES.indexOf(b.pacing),
  summary: (a, b) => summaryOf(a).localeCompare(summaryOf(b)),
};

/** The chapter table sorted by a column, either way; chapters without a summary stay last. */
export function sortPacingRows(rows: readonly PacingEntry[], key: SortKey, descending: boolean): PacingEntry[] {
  const sign = descending ? -1 : 1;
  return [...rows].sort((a, b) => {
    const blank = key === "summary" ? Number(summaryOf(a) === "") - Number(summaryOf(b) === "") : 0;
    return blank || sign * COMPARE[key](a, b) || a.index - b.index;
  });
}

function ChapterTable({ sequence }: { sequence: readonly PacingEntry[] }) {
  const [sort, setSort] = useState<{ key: SortKey; descending: boolean }>({ key: "chapter", descending: false });
  const rows = sortPacingRows(sequence, sort.key, sort.descending);
  return (
    <table className="insights-table">
      <thead>
        <tr>
          {COLUMNS.map(([key, label]) => (
            <th key={key} aria-sort={sort.key === key ? (sort.descending ? "descending" : "ascending") : "none"}>
              <button type="button" className="insights-sort" onClick={() => setSort({ key, descending: sort.key === key && !sort.descending })}>
                {label}
                {sort.key === key && (sort.descending ? " ▾" : " ▴")}
              </button>
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {rows.map((e) => (
          <tr key={e.index}>
            <td>
              <ChapterLink chapterIndex={e.index}>{e.chapterNumber}</ChapterLink>
            </td>
            <td>
              <ChapterLink chapterIndex={e.index}>{e.title}</ChapterLink>
            </td>
            <td>
              <span className="swatch" style={{ background: PACING_COLOURS[e.pacing], borderRadius: 5 }} />
              {PACING_LABELS[e.pacing]}
            </td>
            <td>
              <span className="insights-clamp2">{e.arcSummary || e.synopsis || "—"}</span>
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function Trends({ insights, chapters }: { insights: readonly TrendInsight[]; chapters: readonly PacingChapter[] }) {
  const patterns = detectPacingPatterns(chapters);
  return (
    <>
      {insights.length === 0 ? (
        <div className="insights-empty">
          <strong>Steady pacing throughout</strong>
          <p>No abrupt shifts or stalls detected. Your narrative maintains a consistent rhythm.</p>
        </div>
      ) : (
        <div className="insights-grid2">
          {insights.map((t) => (
            <article key={`${t.type}-${t.chapterRange}`} className="insights-card trend-card" data-trend={t.type} style={{ background: tint(PACING_COLOURS[t.pacing], 12) }}>
              <span className="insights-badge">{BADGES[t.type]}</span>
              <div className="insights-figure-value">{t.chapterRange}</div>
              <p>{t.description}</p>
              <AddToNotebookButton text={`${t.chapterRange}: ${t.description}`} />
            </article>
          ))}
        </div>
      )}
      {patterns.length > 0 && (
        <section>
          <h3>Patterns Detected</h3>
          {patterns.map((p) => (
            <div key={p.title + p.description} className="insights-card pattern-card">
              <strong>{p.title}</strong>
              <p>{p.description}</p>
              <p style={{ color: "var(--color-accent)" }}>{p.suggestion}</p>
            </div>
          ))}
        </section>
      )}
    </>
  );
}
