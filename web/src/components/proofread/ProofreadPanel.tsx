// The side panel of proofread mode: the active scene's issues grouped by severity, with fixes,
// dismissals and ignored rules, and the button that asks the AI style layer.
import {
  AlertCircle, AlertTriangle, ArrowLeftRight, CaseSensitive, ChevronDown, ChevronRight, Ear, Eye, Filter, Flower, Gauge, Lightbulb, Loader2, MessageSquare, Pilcrow, Quote, Repeat,
  Scissors, Shuffle, Space, SpellCheck, Tag, Type, Users, Zap,
} from "lucide-react";
import { type MouseEvent, type ReactNode, useState } from "react";
import { useEditorContext } from "../../contexts/EditorContext";
import { applyProofreadFix, findSpanInDoc, recordedRange } from "../../extensions/proofreadPositions";
import { CATEGORY_LABELS, type ProofreadIssue } from "../../services/proofread/taxonomy";
import { useAnalyzeAllRunning } from "../../stores/aiStore";
import { isPlatformMode } from "../../services/ai/router/AIRequestRouter";
import { aiAccessMissing } from "../../services/ai/aiAccess";
import { ANALYZE_ALL_RUNNING_TOOLTIP, useCostConfirmStore } from "../../stores/costConfirmStore";
import { useEditorStore } from "../../stores/editorStore";
import { useProofreadStore } from "../../stores/proofreadStore";
import { AIAccessNotice } from "../ai/AIAccessNotice";
import { GuideLink } from "../guidance/GuidancePanel";
import { AddToNotebookButton } from "../notebook/AddToNotebookButton";
import { Button } from "../ui/Button";
import "./ProofreadPanel.css";

const GROUPS: { severity: string; label: string; icon: ReactNode }[] = [
  { severity: "error", label: "Errors", icon: <AlertCircle size={14} /> },
  { severity: "warning", label: "Warnings", icon: <AlertTriangle size={14} /> },
  { severity: "suggestion", label: "Suggestions", icon: <Lightbulb size={14} /> },
];
const LAYER_LABELS: Record<string, string> = { spelling: "Spelling", grammar: "Grammar", style: "Style" };
const groupOf = (severity: string) => (severity === "error" || severity === "warning" ? severity : "suggestion");
const CATEGORY_LOOKS: Record<string, { color: string; icon: ReactNode }> = {
  spelling: { color: "#ef4444", icon: <SpellCheck size={11} /> },
  "passive-voice": { color: "#8b5cf6", icon: <ArrowLeftRight size={11} /> },
  readability: { color: "#0ea5e9", icon: <Gauge size={11} /> },
  "repeated-words": { color: "#f97316", icon: <Repeat size={11} /> },
  "indefinite-article": { color: "#14b8a6", icon: <Type size={11} /> },
  "sentence-spacing": { color: "#64748b", icon: <Space size={11} /> },
  quotes: { color: "#a855f7", icon: <Quote size={11} /> },
  contractions: { color: "#06b6d4", icon: <Scissors size={11} /> },
  "show-dont-tell": { color: "#f59e0b", icon: <Eye size={11} /> },
  cliche: { color: "#ec4899", icon: <Repeat size={11} /> },
  "purple-prose": { color: "#9333ea", icon: <Flower size={11} /> },
  "filter-words": { color: "#0891b2", icon: <Filter size={11} /> },
  "adverb-overuse": { color: "#d97706", icon: <Zap size={11} /> },
  "dialogue-tags": { color: "#2563eb", icon: <MessageSquare size={11} /> },
  "sentence-variety": { color: "#16a34a", icon: <Shuffle size={11} /> },
  "head-hopping": { color: "#dc2626", icon: <Users size={11} /> },
  punctuation: { color: "#475569", icon: <Pilcrow size={11} /> },
  homophone: { color: "#7c3aed", icon: <Ear size={11} /> },
  capitalization: { color: "#0d9488", icon: <CaseSensitive size={11} /> },
};
const words = (n: number) => `${n} ${n === 1 ? "word" : "words"}`;
/** The AI part of proofreading, as the author is told it needs an account or a key. */
export const STYLE_CHECK_FEATURE = "The AI style check";

function IssueCard({ issue, onSelect }: { issue: ProofreadIssue; onSelect: () => void }) {
  const [details, setDetails] = useState(false);
  const { editor } = useEditorContext();
  const store = useProofreadStore.getState();
  const label = CATEGORY_LABELS[issue.category] ?? issue.category;
  const look = CATEGORY_LOOKS[issue.category];
  const group = GROUPS.find((g) => g.severity === groupOf(issue.severity))!;
  const act = (run: () => void) => (event: MouseEvent) => {
    event.stopPropagation();
    run();
  };
  return (
    <div className={`proofread-card proofread-category-${look ? issue.category : "other"}`} data-proofread-card={issue.id} onClick={onSelect}>
      <div className="proofread-card-head">
        <span className={look ? "proofread-chip" : "proofread-chip muted"} style={look ? { color: look.color } : undefined}>
          {look?.icon ?? <Tag size={11} />} {label}
        </span>
        <span className={`proofread-severity-${group.severity}`} title={group.label}>
          {group.icon}
        </span>
        <span className="muted proofread-layer">{LAYER_LABELS[issue.layer] ?? issue.layer}</span>
        <span className="grow" />
        {issue.replacement !== null && (
          <Button variant="secondary" size="xs" title="Apply fix" onClick={act(() => applyProofreadFix(editor, issue) && store.applyFix(issue.id))}>
            Fix
          </Button>
        )}
        <AddToNotebookButton text={`[Proofread · ${label}] ${issue.message}${issue.span ? ` — "${issue.span}"` : ""}`} />
      </div>
      <div className="proofread-card-actions">
        <Button variant="link" size="xs" onClick={act(() => store.ignoreRule(issue.rule))}>
          Ignore this rule
        </Button>
        <Button variant="link" size="xs" onClick={act(() => store.dismissIssue(issue.id))}>
          Dismiss
        </Button>
      </div>
      <div className="proofread-message">{issue.message}</div>
      <div className="proofread-span">
        <span className="proofread-span-text">{issue.span}</span>
        {issue.replacement !== null && <span className="proofread-replacement">{`→ ${issue.replacement}`}</span>}
      </div>
      {issue.details && (
        <Button variant="link" size="xs" onClick={act(() => setDetails(!details))}>
          {details ? <ChevronDown size={12} /> : <ChevronRight size={12} />} Details
        </Button>
      )}
      {details && issue.details && <div className="muted proofread-details">{issue.details}</div>}
    </div>
  );
}

export function ProofreadPanel() {
  const activeSceneId = useEditorStore((s) => s.activeSceneId);
  const hiddenCount = useEditorStore((s) => s.proofreadDisabledCategories?.length ?? 0);
  const { editor, activeSelection } = useEditorContext();
  const analyzing = useAnalyzeAllRunning();
  const p = useProofreadStore();
  // Set by a click that found no account or key; the notice then says what the style check needs.
  const [accessAsked, setAccessAsked] = useState(false);

  if (!activeSceneId) return <div className="proofread-panel muted">Select a scene to view proofread suggestions.</div>;

  const selection = activeSelection.selectionText && activeSelection.sceneId === activeSceneId ? activeSelection : null;
  const shown = selection ? p.allIssues.filter((i) => selection.selectionText!.includes(i.span)) : p.allIssues;
  // The issues are listed once a style analysis has completed.
  const completed = p.styleLastAnalyzedAt !== null;
  const running = p.grammarAnalyzing || p.styleAnalyzing;

  function request() {
    const text = selection?.selectionText ?? null;
    if (aiAccessMissing(STYLE_CHECK_FEATURE) !== null) {
      setAccessAsked(true);
      return;
    }
    const run = () => useProofreadStore.getState().requestStyleAnalysis(text);
    // The hosted service asks about the cost first; an own key starts at once.
    if (isPlatformMode()) useCostConfirmStore.getState().requestCostConfirm(run, "Proofread");
    else run();
  }

  function select(issue: ProofreadIssue) {
    if (!editor || editor.isDestroyed) return;
    const range = recordedRange(editor.state.doc, issue) ?? findSpanInDoc(editor.state.doc, issue.span);
    if (!range) return;
    editor.chain().setTextSelection(range).focus(undefined, { scrollIntoView: false }).run();
    requestAnimationFrame(() => {
      try {
        const area = editor.view.dom.closest("[data-editor-scroll]") as HTMLElement | null;
        const top = editor.view.coordsAtPos(range.from).top;
        if (area) {
          const rect = area.getBoundingClientRect();
          area.scrollTo({ top: area.scrollTop + top - rect.top - rect.height / 2, behavior: "smooth" });
        } else editor.commands.scrollIntoView();
      } catch {
        editor.commands.scrollIntoView();
      }
    });
  }

  const status = !completed ? "Proofreading..." : shown.length === 0 ? "No issues found" : `${shown.length} ${shown.length === 1 ? "issue" : "issues"} found`;

  return (
    <div className="proofread-panel">
      <div className="proofread-head">
        <SpellCheck size={16} />
        <span className="proofread-title">Proofread</span>
        {running ? <Loader2 size={14} className="spin" /> : completed && shown.length > 0 && <span className="proofread-count" aria-label={`${shown.length} ${shown.length === 1 ? "issue" : "issues"}`}>{shown.length}</span>}
        <span className="grow" />
        <GuideLink slug="proofread-mode" />
      </div>
      <div className="muted proofread-status">{status}</div>
      {hiddenCount > 0 && <div className="muted proofread-hidden">{`${hiddenCount} ${hiddenCount === 1 ? "category" : "categories"} hidden in Settings › AI`}</div>}
      {selection && <div className="muted proofread-hint">{`${words(selection.wordCount)} selected — showing issues within selection only.`}</div>}

      {!completed && !p.styleAnalyzing && !p.styleError && (
        <div className="proofread-start">
          <Button variant="primary" size="sm" disabled={analyzing} title={analyzing ? ANALYZE_ALL_RUNNING_TOOLTIP : undefined} onClick={request}>
            {selection ? "Proofread Selection" : "Proofread Scene"}
          </Button>
          <div className="muted proofread-hint">
            {selection ? `${words(selection.wordCount)} selected — will proofread selection only.` : "Select text in the editor to scope proofreading to a passage."}
          </div>
          {accessAsked && <AIAccessNotice feature={STYLE_CHECK_FEATURE} />}
        </div>
      )}

      {!completed && p.styleAnalyzing && (
        <div className="proofread-running" role="status">
          <Loader2 size={14} className="spin" />
          <span>Proofreading your scene...</span>
          <Button variant="link" size="xs" onClick={p.cancelStyleAnalysis}>
            Cancel
          </Button>
        </div>
      )}

      {p.styleError && <div className="proofread-error">{p.styleError}</div>}

      {completed &&
        GROUPS.map((group) => {
          const list = shown.filter((i) => i.severity === group.severity);
          if (list.length === 0) return null;
          return (
            <section key={group.severity} className="proofread-group">
              <h4 className={`proofread-severity-${group.severity}`}>
                {group.icon} {group.label} ({list.length})
              </h4>
              {list.map((issue) => (
                <IssueCard key={issue.id} issue={issue} onSelect={() => select(issue)} />
              ))}
            </section>
          );
        })}

      {completed && shown.length === 0 && !running && !p.styleError && (
        <div className="proofread-clean">
          <strong>{selection ? "Clean selection" : "Clean copy"}</strong>
          <div className="muted">
            {selection ? "No issues found in the selected passage." : "No grammar or style issues detected. Your prose is reading smoothly."}
          </div>
        </div>
      )}
    </div>
  );
}
