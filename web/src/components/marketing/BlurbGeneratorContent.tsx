// The blurb panel: generate the three marketing texts, edit and copy them, and have them scored.
import { formatCount } from "../../utils/wordCount";
import { AlertTriangle, ArrowRight, Check, ChevronDown, ChevronRight, Copy, Loader2, Sparkles } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { analyzeBlurbs, generateBlurbs } from "../../services/ai/marketing/blurbs";
import type { BlurbFeedback, Blurbs } from "../../services/marketing/records";
import { useAnalyzeAllRunning } from "../../stores/aiStore";
import { ANALYZE_ALL_RUNNING_TOOLTIP } from "../../stores/costConfirmStore";
import { useEditorStore } from "../../stores/editorStore";
import { GuideLink } from "../guidance/GuidancePanel";
import { Button } from "../ui/Button";
import { Input, Textarea } from "../ui/Input";
import { marketingPorts } from "./marketingPorts";
import { MarketingHeader, MarketingModal, errorText, formatTime } from "./shared";
import "./marketing.css";

type Field = "backCover" | "retailerDescription" | "tagline";
const CARDS: { field: Field; label: string; rows: number }[] = [
  { field: "backCover", label: "Back Cover", rows: 7 },
  { field: "retailerDescription", label: "Retailer Description", rows: 9 },
  { field: "tagline", label: "Tagline", rows: 2 },
];

export const wordCount = (text: string | undefined): number => {
  const trimmed = (text ?? "").trim();
  return trimmed ? trimmed.split(/\s+/).length : 0;
};

const scoreClass = (score: number) => (score >= 8 ? "good" : score >= 5 ? "fair" : "poor");

function FeedbackBlock({ feedback, stale }: { feedback: BlurbFeedback; stale: boolean }) {
  const [open, setOpen] = useState(true);
  return (
    <div className={stale ? "blurb-feedback blurb-feedback-stale" : "blurb-feedback"}>
      <Button variant="link" size="xs" className="blurb-feedback-head" onClick={() => setOpen(!open)} aria-expanded={open}>
        {open ? <ChevronDown size={12} /> : <ChevronRight size={12} />}
        <span>Feedback</span>
        <span className={`blurb-score blurb-score-${scoreClass(feedback.score)}`}>{`${feedback.score}/10`}</span>
        {stale && <span className="blurb-stale-note">edited since analysis</span>}
      </Button>
      {open && (
        <div className="blurb-feedback-body">
          {feedback.strengths.length > 0 && (
            <div>
              <div className="blurb-feedback-title">Strengths</div>
              <ul>{feedback.strengths.map((s, i) => <li key={i}><Check size={12} className="success" /> {s}</li>)}</ul>
            </div>
          )}
          {feedback.suggestions.length > 0 && (
            <div>
              <div className="blurb-feedback-title">Suggestions</div>
              <ul>{feedback.suggestions.map((s, i) => <li key={i}><ArrowRight size={12} /> {s}</li>)}</ul>
            </div>
          )}
        </div>
      )}
    </div>
  );
}

function BlurbCard({ label, rows, text, onChange, feedback, stale }: { label: string; rows: number; text: string; onChange: (text: string) => void; feedback: BlurbFeedback | null; stale: boolean }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
      setCopied(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), 2000);
    } catch (error) {
      console.warn("Copy to clipboard failed:", error);
    }
  };
  return (
    <section className="blurb-card" aria-label={label}>
      <div className="blurb-card-head">
        <span className="blurb-card-label">{label}</span>
        <span className="blurb-card-count">{`${formatCount(wordCount(text))} words`}</span>
        <Button variant="icon" size="xs" title="Copy to clipboard" disabled={!text} onClick={() => void copy()}>
          {copied ? <Check size={14} /> : <Copy size={14} />}
        </Button>
      </div>
      <Textarea rows={rows} value={text} placeholder="Blurb text will appear here after generation..." onChange={(e) => onChange(e.target.value)} style={{ resize: "vertical" }} />
      {feedback && <FeedbackBlock feedback={feedback} stale={stale} />}
    </section>
  );
}

export function BlurbGeneratorContent() {
  const stored = useEditorStore((s) => s.blurbs);
  const analysis = useEditorStore((s) => s.blurbAnalysis);
  const chapters = useEditorStore((s) => s.chapters);
  const batch = useAnalyzeAllRunning();
  const [tone, setTone] = useState("");
  const [generating, setGenerating] = useState(false);
  const [analyzing, setAnalyzing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [local, setLocal] = useState<Blurbs | null>(stored);
  useEffect(() => setLocal(stored), [stored]);
  const controller = useRef<AbortController | null>(null);

  const analysed = chapters.filter((c) => c.synopsis?.trim()).length;
  const busy = generating || analyzing;
  const hasBlurbs = Boolean(local?.backCover);
  const batchTitle = batch ? ANALYZE_ALL_RUNNING_TOOLTIP : undefined;

  const run = async (kind: "generate" | "analyze") => {
    setError(null);
    const setFlag = kind === "generate" ? setGenerating : setAnalyzing;
    setFlag(true);
    controller.current = new AbortController();
    const signal = controller.current.signal;
    try {
      const result =
        kind === "generate"
          ? await generateBlurbs(marketingPorts, { toneGuidance: tone.trim() || undefined, signal })
          : await analyzeBlurbs(marketingPorts, { signal });
      if (!result.ok) setError(result.error.message || (kind === "generate" ? "Failed to generate blurbs." : "Failed to analyze blurbs."));
    } catch (e) {
      if (!signal.aborted) setError(errorText(e));
    } finally {
      setFlag(false);
    }
  };

  const edit = (field: Field, text: string) => {
    const next: Blurbs = { backCover: "", retailerDescription: "", tagline: "", generatedAt: new Date().toISOString(), ...local, [field]: text };
    setLocal(next);
    useEditorStore.getState().setBlurbs(next);
  };

  return (
    <div className="marketing-panel">
      <MarketingHeader icon={<Sparkles size={18} />} heading="Marketing Blurbs" analysed={analysed} total={chapters.length} guide={<GuideLink slug="marketing-blurbs" />} />
      {analysed === 0 ? (
        <div className="marketing-warning" role="note">
          <AlertTriangle size={16} />
          <div>
            <strong>Analysis recommended</strong>
            <p>
              Analyze your manuscript first — the more chapters with synopses, the better the blurbs will match your story. The AI uses chapter synopses as its window into your plot, so a single analyzed chapter won’t produce compelling marketing copy.
            </p>
          </div>
        </div>
      ) : (
        <>
          <label className="marketing-field">
            <span>
              Tone guidance <span className="muted">(optional)</span>
            </span>
            <Input value={tone} disabled={busy} placeholder='e.g. "dark and suspenseful" or "lighthearted and witty"' onChange={(e) => setTone(e.target.value)} />
          </label>
          {!hasBlurbs ? (
            <Button className="marketing-wide" disabled={generating || batch} title={batchTitle} onClick={() => void run("generate")}>
              {generating ? (
                <>
                  <Loader2 size={14} className="spin" /> Generating blurbs...
                </>
              ) : (
                "Generate Blurbs"
              )}
            </Button>
          ) : (
            <div className="marketing-actions">
              <Button variant="secondary" disabled={busy || batch} title={batchTitle} onClick={() => void run("generate")}>
                {generating ? "Generating..." : "Regenerate"}
              </Button>
              <Button disabled={busy || batch} title={batchTitle} onClick={() => void run("analyze")}>
                {analyzing ? "Analyzing..." : "Analyze"}
              </Button>
            </div>
          )}
          {error && <div className="marketing-error" role="alert">{error}</div>}
          {hasBlurbs && local && (
            <>
              {CARDS.map(({ field, label, rows }) => {
                const feedback = analysis?.[field] ?? null;
                const stale = Boolean(feedback) && (analysis?.analyzedBlurbs?.[field] ?? "") !== (local[field] ?? "");
                return <BlurbCard key={field} label={label} rows={rows} text={local[field] ?? ""} onChange={(t) => edit(field, t)} feedback={feedback} stale={stale} />;
              })}
              <p className="marketing-times">
                {`Generated ${formatTime(local.generatedAt)}`}
                {analysis ? ` · Analyzed ${formatTime(analysis.analyzedAt)}` : ""}
              </p>
            </>
          )}
        </>
      )}
    </div>
  );
}

export function BlurbGeneratorModal({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  const hasBlurbs = useEditorStore((s) => Boolean(s.blurbs?.backCover));
  return (
    <MarketingModal isOpen={isOpen} onClose={onClose} maxWidth="36rem" footerLabel={hasBlurbs ? "Done" : "Close"}>
      <BlurbGeneratorContent />
    </MarketingModal>
  );
}
