// The key findings: a report card of issues and strengths, with the statistics as its second tab.
import { Activity, BarChart3, Gauge, Link, MessageSquare, Palette, Trophy, UserSearch, Zap } from "lucide-react";
import { type ReactNode, useMemo, useState } from "react";
import { changeSummary, computeManuscriptDeltas, incompleteAnalysisMessage } from "../../services/insights/changes";
import { type Finding, type FindingDomain, chapterFiguresFromScenes, detectFindings, summarizeFindings } from "../../services/insights/findings";
import { useEditorStore } from "../../stores/editorStore";
import { GuideLink } from "../guidance/GuidancePanel";
import { getManuscriptType } from "../layout/StatusBar";
import { Button } from "../ui/Button";
import { AnalyzeAllButton } from "./AnalyzeAllButton";
import { DashboardView } from "./DashboardView";
import { DashboardHeader, InsightsEmptyState, TabBar } from "./frame";
import { openChapter } from "../../stores/navigationStore";

const TABS = [
  { key: "report-card", label: "Report Card" },
  { key: "health", label: "Health Summary" },
] as const;

const DOMAIN_ICONS: Record<FindingDomain, ReactNode> = {
  dialogue: <MessageSquare size={14} />,
  length: <BarChart3 size={14} />,
  tension: <Activity size={14} />,
  continuity: <Link size={14} />,
  characters: <UserSearch size={14} />,
  style: <Palette size={14} />,
  pacing: <Gauge size={14} />,
};

const SEVERITIES = new Set(["high", "medium", "low", "strength"]);

function FindingCard({ finding, onHealth }: { finding: Finding; onHealth: () => void }) {
  const severity = SEVERITIES.has(finding.severity) ? finding.severity : "low";
  return (
    <article className="insights-card finding-card" data-severity={severity}>
      <div className="finding-title">
        <span className={`guidance-card-icon severity-${severity}`}>{severity === "strength" ? <Trophy size={14} /> : DOMAIN_ICONS[finding.domain]}</span>
        <h3>{finding.title}</h3>
      </div>
      <p className="insights-card-description">{finding.description}</p>
      <p className="finding-guidance">{finding.guidance}</p>
      {finding.viewTarget === "dashboard" ? (
        <Button variant="link" size="xs" onClick={onHealth}>
          View in Health Summary
        </Button>
      ) : (
        <Button variant="link" size="xs" onClick={() => useEditorStore.getState().navigateToView(finding.viewTarget)}>
          View details
        </Button>
      )}
    </article>
  );
}

function IncompleteBar({ chapters }: { chapters: readonly { id: string; title: string; lastAnalyzedAt?: string | null }[] }) {
  const [open, setOpen] = useState(false);
  const missing = chapters.map((c, i) => ({ c, i })).filter(({ c }) => !c.lastAnalyzedAt);
  return (
    <div className="insights-incomplete">
      <button type="button" className="insights-warning-bar" aria-expanded={open} onClick={() => setOpen(!open)}>
        {incompleteAnalysisMessage(missing.length, chapters.length)}
      </button>
      {open && (
        <div className="insights-incomplete-list">
          {missing.map(({ c, i }) => (
            <Button key={c.id} variant="secondary" size="xs" onClick={() => openChapter(c.id)}>
              {c.title || `Chapter ${i + 1}`}
            </Button>
          ))}
        </div>
      )}
    </div>
  );
}

export function KeyFindingsView() {
  const chapters = useEditorStore((s) => s.chapters);
  const scenes = useEditorStore((s) => s.scenes);
  const genre = useEditorStore((s) => s.projectGenre);
  const stored = useEditorStore((s) => s.keyFindingsActiveTab);
  const tab = stored === "health" ? "health" : "report-card";
  const setTab = (key: string) => useEditorStore.setState({ keyFindingsActiveTab: key });
  const figures = useMemo(() => chapterFiguresFromScenes(chapters, scenes), [chapters, scenes]);
  const findings = useMemo(() => detectFindings(chapters, { genre, figures }), [chapters, genre, figures]);
  const words = useMemo(() => scenes.reduce((a, s) => a + (s.wordCount || 0), 0), [scenes]);
  const changes = useMemo(() => changeSummary(computeManuscriptDeltas(chapters)), [chapters]);
  const analysed = chapters.filter((c) => c.lastAnalyzedAt).length;
  const header = (counts: boolean) => (
    <DashboardHeader icon={<Zap size={18} />} title="Key Findings" subtitle="Prioritized insights synthesized from all manuscript analysis">
      {counts && (
        <>
          <span>
            {analysed}/{chapters.length} analyzed
          </span>
          <GuideLink slug="revision-workflow" />
          {analysed > 0 && analysed < chapters.length && <AnalyzeAllButton />}
        </>
      )}
    </DashboardHeader>
  );
  if (chapters.length > 0 && analysed === 0) {
    return (
      <div className="insights-view" data-view="key-findings">
        {header(true)}
        <InsightsEmptyState
          subject="Key Findings"
          message={
            <>
              Insights are not yet available — click the button below to have
              <br />
              AI generate your manuscript's Key Findings and Analysis Portfolio.
            </>
          }
        />
      </div>
    );
  }
  const issues = findings.filter((f) => f.severity !== "strength");
  const strengths = findings.filter((f) => f.severity === "strength");
  return (
    <div className="insights-view" data-view="key-findings">
      {header(chapters.length > 0)}
      {analysed > 0 && analysed < chapters.length && <IncompleteBar chapters={chapters} />}
      <TabBar tabs={TABS} active={tab} onSelect={setTab} />
      {tab === "health" ? (
        <DashboardView />
      ) : (
        <div className="insights-scroll">
          {chapters.length === 0 ? (
            <p className="insights-none">No chapters available.</p>
          ) : (
            <div className="insights-stack">
              <p className="findings-summary">{summarizeFindings(findings, getManuscriptType(words))}</p>
              {findings.length > 0 && (
                <div className="insights-grid2">
                  {[...issues, ...strengths].map((f) => (
                    <FindingCard key={f.title} finding={f} onHealth={() => setTab("health")} />
                  ))}
                </div>
              )}
              {changes && (
                <section className="insights-changes">
                  <h3>
                    {changes.heading} <span className="insights-muted">{changes.compared}</span>
                  </h3>
                  <ul className="insights-row-list">
                    {changes.lines.map((line) => (
                      <li key={line.text} className={line.change ? undefined : `tone-${line.tone}`}>
                        {line.text} {line.change && <span className={`tone-${line.tone}`}>{line.change}</span>}
                      </li>
                    ))}
                  </ul>
                </section>
              )}
            </div>
          )}
        </div>
      )}
    </div>
  );
}
