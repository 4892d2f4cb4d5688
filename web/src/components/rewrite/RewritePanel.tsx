// The rewrite panel: runs the four rewrite operations on the active scene (or its chapter),
// shows their results as word diffs or edit cards, applies or dismisses them, undoes and redoes.
import { formatCount } from "../../utils/wordCount";
import { Check, ChevronDown, ChevronRight, Loader2, Redo2, Undo2, Wand2, X } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { useEditorContext } from "../../contexts/EditorContext";
import { REWRITE_DIMENSION, REWRITE_OP_MODE, type RewriteDimension } from "../../services/rewrite/rewriteEngine";
import { computeWordDiff, PARAGRAPH_BREAK, type DiffSegment } from "../../services/text/wordDiff";
import { hasAIAccess, useAnalyzeAllRunning } from "../../stores/aiStore";
import { ANALYZE_ALL_RUNNING_TOOLTIP, useCostConfirmStore } from "../../stores/costConfirmStore";
import { useEditorStore } from "../../stores/editorStore";
import { type SceneCacheName, useRewriteStore } from "../../stores/rewriteStore";
import { AddToNotebookButton } from "../notebook/AddToNotebookButton";
import { Badge } from "../ui/Badge";
import { Button } from "../ui/Button";
import { ConfirmDialog } from "../ui/Modal";
import { Select } from "../ui/Select";
import "./RewritePanel.css";

const MODE_LABELS: [string, string][] = [
  [REWRITE_OP_MODE.MEANING_PRESERVING, "Meaning-Preserving"],
  [REWRITE_OP_MODE.CONTINUITY_PRESERVING, "Continuity-Preserving"],
  [REWRITE_OP_MODE.SUGGESTIONS, "Suggestions Only"],
];

const DIMENSION_LABELS: [RewriteDimension, string][] = [
  [REWRITE_DIMENSION.VOICE, "Voice"],
  [REWRITE_DIMENSION.TONE, "Tone"],
  [REWRITE_DIMENSION.DICTION, "Diction"],
  [REWRITE_DIMENSION.SYNTAX, "Syntax"],
  [REWRITE_DIMENSION.FIGURATIVE_LANGUAGE, "Figurative"],
  [REWRITE_DIMENSION.STRUCTURAL_STYLE, "Structure"],
];

type Operation = "rewrite" | "lineEdit" | "expansion" | "dialogue";

const ACTIONS: { op: Operation; label: string; title: string }[] = [
  { op: "rewrite", label: "Rewrite", title: "Rewrite the scene according to the selected mode and dimensions" },
  { op: "lineEdit", label: "Line Edit", title: "Suggest sentence-level improvements for clarity, rhythm, and flow" },
  { op: "expansion", label: "Expand", title: "Enrich the scene with sensory detail, interiority, and texture — makes prose richer and longer" },
  { op: "dialogue", label: "Dialogue", title: "Analyze dialogue patterns and voice consistency across the chapter" },
];

const RUNNING_TEXT: [Operation, string][] = [
  ["rewrite", "Rewriting scene…"],
  ["lineEdit", "Running line edit…"],
  ["expansion", "Expanding scene…"],
  ["dialogue", "Analyzing dialogue…"],
];

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

function DiffView({ segments }: { segments: DiffSegment[] }) {
  return (
    <div className="rewrite-diff">
      {segments.map((s, i) =>
        s.value === PARAGRAPH_BREAK ? (
          <div key={i} className="rewrite-diff-break" />
        ) : (
          <span key={i} className={s.type === "delete" ? "rewrite-diff-delete" : s.type === "insert" ? "rewrite-diff-insert" : undefined}>
            {s.value}{" "}
          </span>
        ),
      )}
    </div>
  );
}

function OutdatedWarning({ label }: { label: string }) {
  return (
    <div className="rewrite-outdated">
      Scene content has changed since this {label} analysis. Results may no longer match the text. Re-run {label} for updated results.
    </div>
  );
}

interface CardProps {
  title: string;
  badge: React.ReactNode;
  extra?: React.ReactNode;
  outdatedLabel: string | null;
  children: React.ReactNode;
}

function ResultCard({ title, badge, extra, outdatedLabel, children }: CardProps) {
  const [expanded, setExpanded] = useState(true);
  return (
    <div className="rewrite-card">
      <button type="button" className="rewrite-card-head" onClick={() => setExpanded(!expanded)}>
        {expanded ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
        <span className="rewrite-card-title">{title}</span>
        {badge}
        {extra}
      </button>
      {expanded && (
        <div className="rewrite-card-body">
          {outdatedLabel && <OutdatedWarning label={outdatedLabel} />}
          {children}
        </div>
      )}
    </div>
  );
}

function DiffCard({ title, status, successStatus, original, result, outdated, label, countLine }: {
  title: string;
  status: string;
  successStatus: string;
  original: string;
  result: string;
  outdated: boolean;
  label: string;
  countLine: (segments: DiffSegment[]) => React.ReactNode;
}) {
  const [view, setView] = useState<"diff" | "result">("diff");
  const segments = useMemo(() => computeWordDiff(original, result), [original, result]);
  const badge = outdated ? (
    <Badge className="rewrite-badge-warning">Outdated</Badge>
  ) : (
    <Badge className={status === successStatus ? "rewrite-badge-success" : undefined}>{status === "success" ? "complete" : status}</Badge>
  );
  return (
    <ResultCard title={title} badge={badge} extra={status === successStatus ? countLine(segments) : null} outdatedLabel={outdated ? label : null}>
      <div className="rewrite-view-toggle">
        <Button variant="toggle" size="xs" active={view === "diff"} onClick={() => setView("diff")}>
          Diff view
        </Button>
        <Button variant="toggle" size="xs" active={view === "result"} onClick={() => setView("result")}>
          Result only
        </Button>
      </div>
      {view === "diff" ? <DiffView segments={segments} /> : <div className="rewrite-result-text">{result}</div>}
    </ResultCard>
  );
}

const countOf = (segments: DiffSegment[], type: DiffSegment["type"]) => segments.filter((s) => s.type === type).length;

export function RewritePanel() {
  const activeSceneId = useEditorStore((s) => s.activeSceneId);
  const activeChapterId = useEditorStore((s) => s.activeChapterId);
  const sceneHtml = useEditorStore((s) => s.scenes.find((x) => x.id === s.activeSceneId)?.content ?? "");
  const chapterHtml = useEditorStore(useShallow((s) => s.scenes.filter((x) => x.chapterId === s.activeChapterId).map((x) => x.content)));
  const toggleRewritePanel = useEditorStore((s) => s.toggleRewritePanel);
  const { editor, activeSelection } = useEditorContext();
  const analyzing = useAnalyzeAllRunning();
  const store = useRewriteStore();
  const previewRef = useRef<HTMLDivElement>(null);

  const selection = activeSelection.selectionText && activeSelection.sceneId === activeSceneId ? activeSelection : null;
  const access = hasAIAccess();
  const running: Record<Operation, boolean> = {
    rewrite: store.rewriteRunning,
    lineEdit: store.lineEditRunning,
    expansion: store.expansionRunning,
    dialogue: store.dialogueRunning,
  };
  const anyRunning = Object.values(running).some(Boolean);

  // Results of the scene or chapter now open come back from the caches.
  useEffect(() => {
    if (activeSceneId && !useRewriteStore.getState().rewriteRunning && !useRewriteStore.getState().lineEditRunning && !useRewriteStore.getState().expansionRunning) {
      useRewriteStore.getState().restoreFromCache(activeSceneId);
    }
  }, [activeSceneId]);
  useEffect(() => {
    if (activeChapterId && !useRewriteStore.getState().dialogueRunning) useRewriteStore.getState().restoreDialogueFromCache(activeChapterId);
  }, [activeChapterId]);

  const streaming = store.rewriteRunning ? store.rewriteStreamingText : store.expansionRunning ? store.expansionStreamingText : "";
  useEffect(() => {
    const box = previewRef.current;
    if (box) box.scrollTop = box.scrollHeight;
  }, [streaming]);

  const outdated = (cache: SceneCacheName) => (activeSceneId ? store.isSceneCacheOutdated(cache, activeSceneId) : false);
  // Recomputed with the scene's HTML and the caches.
  const stale = useMemo(
    () => ({
      rewrite: outdated("rewriteCache"),
      lineEdit: outdated("lineEditCache"),
      expansion: outdated("expansionCache"),
      dialogue: activeChapterId ? store.isDialogueCacheOutdated(activeChapterId) : false,
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [sceneHtml, chapterHtml, store.rewriteCache, store.lineEditCache, store.expansionCache, store.dialogueCache, activeSceneId, activeChapterId],
  );

  function run(op: Operation) {
    const label = ACTIONS.find((a) => a.op === op)!.label;
    const sceneId = activeSceneId;
    const chapterId = activeChapterId;
    const options = { selectionText: selection?.selectionText ?? null, selectionRange: selection?.selectionRange ?? null };
    const start = () => {
      const s = useRewriteStore.getState();
      if (op === "dialogue") return chapterId ? s.requestDialogueAnalysis(chapterId) : undefined;
      if (!sceneId) return undefined;
      if (op === "rewrite") return s.requestRewrite(sceneId, options);
      if (op === "lineEdit") return s.requestLineEdit(sceneId, { selectionText: options.selectionText });
      return s.requestExpansion(sceneId, options);
    };
    useCostConfirmStore.getState().requestCostConfirm(start, label);
  }

  const rewriteShown = !!store.pipelineResult && !store.rewriteRunning && store.rewriteTargetId === activeSceneId;
  const lineEditShown = !!store.lineEditResult && !store.lineEditRunning && store.lineEditTargetId === activeSceneId;
  const expansionShown = !!store.expansionResult && !store.expansionRunning && store.expansionTargetId === activeSceneId;
  const dialogueShown = !!store.dialogueResult && !store.dialogueRunning && store.dialogueTargetId === activeChapterId;
  const anyShown = rewriteShown || lineEditShown || expansionShown || dialogueShown;
  const error = anyRunning ? null : (store.rewriteError ?? store.lineEditError ?? store.expansionError ?? store.dialogueError);
  const apply = (text: string) => activeSceneId && store.applyRewrite(activeSceneId, text, { editor });

  return (
    <div className="rewrite-panel">
      <div className="rewrite-head">
        <Wand2 size={16} />
        <span className="rewrite-title">Rewrite</span>
        <span className="grow" />
        <Button variant="icon" size="xs" title="Close" aria-label="Close" onClick={toggleRewritePanel}>
          <X size={14} />
        </Button>
      </div>

      <section className="rewrite-section">
        <h4>Mode</h4>
        <div className="muted rewrite-hint">Controls how aggressively the rewrite changes your text.</div>
        <Select value={store.rewriteMode} onChange={(e) => store.setRewriteMode(e.target.value)} aria-label="Mode">
          {MODE_LABELS.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </Select>
      </section>

      <section className="rewrite-section">
        <h4>Dimensions</h4>
        <div className="muted rewrite-hint">Toggle on the stylistic dimensions to focus the rewrite on.</div>
        <div className="rewrite-chips">
          {DIMENSION_LABELS.map(([value, label]) => (
            <Button key={value} variant="toggle" size="xs" active={store.activeDimensions.includes(value)} aria-pressed={store.activeDimensions.includes(value)} onClick={() => store.toggleDimension(value)}>
              {label}
            </Button>
          ))}
        </div>
      </section>

      <section className="rewrite-section">
        <h4>Actions</h4>
        <div className="muted rewrite-hint">
          {selection
            ? `${formatCount(selection.wordCount)} ${selection.wordCount === 1 ? "word" : "words"} selected — actions will run on the selection only.`
            : "Select text in the editor to scope an action to a passage, or run on the full scene."}
        </div>
        <div className="rewrite-actions">
          {ACTIONS.map(({ op, label, title }) => {
            const target = op === "dialogue" ? activeChapterId : activeSceneId;
            return (
              <Button key={op} variant="secondary" size="sm" title={analyzing ? ANALYZE_ALL_RUNNING_TOOLTIP : title} disabled={!access || !target || running[op] || analyzing} onClick={() => run(op)}>
                {running[op] && <Loader2 size={12} className="spin" />}
                {label}
              </Button>
            );
          })}
        </div>
      </section>

      {anyRunning && (
        <div className="rewrite-running" role="status">
          <Loader2 size={14} className="spin" />
          <span>{RUNNING_TEXT.find(([op]) => running[op])?.[1]}</span>
          <Button variant="link" size="xs" onClick={store.cancelRewrite}>
            Cancel
          </Button>
        </div>
      )}

      {(store.rewriteRunning || store.expansionRunning) && streaming !== "" && (
        <div className="rewrite-streaming">
          <div className="muted rewrite-hint">Generating…</div>
          <div className="rewrite-streaming-box" ref={previewRef}>
            {streaming}
            <span className="rewrite-caret" />
          </div>
        </div>
      )}

      {error && <div className="rewrite-error">{error}</div>}

      {rewriteShown && (
        <DiffCard
          title="Scene Rewrite"
          status={store.pipelineResult!.status}
          successStatus="success"
          original={store.pipelineResult!.originalText}
          result={store.pipelineResult!.rewrittenText}
          outdated={stale.rewrite}
          label="Rewrite"
          countLine={(segments) => (
            <span className="rewrite-counts">
              <span className="rewrite-diff-insert">+{countOf(segments, "insert")}</span> <span className="rewrite-diff-delete">{"\u2212"}{countOf(segments, "delete")}</span>
            </span>
          )}
        />
      )}

      {lineEditShown && (
        <ResultCard
          title="Line Edit"
          badge={
            <Badge className={stale.lineEdit ? "rewrite-badge-warning" : undefined}>
              {stale.lineEdit ? "Outdated" : store.lineEditResult!.status === "edited" ? `${store.lineEditResult!.microEdits.length} edits` : store.lineEditResult!.status}
            </Badge>
          }
          outdatedLabel={stale.lineEdit ? "Line Edit" : null}
        >
          {store.lineEditResult!.microEdits.length === 0 && store.lineEditResult!.status === "clean" && <div className="muted">No edits needed — the text is clean.</div>}
          {store.lineEditResult!.microEdits.map((edit, index) => (
            <div key={`${index}-${edit.originalSentence}`} className="rewrite-edit">
              <div className="rewrite-edit-head">
                <Badge>{edit.type}</Badge>
                <span className="rewrite-edit-rationale">{edit.rationale}</span>
                <AddToNotebookButton text={`[Line Edit · ${edit.type}] ${edit.rationale || "Suggested edit"}${edit.originalSentence ? ` — "${edit.originalSentence}"` : ""}`} />
                <Button variant="icon" size="xs" intent="success" title="Accept this edit" aria-label="Accept this edit" onClick={() => activeSceneId && store.acceptLineEdit(activeSceneId, index)}>
                  <Check size={14} />
                </Button>
                <Button variant="icon" size="xs" title="Dismiss this edit" aria-label="Dismiss this edit" onClick={() => store.dismissLineEdit(activeSceneId, index)}>
                  <X size={14} />
                </Button>
              </div>
              <div className="rewrite-diff-delete">{edit.originalSentence}</div>
              <div className="rewrite-diff-insert">{edit.editedSentence}</div>
            </div>
          ))}
        </ResultCard>
      )}

      {expansionShown && (
        <DiffCard
          title="Expansion"
          status={store.expansionResult!.status}
          successStatus="expanded"
          original={store.expansionResult!.originalText}
          result={store.expansionResult!.expandedText}
          outdated={stale.expansion}
          label="Expansion"
          countLine={(segments) => <span className="rewrite-counts">{countOf(segments, "insert")} added</span>}
        />
      )}

      {dialogueShown && (
        <ResultCard
          title="Dialogue Analysis"
          badge={
            <Badge className={stale.dialogue ? "rewrite-badge-warning" : undefined}>
              {stale.dialogue
                ? "Outdated"
                : store.dialogueResult!.status === "analyzed"
                  ? plural(store.dialogueResult!.issues.length, "issue")
                  : store.dialogueResult!.status === "clean"
                    ? "no issues"
                    : store.dialogueResult!.status}
            </Badge>
          }
          outdatedLabel={stale.dialogue ? "Dialogue" : null}
        >
          {store.dialogueResult!.status === "clean" && <div className="muted">No dialogue issues found.</div>}
          {store.dialogueResult!.issues.map((issue, index) => (
            <div key={index} className="rewrite-edit">
              <div className="rewrite-edit-head">
                <span className="rewrite-edit-character">{issue.character}</span>
                <Badge className={`rewrite-severity-${issue.severity === "high" ? "high" : issue.severity === "medium" ? "medium" : "low"}`}>{issue.severity}</Badge>
                <AddToNotebookButton
                  text={`[Dialogue${issue.character ? ` · ${issue.character}` : ""}] ${issue.issue || "Dialogue issue"}${issue.excerpt ? ` — "${issue.excerpt}"` : ""}`}
                />
              </div>
              <div>{issue.issue}</div>
              {issue.excerpt && <div className="rewrite-excerpt">{issue.excerpt}</div>}
              {issue.suggestion && <div className="rewrite-diff-insert">{issue.suggestion}</div>}
            </div>
          ))}
        </ResultCard>
      )}

      {(anyShown || store.canUndo() || store.canRedo()) && !anyRunning && (
        <div className="rewrite-footer">
          {rewriteShown && store.pipelineResult!.rewrittenText && (
            <Button variant="primary" size="sm" onClick={() => apply(store.pipelineResult!.rewrittenText)}>
              {store.pipelineResult!.isSelectionScoped ? "Apply to Selection" : "Apply Rewrite"}
            </Button>
          )}
          {expansionShown && store.expansionResult!.expandedText && (
            <Button variant="primary" size="sm" onClick={() => apply(store.expansionResult!.expandedText)}>
              {store.expansionResult!.isSelectionScoped ? "Apply to Selection" : "Apply Expansion"}
            </Button>
          )}
          {lineEditShown && store.lineEditResult!.microEdits.length > 0 && (
            <Button variant="primary" size="sm" onClick={() => activeSceneId && store.acceptAllLineEdits(activeSceneId)}>
              Accept All
            </Button>
          )}
          <Button variant="icon" size="sm" title="Undo" aria-label="Undo" disabled={!store.canUndo()} onClick={store.undoRewrite}>
            <Undo2 size={14} />
          </Button>
          <Button variant="icon" size="sm" title="Redo" aria-label="Redo" disabled={!store.canRedo()} onClick={store.redoRewrite}>
            <Redo2 size={14} />
          </Button>
          {anyShown && (
            <Button variant="link" size="sm" onClick={store.resetRewrite}>
              Dismiss
            </Button>
          )}
        </div>
      )}

      <ConfirmDialog
        isOpen={!!store.pendingReplace}
        title="Replace changed text?"
        message={store.pendingReplace?.message ?? ""}
        confirmLabel="Replace"
        variant="warning"
        onConfirm={store.confirmPendingReplace}
        onCancel={store.cancelPendingReplace}
      />
    </div>
  );
}
