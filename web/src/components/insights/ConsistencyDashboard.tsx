// The consistency dashboard: the issues of the last consistency check, filtered and triaged.
import { AlertTriangle, ChevronRight, Loader2, Shield, ShieldCheck } from "lucide-react";
import { useState } from "react";
import type { ConsistencyIssue, Evidence } from "../../services/consistency/issueRegistry";
import { useConsistencyStore } from "../../stores/consistencyStore";
import { useEditorStore } from "../../stores/editorStore";
import { Button } from "../ui/Button";
import { COMMON_EMPTY_MESSAGE, DashboardHeader, InsightsEmptyState, plural } from "./frame";

const SEVERITIES = ["critical", "major", "minor", "info"] as const;
const STATUSES = ["open", "accepted", "rejected", "deferred"] as const;
const STATUS_LABELS: Record<string, string> = { open: "Open", accepted: "Accepted", rejected: "Rejected", deferred: "Deferred" };
const SEVERITY_COLOURS: Record<string, string> = {
  critical: "var(--color-danger)",
  major: "var(--color-warning)",
  minor: "var(--color-accent)",
  info: "color-mix(in srgb, var(--color-accent) 55%, white)",
};
const STATUS_COLOURS: Record<string, string> = { accepted: "var(--color-success)", rejected: "var(--color-danger)", deferred: "var(--color-warning)" };
const spaced = (s: string) => s.replace(/_/g, " ");

function evidenceText(e: Evidence): string {
  if (typeof e === "string") return e;
  const { description, text } = e as { description?: unknown; text?: unknown };
  if (typeof description === "string" && description) return description;
  if (typeof text === "string" && text) return text;
  return JSON.stringify(e);
}

function IssueRow({ issue }: { issue: ConsistencyIssue }) {
  const [open, setOpen] = useState(false);
  const severity = issue.severity || "info";
  const status = issue.status || "open";
  const store = useConsistencyStore.getState();
  return (
    <li className="consistency-issue" data-issue={issue.issueId}>
      <div className="consistency-issue-row" role="button" tabIndex={0} aria-expanded={open} onClick={() => setOpen(!open)}>
        <ChevronRight size={12} style={{ transform: open ? "rotate(90deg)" : undefined }} />
        <span className="insights-badge" style={{ color: SEVERITY_COLOURS[severity], borderColor: SEVERITY_COLOURS[severity] }}>
          {severity.toUpperCase()}
        </span>
        {issue.checkType && <span className="insights-muted">{spaced(issue.checkType).toUpperCase()}</span>}
        <span className="consistency-description">{issue.description || "Untitled issue"}</span>
        {issue.confidence && <span className="insights-muted">{issue.confidence}</span>}
        <span className="insights-muted" style={{ color: STATUS_COLOURS[status] }}>
          {(STATUS_LABELS[status] ?? status).toUpperCase()}
        </span>
      </div>
      {open && (
        <div className="consistency-issue-detail">
          {issue.evidence.length > 0 && (
            <>
              <h4>Evidence</h4>
              <ul>
                {issue.evidence.map((e, i) => (
                  <li key={i}>{evidenceText(e)}</li>
                ))}
              </ul>
            </>
          )}
          {issue.proposedResolution && (
            <>
              <h4>Proposed Resolution</h4>
              <p>{issue.proposedResolution}</p>
            </>
          )}
          {status === "open" && (
            <div className="consistency-actions">
              <Button variant="link" intent="success" size="xs" onClick={() => store.acceptIssue(issue.issueId)}>
                Accept
              </Button>
              <Button variant="link" intent="danger" size="xs" onClick={() => store.rejectIssue(issue.issueId)}>
                Reject
              </Button>
              <Button variant="link" intent="warning" size="xs" onClick={() => store.deferIssue(issue.issueId)}>
                Defer
              </Button>
            </div>
          )}
        </div>
      )}
    </li>
  );
}

function Chip({ label, active, colour, onClick }: { label: string; active: boolean; colour?: string; onClick: () => void }) {
  return (
    <button type="button" className={active ? "insights-chip insights-chip-active" : "insights-chip"} aria-pressed={active} style={active && colour ? { borderColor: colour, color: colour } : undefined} onClick={onClick}>
      {label}
    </button>
  );
}

export function ConsistencyDashboardView() {
  const chapters = useEditorStore((s) => s.chapters);
  const c = useConsistencyStore();
  const header = (counters?: React.ReactNode) => (
    <DashboardHeader icon={<Shield size={18} />} title="Consistency Check" subtitle="Cross-chapter contradictions, timeline conflicts, and factual inconsistencies">
      {counters}
    </DashboardHeader>
  );
  // Decided by the analysed chapters alone: a front-matter section being open changes nothing.
  if (!chapters.some((ch) => ch.lastAnalyzedAt)) {
    return (
      <div className="insights-view" data-view="consistency-check">
        {header()}
        <InsightsEmptyState subject="Consistency" message={COMMON_EMPTY_MESSAGE} />
      </div>
    );
  }
  const { issues, filteredIssues, issueFilters: f } = c;
  const checkTypes = [...new Set(issues.map((i) => i.checkType).filter(Boolean))];
  const toggle = (field: "severity" | "status" | "checkType", value: string) => c.setIssueFilters(f[field] === value ? {} : { [field]: value });
  const accepted = issues.filter((i) => i.status === "accepted").length;
  const counters = c.analysisRunning ? (
    <>
      <span>
        {c.analysisProgress.completed}/{c.analysisProgress.total}
      </span>
      <Loader2 size={12} className="spin" />
      <Button variant="link" size="xs" onClick={() => c.cancelAnalysis()}>
        Cancel
      </Button>
    </>
  ) : issues.length > 0 && !c.analysisError ? (
    <span>{plural(issues.length, "issue")}</span>
  ) : null;
  let body: React.ReactNode;
  if (c.analysisError) {
    body = (
      <div className="insights-empty insights-error">
        <AlertTriangle size={18} /> {c.analysisError}
      </div>
    );
  } else if (issues.length === 0 && !c.analysisRunning) {
    body = c.hasRun ? (
      <div className="insights-empty">
        <ShieldCheck size={24} color="var(--color-success)" />
        <strong>Your manuscript is consistent</strong>
        <p>No contradictions, timeline conflicts, or factual inconsistencies detected across your chapters. That’s a strong foundation.</p>
      </div>
    ) : (
      <div className="insights-empty">
        <Shield size={24} />
        <strong>No consistency check has run yet</strong>
        <p>The check runs as the last step of a full manuscript analysis.</p>
      </div>
    );
  } else if (issues.length > 0 && filteredIssues.length === 0) {
    body = <p className="insights-muted">No issues match the current filters</p>;
  } else {
    body = (
      <ul className="insights-row-list">
        {filteredIssues.map((issue) => (
          <IssueRow key={issue.issueId} issue={issue} />
        ))}
      </ul>
    );
  }
  return (
    <div className="insights-view" data-view="consistency-check">
      {header(counters)}
      {issues.length > 0 && (
        <div className="consistency-filters">
          {SEVERITIES.map((s) => (
            <Chip key={s} label={s.toUpperCase()} active={f.severity === s} colour={SEVERITY_COLOURS[s]} onClick={() => toggle("severity", s)} />
          ))}
          <span className="consistency-rule" />
          {STATUSES.map((s) => (
            <Chip key={s} label={STATUS_LABELS[s]!.toUpperCase()} active={f.status === s} onClick={() => toggle("status", s)} />
          ))}
          {checkTypes.length > 0 && <span className="consistency-rule" />}
          {checkTypes.map((t) => (
            <Chip key={t} label={spaced(t)} active={f.checkType === t} onClick={() => toggle("checkType", t)} />
          ))}
        </div>
      )}
      <div className="insights-scroll">{body}</div>
      {issues.length > 0 && (
        <footer className="consistency-footer">
          <span>
            {accepted} accepted of {plural(issues.length, "issue")}
          </span>
          <span>
            {c.batchRollbackAvailable && (
              <Button variant="secondary" size="xs" disabled={c.batchApplying} onClick={() => c.rollbackBatch()}>
                Rollback
              </Button>
            )}
            <Button variant="link" size="xs" disabled={c.batchApplying || accepted === 0} onClick={() => c.batchApplyAccepted()}>
              {c.batchApplying ? (
                <>
                  <Loader2 size={12} className="spin" /> Applying…
                </>
              ) : (
                `Apply ${accepted} Accepted`
              )}
            </Button>
          </span>
        </footer>
      )}
    </div>
  );
}
