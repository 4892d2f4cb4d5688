// The voice dashboard: narrative voice, tone and stylistic consistency, overall and by chapter.
import { Mic } from "lucide-react";
import { useMemo, useState } from "react";
import { analysedVoiceCount, categorizeAnomalies, chapterVoiceRows, hasVoiceData, splitStructuredSummary, styleConsistencySection, toneCounts, voiceCounts } from "../../services/insights/voice";
import { useEditorStore } from "../../stores/editorStore";
import { Button } from "../ui/Button";
import { ChapterLink } from "../ui/shared";
import { DonutChart } from "./charts";
import { COMMON_EMPTY_MESSAGE, DashboardHeader, InsightsEmptyState, InsightsSummaryHeader, TabBar, activeTabOf, plural } from "./frame";
import { AddToNotebookButton } from "../notebook/AddToNotebookButton";

const TABS = [
  { key: "summary", label: "Summary" },
  { key: "anomalies", label: "Anomalies" },
  { key: "chapter-map", label: "Chapter Voice Map" },
] as const;

function StructuredSummary({ text, fallback }: { text: string | null | undefined; fallback: string }) {
  const split = splitStructuredSummary(text);
  if (!split) return <p className="insights-muted">{fallback}</p>;
  return (
    <>
      {split.lead && <p>{split.lead}</p>}
      {split.bullets.length > 0 && (
        <ul>
          {split.bullets.map((b, i) => (
            <li key={i}>{b}</li>
          ))}
        </ul>
      )}
    </>
  );
}

export function ToneBarChart({ tones }: { tones: readonly { label: string; count: number }[] }) {
  const [expanded, setExpanded] = useState(false);
  const shown = expanded ? tones : tones.slice(0, 5);
  const max = Math.max(1, ...tones.map((t) => t.count));
  const hidden = tones.length - 5;
  return (
    <div className="tone-bar-chart">
      <svg viewBox={`0 0 400 ${shown.length * 26 + 20}`} width="100%" role="img">
        {shown.map((t, i) => (
          <g key={t.label} data-tone={t.label}>
            <title>{`${t.label}\n${plural(t.count, "chapter")}`}</title>
            <text x={116} y={i * 26 + 17} textAnchor="end" fontSize={11} className="axis-label">
              {t.label}
            </text>
            <rect x={122} y={i * 26 + 5} width={(t.count / max) * 260} height={16} rx={3} fill="var(--color-accent)" opacity={0.8} />
          </g>
        ))}
        {Array.from({ length: Math.min(max, 5) + 1 }, (_, k) => Math.round((k * max) / Math.min(max, 5))).map((v) => (
          <text key={v} x={122 + (v / max) * 260} y={shown.length * 26 + 16} textAnchor="middle" fontSize={9} className="axis-tick">
            {v}
          </text>
        ))}
      </svg>
      {hidden > 0 && (
        <Button variant="link" size="xs" onClick={() => setExpanded(!expanded)}>
          {expanded ? "Show less" : `Show ${hidden} more`}
        </Button>
      )}
    </div>
  );
}

export function VoiceDashboard() {
  const chapters = useEditorStore((s) => s.chapters);
  const record = useEditorStore((s) => s.projectVoiceMetadata);
  const stored = useEditorStore((s) => s.voiceActiveTab);
  const derived = useMemo(
    () => ({
      voices: voiceCounts(record),
      tones: toneCounts(record),
      style: styleConsistencySection(record, chapters),
      anomalies: categorizeAnomalies(Array.isArray(record?.project_stylistic_anomalies) ? record!.project_stylistic_anomalies : []),
      rows: chapterVoiceRows(record, chapters),
    }),
    [record, chapters],
  );
  const show = hasVoiceData(record);
  const tab = activeTabOf(TABS, stored);
  return (
    <div className="insights-view" data-view="voice-dashboard">
      <DashboardHeader icon={<Mic size={18} />} title="Voice Dashboard" subtitle="Manuscript-level narrative voice and style analysis">
        {show && (
          <span>
            {analysedVoiceCount(record)}/{chapters.length} chapters analyzed
          </span>
        )}
      </DashboardHeader>
      <InsightsSummaryHeader domain="voiceDashboard" />
      {!show ? (
        <InsightsEmptyState subject="Voice" message={COMMON_EMPTY_MESSAGE} />
      ) : (
        <>
          <TabBar tabs={TABS} active={tab} onSelect={(key) => useEditorStore.setState({ voiceActiveTab: key })} />
          <div className="insights-scroll insights-stack">
            {tab === "summary" && (
              <>
                <section>
                  <div className="insights-section-label">Style Consistency</div>
                  {!derived.style.lead && derived.style.chapters.length === 0 ? (
                    <p className="insights-muted">No style consistency summary available.</p>
                  ) : (
                    <>
                      {derived.style.lead && <p>{derived.style.lead}</p>}
                      {derived.style.chapters.length > 0 && (
                        <>
                          <p>Chapters with inconsistencies:</p>
                          <ul>
                            {derived.style.chapters.map((c) => (
                              <li key={c.number}>
                                <ChapterLink chapterIndex={c.number - 1}>{`Ch ${c.number}: ${c.title}`}</ChapterLink>
                                <AddToNotebookButton text={`Voice inconsistency: Ch ${c.number} — ${c.title}`} />
                              </li>
                            ))}
                          </ul>
                        </>
                      )}
                    </>
                  )}
                </section>
                <hr className="insights-drawer-rule" />
                <section>
                  <div className="insights-section-label">Narrative Voice</div>
                  <StructuredSummary text={record?.project_narrative_voice_summary} fallback="No narrative voice summary available." />
                  {derived.voices.length > 0 && <DonutChart size={160} items={derived.voices.map((v, i) => ({ id: `${i}`, label: v.label, value: v.count }))} />}
                </section>
                <hr className="insights-drawer-rule" />
                <section>
                  <div className="insights-section-label">Tone Patterns</div>
                  <StructuredSummary text={record?.project_tone_summary} fallback="No tone summary available." />
                  {derived.tones.length > 0 && <ToneBarChart tones={derived.tones} />}
                </section>
              </>
            )}
            {tab === "anomalies" &&
              (derived.anomalies.categories.length === 0 && derived.anomalies.other.length === 0 ? (
                <p className="insights-muted">No anomalies detected.</p>
              ) : (
                <>
                  {derived.anomalies.categories.map((c) => (
                    <section key={c.name}>
                      <div className="insights-section-label">{c.name}</div>
                      <ul>
                        {c.descriptions.map((d, i) => (
                          <li key={i}>
                            {d}<AddToNotebookButton text={`${c.name}: ${d}`} />
                          </li>
                        ))}
                      </ul>
                    </section>
                  ))}
                  {derived.anomalies.other.length > 0 && (
                    <section>
                      <div className="insights-section-label">Other</div>
                      <ul>
                        {derived.anomalies.other.map((d, i) => (
                          <li key={i}>
                            {d}<AddToNotebookButton text={d} />
                          </li>
                        ))}
                      </ul>
                    </section>
                  )}
                </>
              ))}
            {tab === "chapter-map" &&
              (derived.rows.length === 0 ? (
                <p className="insights-muted">No chapter-level voice data available.</p>
              ) : (
                <table className="insights-table chapter-voice-table">
                  <colgroup>
                    <col style={{ width: "20%" }} />
                    <col style={{ width: "20%" }} />
                    <col style={{ width: "35%" }} />
                    <col style={{ width: "25%" }} />
                  </colgroup>
                  <thead>
                    <tr>
                      <th>Chapter</th>
                      <th>Voice</th>
                      <th>Tone</th>
                      <th>Flags</th>
                    </tr>
                  </thead>
                  <tbody>
                    {derived.rows.map((r) => (
                      <tr key={r.id}>
                        <td>
                          <ChapterLink chapterId={r.id}>{`Ch ${r.number}: ${r.title}`}</ChapterLink>
                        </td>
                        <td>{r.voice || "—"}</td>
                        <td>
                          {r.tones.length > 0
                            ? r.tones.map((t, i) => (
                                <span key={i} className="insights-chip">
                                  {t}
                                </span>
                              ))
                            : "—"}
                        </td>
                        <td>
                          {r.flags ? (
                            <>
                              {r.flags}<AddToNotebookButton text={`Ch ${r.number} voice: ${r.flags}`} />
                            </>
                          ) : (
                            "—"
                          )}
                        </td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              ))}
          </div>
        </>
      )}
    </div>
  );
}
