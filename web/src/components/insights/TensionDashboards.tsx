// The tension dashboard (the manuscript's tension curve) and the structural map (summaries,
// acts and transitions).
import { Activity, Map as MapIcon } from "lucide-react";
import { useMemo, useState } from "react";
import { monotonePath } from "../../services/insights/chartGeometry";
import { KNOWN_PACING, PACING_COLOURS, PACING_LABELS } from "../../services/insights/common";
import { getBenchmarks } from "../../services/insights/genreBenchmarks";
import { type TensionCurve, type TensionExtreme, type TensionShift, actSummaryText, boundaryIndexOf, buildTensionCurve, chapterStructure, divideActs, findTransitions, sceneOfPoint, tensionFigures } from "../../services/insights/tension";
import { useEditorStore } from "../../stores/editorStore";
import { GuideLink, TabGuidance } from "../guidance/GuidancePanel";
import { ChapterLink } from "../ui/shared";
import { AddToNotebookButton } from "../notebook/AddToNotebookButton";
import { AnalysedCounter, DashboardFrame, NoChapters, activeTabOf } from "./frame";
import { extremeNote, shiftNote, transitionNote } from "./tensionNotes";
import { chartSize, useSize } from "./useSize";

const TENSION_TABS = [
  { key: "curve", label: "EKG" },
  { key: "insights", label: "Insights" },
] as const;

const positions = (points: readonly number[]) => points.map((p) => p + 1);

export function ManuscriptTensionGraph({ curve }: { curve: TensionCurve }) {
  const scenes = useEditorStore((s) => s.scenes);
  const [hover, setHover] = useState<number | null>(null);
  // Drawn at the size of the room it has (the height left in the tab, at least 300).
  const [box, room] = useSize<HTMLDivElement>();
  const { points, boundaries } = curve;
  if (points.length === 0) return null;
  const { width, height } = chartSize(room, 300, { width: 800, height: 300 });
  const left = 36;
  const right = 12;
  const top = 12;
  const area = height - 50;
  const xOf = (i: number) => left + (points.length === 1 ? 0.5 : i / (points.length - 1)) * (width - left - right);
  const yOf = (v: number) => top + area - (v / 10) * area;
  const path = monotonePath(points.map((v, i) => [xOf(i), yOf(v)]));
  const fill = `${path} L ${xOf(points.length - 1)} ${yOf(0)} L ${xOf(0)} ${yOf(0)} Z`;
  const radius = points.length > 40 ? 1.5 : 2.5;
  const open = (i: number) => {
    const scene = sceneOfPoint(curve, i, scenes);
    if (!scene) return;
    useEditorStore.setState({ activeView: "write", activeRailItem: "write", activeChapterId: scene.chapterId, activeSceneId: scene.id });
  };
  const hovered = hover === null ? null : { k: boundaryIndexOf(curve, hover), b: boundaries[boundaryIndexOf(curve, hover)]! };
  return (
    <div className="manuscript-tension-graph" ref={box}>
      <svg viewBox={`0 0 ${width} ${height}`} width={width} height={height} role="img" onMouseLeave={() => setHover(null)}>
        {[0, 2, 4, 6, 8, 10].map((t) => (
          <g key={t}>
            <line x1={left} x2={width - right} y1={yOf(t)} y2={yOf(t)} stroke="var(--color-border)" strokeDasharray="3 3" />
            <text x={left - 6} y={yOf(t) + 3} textAnchor="end" fontSize={10} className="axis-tick">
              {t}
            </text>
          </g>
        ))}
        {boundaries.map((b, k) => {
          const end = (boundaries[k + 1]?.start ?? points.length) - 1;
          const mid = Math.round((b.start + end) / 2);
          return (
            <g key={b.chapterId}>
              {k > 0 && <line x1={xOf(b.start)} x2={xOf(b.start)} y1={top} y2={top + area} stroke="var(--color-border-strong)" strokeDasharray="4 3" />}
              <text x={xOf(mid)} y={top + area + 14} textAnchor="middle" fontSize={10} className="axis-tick">
                Ch {k + 1}
              </text>
            </g>
          );
        })}
        <path d={fill} fill="var(--color-accent)" opacity={0.08} />
        <path d={path} fill="none" stroke="var(--color-accent)" strokeWidth={1.5} />
        {points.map((v, i) => (
          <circle key={i} cx={xOf(i)} cy={yOf(v)} r={hover === i ? 4 : radius} fill="var(--color-accent)" data-point={i} style={{ cursor: "pointer" }} onMouseEnter={() => setHover(i)} onClick={() => open(i)} />
        ))}
        <text x={(left + width) / 2} y={height - 4} textAnchor="middle" fontSize={10} className="axis-title">
          chapter
        </text>
        <text x={10} y={top + area / 2} textAnchor="middle" fontSize={10} transform={`rotate(-90 10 ${top + area / 2})`} className="axis-title">
          tension
        </text>
      </svg>
      {hover !== null && hovered && (
        <div className="chart-tooltip" style={{ position: "absolute", top: 4, right: 4 }} data-testid="tension-tooltip">
          <div>{`Ch ${hovered.k + 1}: ${hovered.b.title}`}</div>
          <div>{`Scene ${hover - hovered.b.start + 1}`}</div>
          <div>{`Tension: ${points[hover]}/10`}</div>
        </div>
      )}
    </div>
  );
}

function ExtremeCard({ title, extreme }: { title: string; extreme: TensionExtreme }) {
  return (
    <section className="insights-card" aria-label={title}>
      <h3>{title}</h3>
      <div className="insights-figure-value">{extreme.value}/10</div>
      <ul className="insights-row-list">
        {extreme.chapters.map(({ chapter, points }) => (
          <li key={chapter.chapterId}>
            <ChapterLink chapterIndex={chapter.chapterNumber - 1}>Ch {chapter.chapterNumber}</ChapterLink>
            {chapter.title !== "Untitled" && `: ${chapter.title}`}
            {" — "}
            {points.length === 1 ? `Scene ${points[0]! + 1}` : `Scenes ${positions(points).join(", ")}`}
            <AddToNotebookButton text={extremeNote(title, extreme.value, chapter, points)} />
          </li>
        ))}
      </ul>
    </section>
  );
}

function ShiftLine({ direction, shift }: { direction: "rise" | "fall"; shift: TensionShift }) {
  const [label, sign, tone] = direction === "rise" ? ["↑ Steepest rise:", "+", "success"] : ["↓ Steepest fall:", "–", "warning"];
  return (
    <li>
      <span className={`tone-${tone}`}>{label}</span> {sign}
      {shift.size} — <ChapterLink chapterIndex={shift.chapter.chapterNumber - 1}>Ch {shift.chapter.chapterNumber}</ChapterLink>, scenes {shift.from + 1}–{shift.to + 1}
      <AddToNotebookButton text={shiftNote(direction, shift)} />
    </li>
  );
}

export function ManuscriptTensionDashboard() {
  const chapters = useEditorStore((s) => s.chapters);
  const scenes = useEditorStore((s) => s.scenes);
  const genre = useEditorStore((s) => s.projectGenre);
  const stored = useEditorStore((s) => s.tensionActiveTab);
  const curve = useMemo(() => buildTensionCurve(chapters, scenes), [chapters, scenes]);
  const figures = useMemo(() => tensionFigures(curve), [curve]);
  if (chapters.length === 0) return <NoChapters title="Tension" />;
  const tab = activeTabOf(TENSION_TABS, stored);
  const shape = getBenchmarks(genre)?.tensionShape;
  return (
    <DashboardFrame
      view="tension-plot"
      icon={<Activity size={18} />}
      title="Tension"
      subtitle="Manuscript-level tension across all chapters"
      counters={
        figures && (
          <>
            <span>{figures.pointCount} scenes</span>
            <span>{figures.chapterCount} chapters</span>
            <GuideLink slug="tension-pacing" />
          </>
        )
      }
      domain="tensionPlot"
      empty={!figures}
      emptySubject="Tension plot"
      tabs={TENSION_TABS}
      tab={tab}
      onTab={(key) => useEditorStore.setState({ tensionActiveTab: key })}
      scrollClassName={tab === "curve" ? "insights-scroll insights-fill" : "insights-scroll"}
    >
      {figures && (tab === "curve" ? (
        <>
          <TabGuidance text="The tension plot shows emotional intensity across your manuscript. Look for a rising trend with peaks at act breaks. A flat line suggests the story lacks escalation; frequent sharp drops may indicate unresolved subplot interruptions." />
          {shape && <div className="insights-genre-line">● {shape}</div>}
          <ManuscriptTensionGraph curve={curve} />
        </>
      ) : (
        <div className="insights-stack">
          <TabGuidance text="These are key moments where tension shifts significantly. Use them to verify that your major plot points land where you intend." />
          <div className="insights-grid2">
            <section className="insights-card" aria-label="Average Tension">
              <h3>Average Tension</h3>
              <div className="insights-figure-value">{figures.average}/10</div>
              <div className="insights-card-subtitle">Across {figures.pointCount} scenes</div>
            </section>
            <section className="insights-card" aria-label="Chapters Analyzed">
              <h3>Chapters Analyzed</h3>
              <div className="insights-figure-value">
                {figures.chapterCount}/{chapters.length}
              </div>
              <div className="insights-card-subtitle">with tension data</div>
            </section>
          </div>
          <ExtremeCard title="Highest Tension" extreme={figures.highest} />
          <ExtremeCard title="Lowest Tension" extreme={figures.lowest} />
          {(figures.steepestRise || figures.steepestFall) && (
            <section className="insights-card" aria-label="Notable Shifts">
              <h3>Notable Shifts</h3>
              <ul className="insights-row-list">
                {figures.steepestRise && <ShiftLine direction="rise" shift={figures.steepestRise} />}
                {figures.steepestFall && <ShiftLine direction="fall" shift={figures.steepestFall} />}
              </ul>
            </section>
          )}
        </div>
      ))}
    </DashboardFrame>
  );
}

const STRUCTURE_TABS = [
  { key: "summaries", label: "Summaries" },
  { key: "acts", label: "Acts" },
  { key: "transitions", label: "Transitions" },
] as const;

export function ManuscriptStructureDashboard() {
  const chapters = useEditorStore((s) => s.chapters);
  const stored = useEditorStore((s) => s.structureActiveTab);
  const structure = useMemo(() => chapterStructure(chapters), [chapters]);
  if (chapters.length === 0) return <NoChapters title="Structural Map" />;
  const analysed = structure.filter((c) => c.analysed).length;
  const tab = activeTabOf(STRUCTURE_TABS, stored);
  const summarised = structure.filter((c) => c.synopsis || c.arcSummary);
  const unknown = summarised.filter((c) => c.pacing === "unknown").length;
  return (
    <DashboardFrame
      view="structure-overview"
      icon={<MapIcon size={18} />}
      title="Structural Map"
      subtitle="Chapter composition, word distribution, and pacing at a glance"
      counters={<AnalysedCounter analysed={analysed} total={chapters.length} suffix="chapters analyzed" guide="dashboards" />}
      domain="structureOverview"
      empty={analysed === 0}
      emptySubject="Structural"
      tabs={STRUCTURE_TABS}
      tab={tab}
      onTab={(key) => useEditorStore.setState({ structureActiveTab: key })}
      scrollClassName="insights-scroll insights-stack"
    >
      {tab === "summaries" && (
        <>
          <TabGuidance text="AI-generated chapter summaries help you see your story's shape at a glance. Look for chapters that feel redundant or don't advance the plot." />
          {summarised.length === 0 ? (
            <p className="insights-muted">
              <em>No chapter summaries available.</em>
            </p>
          ) : (
            <>
              <div className="insights-legend">
                {KNOWN_PACING.map((p) => {
                  const n = summarised.filter((c) => c.pacing === p).length;
                  return n > 0 ? (
                    <span key={p}>
                      <span className="swatch" style={{ background: PACING_COLOURS[p], opacity: 0.65 }} />
                      {PACING_LABELS[p]} ({n})
                    </span>
                  ) : null;
                })}
                {unknown > 0 && (
                  <span>
                    <span className="swatch" style={{ background: PACING_COLOURS.unknown, opacity: 0.3 }} />
                    Not analyzed ({unknown})
                  </span>
                )}
              </div>
              {summarised.map((c) => (
                <article key={c.id} className="insights-card">
                  <ChapterLink chapterIndex={c.number - 1}>Ch {c.number}</ChapterLink>{" "}
                  {c.pacing !== "unknown" && <span className="swatch" title={PACING_LABELS[c.pacing]} style={{ background: PACING_COLOURS[c.pacing], opacity: 0.65, borderRadius: 5 }} />}
                  <strong>{c.title}</strong>
                  {c.synopsis && <p className="insights-card-description">{c.synopsis}</p>}
                </article>
              ))}
            </>
          )}
        </>
      )}
      {tab === "acts" && (
        <>
          <TabGuidance text="Shows the AI's best guess at your act structure based on content analysis. Compare against your intended structure to find misalignments." />
          {divideActs(structure).map((act) => (
            <article key={act.name} className="insights-card" aria-label={act.name}>
              <h3>{act.name}</h3>
              <div className="insights-card-subtitle">{act.first === act.last ? `Ch ${act.first}` : `Ch ${act.first}–${act.last}`}</div>
              {act.summary ? (
                <p className="insights-card-description">{actSummaryText(act.summary)}</p>
              ) : (
                <p className="insights-muted">
                  <em>No arc summary data for this act.</em>
                </p>
              )}
            </article>
          ))}
        </>
      )}
      {tab === "transitions" && <Transitions structure={structure} />}
    </DashboardFrame>
  );
}

function Transitions({ structure }: { structure: ReturnType<typeof chapterStructure> }) {
  const transitions = findTransitions(structure);
  return (
    <>
      <TabGuidance text="Evaluates how smoothly each chapter connects to the next. Weak transitions can jolt readers out of the story." />
      {transitions.length === 0 ? (
        <div className="insights-empty">
          <strong>Smooth structural flow</strong>
          <p>No jarring transitions detected between sections. Your narrative structure reads naturally.</p>
        </div>
      ) : (
        transitions.map(({ chapter, reasons }) => (
          <article key={chapter.id} className="insights-card">
            <ChapterLink chapterIndex={chapter.number - 1}>Ch {chapter.number}</ChapterLink> <strong>{chapter.title}</strong>
            <ul>
              {reasons.map((r) => (
                <li key={r}>
                  {r}
                  <AddToNotebookButton text={transitionNote(chapter.number, r)} />
                </li>
              ))}
            </ul>
          </article>
        ))
      )}
    </>
  );
}

