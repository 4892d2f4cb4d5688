// The frame every insights view shares: header, empty state, tab bar, the AI summary header.
import { ChevronDown, ChevronUp, Loader2, X } from "lucide-react";
import { type ReactNode, useRef, useState } from "react";
import { askFollowUp } from "../../services/analysis/insightsSummary";
import type { FollowUp, GuidanceCard as GuidanceRecord, InsightsDomain, InsightsSummaries } from "../../services/analysis/records";
import { editorAnalysisPorts } from "../../stores/analysisPorts";
import { useAnalyzeAllRunning } from "../../stores/aiStore";
import { useEditorStore } from "../../stores/editorStore";
import { GuidanceCard, GuideLink } from "../guidance/GuidancePanel";
import { Button } from "../ui/Button";
import { ScrollTabBar } from "../ui/shared";
import { AnalyzeAllButton } from "./AnalyzeAllButton";
import "./insights.css";
import { openChapter } from "../../stores/navigationStore";

/** The empty-state message of the aspect dashboards (a line break after "have"). */
export const COMMON_EMPTY_MESSAGE: ReactNode = (
  <>
    Insights are not yet available; click the button below to have
    <br />
    AI generate your manuscript's Key Findings and Analysis Portfolio.
  </>
);

export function InsightsEmptyState({ subject, message, description }: { subject: string; message?: ReactNode; description?: ReactNode }) {
  const running = useAnalyzeAllRunning();
  return (
    <div className="insights-empty" data-testid="insights-empty">
      <p>
        {running
          ? `${subject} analysis is in progress — results will appear here once it finishes. You can continue working in other views while it runs.`
          : (message ?? `${subject} analysis is not yet available — click the button below to have AI create it.`)}
      </p>
      <AnalyzeAllButton hideReanalyze />
      {description && !running && <p className="insights-empty-description">{description}</p>}
    </div>
  );
}

export function DashboardHeader({ icon, title, subtitle, children }: { icon?: ReactNode; title: string; subtitle?: string; children?: ReactNode }) {
  return (
    <header className="insights-header">
      <div className="insights-header-title">
        {icon}
        <div>
          <h2>{title}</h2>
          {subtitle && <p className="insights-subtitle">{subtitle}</p>}
        </div>
      </div>
      {children && <div className="insights-header-counters">{children}</div>}
    </header>
  );
}

/** What a dashboard shows for a manuscript without chapters. */
export function NoChapters({ title }: { title: string }) {
  return (
    <div className="insights-view">
      <DashboardHeader title={title} />
      <p className="insights-none">No chapters available.</p>
    </div>
  );
}

export function TabBar<K extends string>({ tabs, active, onSelect, extra }: { tabs: readonly { key: K; label: string }[]; active: string; onSelect: (key: K) => void; extra?: ReactNode }) {
  return (
    <ScrollTabBar className="insights-tabs">
      {tabs.map((t) => (
        <Button key={t.key} variant="toggle" intent="tab" size="sm" active={t.key === active} role="tab" aria-selected={t.key === active} onClick={() => t.key !== active && onSelect(t.key)}>
          {t.label}
        </Button>
      ))}
      {extra && <span className="insights-tabs-extra">{extra}</span>}
    </ScrollTabBar>
  );
}

/** The active tab: the stored key when it is one of the tabs, else the first. */
export const activeTabOf = (tabs: readonly { key: string }[], stored: string): string => (tabs.some((t) => t.key === stored) ? stored : tabs[0]!.key);

export const plural = (n: number, one: string, many = `${one}s`): string => `${n.toLocaleString()} ${n === 1 ? one : many}`;

/** Upper-cases the first letter. */
export const capitalise = (s: string): string => (s ? s[0]!.toUpperCase() + s.slice(1) : s);

export const SUGGESTED_QUESTIONS: Record<InsightsDomain, string> = {
  dashboard: "What specific chapters should I focus on first to improve overall manuscript health?",
  structureOverview: "How could I restructure to improve momentum and pacing across acts?",
  storyline: "Where does the story lose forward momentum, and what could I do about it?",
  tensionPlot: "What specific techniques could raise tension in the flat sections?",
  pacingHeatmap: "Which chapters would benefit most from pacing changes, and in what direction?",
  characterTracking: "Which characters need more presence, and where would adding them have the most impact?",
  continuity: "What are the most critical continuity issues to fix first?",
  themesMotifs: "How could I strengthen thematic cohesion without losing tonal variety?",
  voiceDashboard: "Where is the voice drifting most, and what could anchor it?",
};

function domainTexts(record: InsightsSummaries | null, domain: string): { description: string | null; guidance: string | null } {
  const value = record?.domains?.[domain];
  if (typeof value === "string") return { description: value || null, guidance: null };
  // A hosted summary is stored as it came: only texts are shown.
  const text = (v: unknown) => (typeof v === "string" && v !== "" ? v : null);
  return { description: text(value?.description), guidance: text(value?.guidance) };
}

const threadOf = (record: InsightsSummaries | null, domain: string): FollowUp[] => {
  const value = record?.followUps?.[domain];
  return Array.isArray(value) ? value : value ? [value] : [];
};

export function InsightsSummaryHeader({ domain }: { domain: InsightsDomain }) {
  const record = useEditorStore((s) => s.projectInsightsSummaries);
  const chapters = useEditorStore((s) => s.chapters);
  const [expanded, setExpanded] = useState(true);
  const [digging, setDigging] = useState(false);
  const [question, setQuestion] = useState("");
  const [pending, setPending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const controller = useRef<AbortController | null>(null);
  const { description, guidance } = domainTexts(record, domain);
  if (!description) return null;
  const generatedAt = record?.generatedAt ? Date.parse(record.generatedAt) : NaN;
  const stale = !Number.isNaN(generatedAt) && chapters.some((c) => c.lastAnalyzedAt && Date.parse(c.lastAnalyzedAt) > generatedAt);
  const analysed = chapters.filter((c) => c.lastAnalyzedAt);
  const listed: unknown = record?.guidance?.[domain];
  const cards = (Array.isArray(listed) ? listed : []).filter((c): c is GuidanceRecord => typeof c === "object" && c !== null);
  const thread = threadOf(record, domain);

  const ask = async () => {
    const text = question.trim();
    if (!text || pending) return;
    const abort = new AbortController();
    controller.current = abort;
    setPending(true);
    setError(null);
    const result = await askFollowUp(editorAnalysisPorts(), domain, text, abort.signal);
    setPending(false);
    if (abort.signal.aborted) return;
    if (result.ok) setQuestion("");
    else setError(result.error || "Something went wrong.");
  };

  return (
    <section className="insights-summary" data-domain={domain}>
      <div className="insights-summary-body">
        {expanded ? (
          <>
            <p className="insights-summary-description">
              {description}
              {stale && <em className="insights-stale"> (Re-analyze to update)</em>}
            </p>
            {guidance && <p className="insights-summary-guidance">Guidance: {guidance}</p>}
            {cards.length > 0 && (
              <div className="insights-guidance-grid">
                {cards.map((card, i) => {
                  const target = Number.isInteger(card.chapterIndex) && card.chapterIndex! >= 1 ? analysed[card.chapterIndex! - 1] : undefined;
                  return (
                    <GuidanceCard
                      key={i}
                      title={card.title}
                      description={card.description}
                      severity={card.severity}
                      {...(target ? { onNavigate: () => openChapter(target.id) } : {})}
                    />
                  );
                })}
              </div>
            )}
            <Button
              variant="link"
              size="xs"
              onClick={() => {
                if (!digging && question === "") setQuestion(SUGGESTED_QUESTIONS[domain]);
                setDigging(!digging);
              }}
            >
              Dig deeper
            </Button>
          </>
        ) : (
          <p className="insights-summary-description insights-summary-collapsed">{description}</p>
        )}
        <Button variant="icon" size="xs" title={expanded ? "Collapse summary" : "Expand summary"} onClick={() => setExpanded(!expanded)}>
          {expanded ? <ChevronUp size={14} /> : <ChevronDown size={14} />}
        </Button>
      </div>
      {expanded && digging && (
        <div className="insights-follow-up">
          {thread.length > 0 && (
            <ol className="insights-thread">
              {thread.map((entry, i) => (
                <li key={i}>
                  <div className="insights-thread-question">{entry.question}</div>
                  <div className="insights-thread-answer">{entry.answer}</div>
                </li>
              ))}
            </ol>
          )}
          <textarea rows={2} value={question} disabled={pending} placeholder="Ask a follow-up question about this analysis..." onChange={(e) => setQuestion(e.target.value)} />
          <div className="insights-follow-up-actions">
            <Button variant="primary" size="sm" disabled={pending || question.trim() === ""} onClick={() => void ask()}>
              Ask
            </Button>
            {pending && (
              <span className="insights-thinking">
                <Loader2 size={12} className="spin" /> Thinking…
                <Button variant="icon" size="xs" title="Cancel" onClick={() => controller.current?.abort()}>
                  <X size={12} />
                </Button>
              </span>
            )}
          </div>
          {error && <p className="insights-error">{error}</p>}
        </div>
      )}
    </section>
  );
}

/**
 * An aspect dashboard: its header with counters, its domain's AI summary, then the empty state
 * (while `empty`) or the tab bar over a scroll area holding the active tab.
 */
export function DashboardFrame<K extends string>({ view, icon, title, subtitle, counters, domain, empty, emptySubject, tabs, tab, onTab, tabExtra, scrollClassName = "insights-scroll", children }: {
  view: string;
  icon?: ReactNode;
  title: string;
  subtitle: string;
  counters?: ReactNode;
  domain: InsightsDomain;
  empty: boolean;
  emptySubject: string;
  tabs: readonly { key: K; label: string }[];
  tab: string;
  onTab: (key: K) => void;
  tabExtra?: ReactNode;
  scrollClassName?: string;
  children?: ReactNode;
}) {
  return (
    <div className="insights-view" data-view={view}>
      <DashboardHeader icon={icon} title={title} subtitle={subtitle}>
        {!empty && counters}
      </DashboardHeader>
      <InsightsSummaryHeader domain={domain} />
      {empty ? (
        <InsightsEmptyState subject={emptySubject} message={COMMON_EMPTY_MESSAGE} />
      ) : (
        <>
          <TabBar tabs={tabs} active={tab} onSelect={onTab} extra={tabExtra} />
          <div className={scrollClassName}>{children}</div>
        </>
      )}
    </div>
  );
}

/** The "{a}/{t} analyzed" counter and the guide link of a dashboard header. */
export function AnalysedCounter({ analysed, total, guide, suffix = "analyzed" }: { analysed: number; total: number; guide?: string; suffix?: string }) {
  return (
    <>
      <span>
        {analysed}/{total} {suffix}
      </span>
      {guide && <GuideLink slug={guide} />}
    </>
  );
}
