// Chapter Insights: a read-only view of the open chapter's stored analysis, with arrows where a
// value moved since the previous run.
import { AlertTriangle, Check, ChevronDown, ChevronRight } from "lucide-react";
import { type ReactNode, useState } from "react";
import { UNIFIED_CONSISTENCY_FLAG, UNIFIED_NO_ISSUES, computeAnalysisDeltas } from "../../services/analysis/deltas";
import type { ChapterRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { ChapterOrnamentOverrides } from "../ornaments/ChapterOrnamentOverrides";
import { AnalyzeAllButton } from "../insights/AnalyzeAllButton";
import { DeltaIndicator } from "./DeltaIndicator";
import { InspectorSection } from "./InspectorSection";
import { TensionPlotGraph } from "./TensionPlotGraph";
import "./inspector.css";

export type InsightsSectionKey = "overview" | "structure" | "style" | "voice";

/** "just now", "{m}m ago", "{h}h ago" or "{d}d ago" from whole seconds, rounded down. */
export function formatAge(iso: string, now: number = Date.now()): string {
  const then = Date.parse(iso);
  if (Number.isNaN(then)) return "";
  const seconds = Math.floor((now - then) / 1000);
  if (seconds < 60) return "just now";
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return `${Math.floor(hours / 24)}d ago`;
}

const CATEGORY_WORDS: Record<string, string> = {
  character: "Character",
  location: "Location",
  timeline: "Timeline",
  object: "Object",
  plot: "Plot",
};

const isText = (v: unknown): v is string => typeof v === "string" && v.trim() !== "";
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string" && x !== "") : []);
const asRecord = (v: unknown): Record<string, unknown> | null =>
  v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : null;

function TextValue({ value }: { value: unknown }) {
  return <p className="insights-text">{isText(value) ? value : "—"}</p>;
}

function Field({ title, indicator, children }: { title: string; indicator?: ReactNode; children: ReactNode }) {
  return (
    <div className="insights-field" data-field={title}>
      <div className="insights-field-title">
        {title}
        {indicator}
      </div>
      {children}
    </div>
  );
}

function Chip({ value, strong }: { value: unknown; strong?: boolean }) {
  if (!isText(value)) return <p className="insights-text">—</p>;
  return <span className={strong ? "insights-chip insights-chip-strong" : "insights-chip"}>{value}</span>;
}

function Characters({ tracking }: { tracking: unknown }) {
  const entries = Object.entries(asRecord(tracking) ?? {});
  if (entries.length === 0) return <p className="insights-text">No character data</p>;
  return (
    <div>
      {entries.map(([name, info]) => {
        const record = asRecord(info);
        return (
          <div key={name} className="insights-box">
            <strong>{name}</strong> {isText(record?.role) && <span className="insights-chip">{record.role}</span>}
            {isText(record?.arc_contribution) && <p className="insights-text">{record.arc_contribution}</p>}
          </div>
        );
      })}
    </div>
  );
}

/** Continuity facts; older projects only have plain text flags. */
export function continuityEntries(chapter: Pick<ChapterRecord, "continuityFacts" | "continuityFlags">): unknown[] {
  return Array.isArray(chapter.continuityFacts) && chapter.continuityFacts.length > 0 ? chapter.continuityFacts : (chapter.continuityFlags ?? []);
}

function ContinuityFacts({ entries }: { entries: unknown[] }) {
  const plain = entries.filter((e): e is string => typeof e === "string");
  const facts = entries.map(asRecord).filter((e): e is Record<string, unknown> => !!e && typeof e.detail === "string");
  if (plain.length === 0 && facts.length === 0) return <p className="insights-text">None</p>;
  return (
    <div>
      {plain.length > 0 && (
        <ul className="insights-list">
          {plain.map((t, i) => (
            <li key={i}>{t}</li>
          ))}
        </ul>
      )}
      {facts.map((f, i) => (
        <div key={i} className="insights-box">
          {typeof f.category === "string" && (
            <span className="insights-chip">{Object.hasOwn(CATEGORY_WORDS, f.category) ? CATEGORY_WORDS[f.category] : "Object"}</span>
          )}
          <span>{f.detail as string}</span>
          {isText(f.evidence) && <div className="insights-evidence">{`\u201c${f.evidence.trim()}\u201d`}</div>}
        </div>
      ))}
    </div>
  );
}

function StyleConsistency({ value }: { value: unknown }) {
  if (value === true)
    return (
      <p className="insights-text">
        <Check size={12} className="delta-good" /> {UNIFIED_NO_ISSUES}
      </p>
    );
  if (value === false)
    return (
      <p className="insights-text">
        <AlertTriangle size={12} className="delta-warning" /> {UNIFIED_CONSISTENCY_FLAG}
      </p>
    );
  return <p className="insights-text">—</p>;
}

function StyleFlags({ value, anomalies }: { value: unknown; anomalies: string[] }) {
  if (value === true) return <p className="insights-text">{UNIFIED_NO_ISSUES}</p>;
  if (value !== false) return <p className="insights-text">—</p>;
  if (anomalies.length === 0) return <p className="insights-text">None</p>;
  return (
    <ul className="insights-list">
      {anomalies.map((a, i) => (
        <li key={i}>{a}</li>
      ))}
    </ul>
  );
}

const SECTIONS: { key: InsightsSectionKey; title: string; note: string }[] = [
  { key: "overview", title: "Overview", note: "AI-generated summary of this chapter's content, arc, and character activity." },
  { key: "structure", title: "Structure & Pacing", note: "How this chapter moves — tension shape, pacing classification, and continuity concerns." },
  { key: "style", title: "Style Analysis", note: "Writing style patterns detected in this chapter." },
  { key: "voice", title: "Voice Analysis", note: "Narrative voice characteristics and stylistic consistency." },
];

function SectionBody({ section, chapter }: { section: InsightsSectionKey; chapter: ChapterRecord }) {
  const deltas = computeAnalysisDeltas(chapter);
  const previous = chapter.previousAnalysis ?? {};
  switch (section) {
    case "overview":
      return (
        <>
          <Field title="Synopsis">
            <TextValue value={chapter.synopsis} />
          </Field>
          <Field title="Arc Summary">
            <TextValue value={chapter.arcSummary} />
          </Field>
          <Field
            title="Characters"
            indicator={deltas && <DeltaIndicator kind="count" current={deltas.characterCount.current} previous={deltas.characterCount.previous} moreIsBetter />}
          >
            <Characters tracking={chapter.characterTracking} />
          </Field>
        </>
      );
    case "structure":
      return (
        <>
          <Field
            title="Tension Plot"
            indicator={deltas && <DeltaIndicator kind="tension" current={deltas.averageTension.current} previous={deltas.averageTension.previous} />}
          >
            <TensionPlotGraph plot={chapter.tensionPlot} />
          </Field>
          <Field title="Pacing" indicator={deltas && <DeltaIndicator kind="pacing" current={deltas.pacing.current} previous={deltas.pacing.previous} />}>
            <Chip value={chapter.pacing} strong />
          </Field>
          <Field
            title="Continuity Facts"
            indicator={deltas && <DeltaIndicator kind="count" current={deltas.continuityFlags.current} previous={deltas.continuityFlags.previous} />}
          >
            <p className="insights-section-note">
              Factual details extracted for cross-chapter consistency checking. Actual conflicts appear in the Continuity view.
            </p>
            <ContinuityFacts entries={continuityEntries(chapter)} />
          </Field>
        </>
      );
    case "style":
      return (
        <>
          <Field title="Pacing Classification">
            <Chip value={chapter.pacingClassification} strong />
          </Field>
          <Field
            title="Style Consistency"
            indicator={deltas && <DeltaIndicator kind="boolean" current={chapter.styleConsistency} previous={previous.styleConsistency} />}
          >
            <StyleConsistency value={chapter.styleConsistency} />
          </Field>
          <Field title="Style Summary">
            <TextValue value={chapter.chapterStyleSummary} />
          </Field>
        </>
      );
    case "voice": {
      const tone = texts(chapter.tone);
      const anomalies = texts(chapter.anomalies);
      if (!isText(chapter.narrativeVoice) && tone.length === 0 && anomalies.length === 0 && !isText(chapter.chapterStyleSummary)) {
        return <p className="insights-text">No voice analysis available.</p>;
      }
      return (
        <>
          <Field title="Narrative Voice">
            <Chip value={chapter.narrativeVoice} />
          </Field>
          <Field title="Tone">{tone.length === 0 ? <p className="insights-text">None</p> : tone.map((t, i) => <Chip key={i} value={t} />)}</Field>
          <Field title="Style Consistency Flags">
            <StyleFlags value={chapter.styleConsistency} anomalies={anomalies} />
          </Field>
        </>
      );
    }
  }
}

export function ChapterInspector() {
  const activeChapterId = useEditorStore((s) => s.activeChapterId);
  const chapter = useEditorStore((s) => (activeChapterId ? s.chapters.find((c) => c.id === activeChapterId) : undefined));
  const [open, setOpen] = useState<InsightsSectionKey | null>("overview");

  if (!chapter) {
    return (
      <div className="inspector chapter-inspector">
        <p className="inspector-empty">Select a chapter to view insights.</p>
      </div>
    );
  }
  const ornaments = (
    <InspectorSection title="Chapter Ornaments" initiallyOpen={false}>
      <ChapterOrnamentOverrides chapterId={chapter.id} />
    </InspectorSection>
  );
  if (!chapter.lastAnalyzedAt) {
    return (
      <div className="inspector chapter-inspector">
        <div className="insights-empty-block">
          <p>Use the Analyze Chapter button in the toolbar above to run AI analysis on this chapter alone.</p>
          <p>Or for a complete Analysis Portfolio, click the button below to analyze your entire manuscript.</p>
          <AnalyzeAllButton />
        </div>
        {ornaments}
      </div>
    );
  }
  const previousAt = computeAnalysisDeltas(chapter)?.previousAnalyzedAt;
  return (
    <div className="inspector chapter-inspector">
      <h2 className="inspector-heading">Chapter Insights</h2>
      <div className="insights-meta">
        <span>Last analyzed {formatAge(chapter.lastAnalyzedAt)}</span>
        {previousAt && <span>· vs. {formatAge(previousAt)}</span>}
      </div>
      <div className="insights-accordion">
        {SECTIONS.map((s) => (
          <section key={s.key} className="insights-section" data-open={open === s.key || undefined} data-section={s.key}>
            <button
              type="button"
              className="inspector-section-header"
              aria-expanded={open === s.key}
              onClick={() => setOpen(open === s.key ? null : s.key)}
            >
              {open === s.key ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
              {s.title}
            </button>
            {open === s.key && (
              <div className="insights-section-body">
                <p className="insights-section-note">{s.note}</p>
                <SectionBody section={s.key} chapter={chapter} />
              </div>
            )}
          </section>
        ))}
      </div>
      {ornaments}
    </div>
  );
}
