// The emotional cadence view: textures, the dominant pattern and the shaping recommendations of
// the local cadence engine, run when the view is shown.
import { AlertTriangle, ChevronRight, Loader2, Waves } from "lucide-react";
import { useEffect, useState } from "react";
import type { CadenceAdvisory } from "../../services/cadence/advisoryEngine";
import { useEditorStore } from "../../stores/editorStore";
import { useEmotionalCadenceStore } from "../../stores/emotionalCadenceStore";
import { Button } from "../ui/Button";
import { COMMON_EMPTY_MESSAGE, DashboardHeader, InsightsEmptyState, plural } from "./frame";

const SEVERITIES = ["critical", "major", "minor", "info"] as const;
const SEVERITY_COLOURS: Record<string, string> = {
  critical: "var(--color-danger)",
  major: "var(--color-warning)",
  minor: "var(--color-accent)",
  info: "color-mix(in srgb, var(--color-accent) 55%, white)",
};
const severityOf = (a: CadenceAdvisory): string => ((SEVERITIES as readonly string[]).includes(a.severity) ? a.severity : "info");

// The scene texts the last run started from; a run starts again once they differ.
let ranOn: readonly unknown[] | null = null;
const sceneTexts = () => useEditorStore.getState().scenes.map((s) => s.content);
const sameTexts = (a: readonly unknown[], b: readonly unknown[]) => a.length === b.length && a.every((t, i) => t === b[i]);

function startRun() {
  ranOn = sceneTexts();
  useEmotionalCadenceStore.getState().runCadenceAnalysis();
}

function AdvisoryRow({ advisory }: { advisory: CadenceAdvisory }) {
  const [open, setOpen] = useState(false);
  const severity = severityOf(advisory);
  return (
    <li className="advisory-row" data-severity={severity}>
      <div className="consistency-issue-row" role="button" tabIndex={0} aria-expanded={open} onClick={() => setOpen(!open)}>
        <ChevronRight size={12} style={{ transform: open ? "rotate(90deg)" : undefined }} />
        <span className="insights-badge" style={{ color: SEVERITY_COLOURS[severity] }}>
          {severity.toUpperCase()}
        </span>
        <span className="consistency-description">{advisory.description || "Advisory"}</span>
      </div>
      {open && advisory.proposedAdjustment && <p className="consistency-issue-detail">{advisory.proposedAdjustment}</p>}
    </li>
  );
}

export function AdvisorySection({ advisories }: { advisories: readonly CadenceAdvisory[] }) {
  const [active, setActive] = useState<ReadonlySet<string>>(new Set());
  const counts = SEVERITIES.map((s) => [s, advisories.filter((a) => severityOf(a) === s).length] as const).filter(([, n]) => n > 0);
  const listed = active.size === 0 ? advisories : advisories.filter((a) => active.has(severityOf(a)));
  const toggle = (s: string) => {
    const next = new Set(active);
    if (!next.delete(s)) next.add(s);
    setActive(next);
  };
  const total = plural(advisories.length, "finding");
  return (
    <section className="advisory-section">
      <h3>Recommendations</h3>
      <div className="advisory-summary">
        {active.size > 0 ? (
          <Button variant="link" size="xs" title="Clear filters" onClick={() => setActive(new Set())}>
            {total}
          </Button>
        ) : (
          <span>{total}</span>
        )}
        <span> · </span>
        {counts.map(([s, n]) => (
          <button
            key={s}
            type="button"
            className={active.has(s) ? "insights-chip insights-chip-active" : "insights-chip"}
            aria-pressed={active.has(s)}
            title={active.has(s) ? `Remove ${s} filter` : `Filter by ${s}`}
            style={{ color: SEVERITY_COLOURS[s], opacity: active.size > 0 && !active.has(s) ? 0.5 : 1 }}
            onClick={() => toggle(s)}
          >
            {`${n} ${s}`.toUpperCase()}
          </button>
        ))}
      </div>
      <ul className="insights-row-list">
        {listed.map((a) => (
          <AdvisoryRow key={a.advisoryId} advisory={a} />
        ))}
      </ul>
    </section>
  );
}

export function EmotionalCadenceView() {
  const chapterOpen = useEditorStore((s) => s.activeChapterId !== null);
  const analysed = useEditorStore((s) => s.chapters.some((c) => c.lastAnalyzedAt));
  const { analysisResult: result, analysisRunning: running, analysisError: error } = useEmotionalCadenceStore();
  useEffect(() => {
    if (!chapterOpen || !analysed) return;
    const c = useEmotionalCadenceStore.getState();
    if (c.analysisRunning) return;
    if (!c.analysisResult && !c.analysisError) startRun();
    else if (c.analysisResult && ranOn && !sameTexts(ranOn, sceneTexts())) startRun();
  }, [chapterOpen, analysed]);
  const header = <DashboardHeader icon={<Waves size={18} />} title="Emotional Cadence" subtitle="Emotional texture, cadence patterns, and shaping recommendations" />;
  if (!chapterOpen || !analysed) {
    return (
      <div className="insights-view" data-view="emotional-cadence">
        {header}
        <InsightsEmptyState subject="Emotional Cadence" message={COMMON_EMPTY_MESSAGE} />
      </div>
    );
  }
  const textures = result ? [...result.textures].sort((a, b) => b.intensity - a.intensity) : [];
  return (
    <div className="insights-view" data-view="emotional-cadence">
      {header}
      <div className="insights-scroll insights-stack">
        {error && (
          <p className="insights-error">
            <AlertTriangle size={14} /> {error}
          </p>
        )}
        {!error && (running || !result) && (
          <p className="insights-muted">
            <Loader2 size={14} className="spin" /> Analyzing emotional cadence…
          </p>
        )}
        {result && !running && !error && (
          <>
            {textures.length > 0 && (
              <section>
                <h3>Emotional Textures</h3>
                <ul className="insights-row-list">
                  {textures.map((t) => (
                    <li key={t.key} className="prominence-row texture-row">
                      <span className="swatch" style={{ background: t.color, borderRadius: 5 }} />
                      <span style={{ minWidth: 100 }}>{t.label}</span>
                      <span className="insights-bar-track">
                        <span className="insights-bar-fill" style={{ display: "block", width: `${Math.round(t.intensity * 100)}%`, background: t.color }} />
                      </span>
                      <span className="texture-percent">{Math.round(t.intensity * 100)}%</span>
                    </li>
                  ))}
                </ul>
              </section>
            )}
            {result.cadencePattern && (
              <section>
                <h3>Dominant Pattern</h3>
                <span className="insights-chip insights-chip-active">{result.cadencePattern.label}</span>
              </section>
            )}
            {result.advisories.length > 0 ? (
              <AdvisorySection advisories={result.advisories} />
            ) : textures.length > 0 || result.cadencePattern ? (
              <div className="insights-empty">
                <strong>Your emotional cadence is well-balanced</strong>
                <p>No shaping recommendations at this time. Your scenes carry clear emotional signals with good variation.</p>
              </div>
            ) : (
              <div className="insights-empty">
                <strong>No emotional signals detected</strong>
                <p>Scenes need emotional metadata for cadence analysis</p>
              </div>
            )}
          </>
        )}
      </div>
    </div>
  );
}
