// Arrow and hover text for one analysis value that moved between two runs.
import { compareTension, deltaBoolean, deltaPacing } from "../../services/analysis/deltas";

export type DeltaKind = "count" | "pacing" | "boolean" | "tension";
type Tone = "good" | "warning" | "neutral";

export interface DeltaView {
  text: string;
  title?: string;
  tone: Tone;
}

const missing = (v: unknown) => v === undefined;

/** What the indicator shows, or null when it shows nothing. */
export function describeDelta(kind: DeltaKind, current: unknown, previous: unknown, moreIsBetter = false): DeltaView | null {
  if (kind === "boolean") {
    if (missing(current) || missing(previous)) return null;
    const { direction } = deltaBoolean(current, previous);
    if (direction === "improved") return { text: "↑ improved", tone: "good" };
    if (direction === "regressed") return { text: "↓ regressed", tone: "warning" };
    return null;
  }
  if (current === null || previous === null || missing(current) || missing(previous)) return null;
  if (kind === "pacing") {
    if (previous === "" || !deltaPacing(current, previous).changed) return null;
    return { text: `was ${String(previous)}`, title: `Previously "${String(previous)}"`, tone: "neutral" };
  }
  if (typeof current !== "number" || typeof previous !== "number") return null;
  if (kind === "tension") {
    const d = compareTension(current, previous);
    if (d.direction === "same") return null;
    return { text: `${d.direction === "up" ? "↑" : "↓"}${d.diff.toFixed(1)}`, title: `Previously ${previous.toFixed(1)}`, tone: "neutral" };
  }
  const diff = current - previous;
  if (diff === 0) return null;
  const good = diff < 0 ? !moreIsBetter : moreIsBetter;
  return { text: `${diff > 0 ? "↑" : "↓"}${Math.abs(diff)}`, title: `Previously ${previous}`, tone: good ? "good" : "warning" };
}

export function DeltaIndicator(props: { kind: DeltaKind; current: unknown; previous: unknown; moreIsBetter?: boolean }) {
  const view = describeDelta(props.kind, props.current, props.previous, props.moreIsBetter);
  if (!view) return null;
  return (
    <span className={`delta delta-${view.tone}`} data-tone={view.tone} title={view.title}>
      {view.text}
    </span>
  );
}
