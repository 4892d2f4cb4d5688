// The plot grid: plotlines as rows, chapters as columns, a beat per cell; the story-structure
// templates and the thread-health figures of each plotline.
import { createId, isoNow } from "../project/format";

export interface Plotline {
  id: string;
  name: string;
  color: string;
  order: number;
  createdAt: string;
}

export interface Beat {
  text: string;
}

export interface PlotGridData {
  plotlines: Plotline[];
  beats: Record<string, Beat>;
}

export const DEFAULT_COLORS = ["#6366f1", "#f59e0b", "#10b981", "#ef4444", "#8b5cf6", "#06b6d4", "#f97316", "#ec4899"] as const;
export const PALETTE = [...DEFAULT_COLORS, "#14b8a6", "#a855f7"] as const;

export const beatKey = (plotlineId: string, chapterId: string) => `${plotlineId}::${chapterId}`;

export interface StoryTemplate {
  id: string;
  name: string;
  description: string;
  plotlines: { name: string; color: string; beats: { position: number; text: string }[] }[];
}

const beats = (list: [number, string][]) => list.map(([position, text]) => ({ position, text }));

export const STORY_TEMPLATES: readonly StoryTemplate[] = [
  {
    id: "three-act",
    name: "Three-Act Structure",
    description: "Classic beginning, middle, and end framework",
    plotlines: [
      {
        name: "Main Plot",
        color: "#6366f1",
        beats: beats([
          [0.0, "Opening image / Hook"],
          [0.1, "Inciting incident"],
          [0.25, "End of Act 1 — Point of no return"],
          [0.5, "Midpoint — Stakes raised"],
          [0.75, "End of Act 2 — All is lost"],
          [0.85, "Climax"],
          [0.95, "Resolution"],
        ]),
      },
    ],
  },
  {
    id: "save-the-cat",
    name: "Save the Cat",
    description: "Blake Snyder's 15-beat screenplay structure adapted for novels",
    plotlines: [
      {
        name: "Save the Cat Beats",
        color: "#f59e0b",
        beats: beats([
          [0.0, "Opening image"],
          [0.04, "Theme stated"],
          [0.08, "Set-up"],
          [0.1, "Catalyst"],
          [0.15, "Debate"],
          [0.2, "Break into Two"],
          [0.25, "B Story"],
          [0.3, "Fun and Games"],
          [0.5, "Midpoint"],
          [0.6, "Bad guys close in"],
          [0.7, "All is lost"],
          [0.75, "Dark night of the soul"],
          [0.8, "Break into Three"],
          [0.9, "Finale"],
          [0.99, "Final image"],
        ]),
      },
    ],
  },
  {
    id: "heros-journey",
    name: "Hero's Journey",
    description: "Joseph Campbell's monomyth structure",
    plotlines: [
      {
        name: "Hero's Journey",
        color: "#10b981",
        beats: beats([
          [0.0, "Ordinary World"],
          [0.08, "Call to Adventure"],
          [0.12, "Refusal of the Call"],
          [0.17, "Meeting the Mentor"],
          [0.25, "Crossing the Threshold"],
          [0.35, "Tests, Allies, Enemies"],
          [0.45, "Approach to the Inmost Cave"],
          [0.55, "The Ordeal"],
          [0.65, "Reward (Seizing the Sword)"],
          [0.75, "The Road Back"],
          [0.85, "Resurrection"],
          [0.95, "Return with the Elixir"],
        ]),
      },
    ],
  },
  {
    id: "seven-point",
    name: "Seven-Point Structure",
    description: "Dan Wells's seven key plot points",
    plotlines: [
      {
        name: "Seven Points",
        color: "#8b5cf6",
        beats: beats([
          [0.0, "Hook — opposite of resolution"],
          [0.15, "Plot Turn 1 — introduce conflict"],
          [0.3, "Pinch 1 — apply pressure"],
          [0.5, "Midpoint — shift from reaction to action"],
          [0.7, "Pinch 2 — more pressure, jaws of defeat"],
          [0.85, "Plot Turn 2 — final piece of the puzzle"],
          [0.95, "Resolution"],
        ]),
      },
    ],
  },
  {
    id: "dual-plotline",
    name: "Dual Plotline",
    description: "Two parallel storylines — main plot and subplot",
    plotlines: [
      {
        name: "Main Plot",
        color: "#6366f1",
        beats: beats([
          [0.0, "Setup"],
          [0.1, "Inciting incident"],
          [0.25, "First major complication"],
          [0.5, "Midpoint reversal"],
          [0.75, "Crisis"],
          [0.9, "Climax"],
          [0.97, "Resolution"],
        ]),
      },
      {
        name: "Subplot",
        color: "#ec4899",
        beats: beats([
          [0.1, "Subplot introduced"],
          [0.3, "Subplot complication"],
          [0.5, "Subplot intersects main plot"],
          [0.7, "Subplot crisis"],
          [0.85, "Subplot resolution"],
        ]),
      },
    ],
  },
];

const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** The next number for `base`: one more than the largest "base N" among the names, else 1. */
export function nextSuffix(names: readonly string[], base: string): number {
  const pattern = new RegExp(`^${escapeRegExp(base)} ([1-9]\\d*)$`);
  let max = 0;
  for (const name of names) {
    const m = pattern.exec(name);
    if (m) max = Math.max(max, Number(m[1]));
  }
  return max + 1;
}

export function blankPlotline(existing: readonly Plotline[], name?: string): Plotline {
  return {
    id: createId(),
    name: name ?? `Plotline ${nextSuffix(existing.map((p) => p.name), "Plotline")}`,
    color: DEFAULT_COLORS[existing.length % DEFAULT_COLORS.length]!,
    order: existing.length,
    createdAt: isoNow(),
  };
}

/** The plotlines and beats a template adds over the chapters (in manuscript order). */
export function templatePlotlines(template: StoryTemplate, existing: readonly Plotline[], chapterIds: readonly string[]): PlotGridData {
  const s = existing.length;
  const names = existing.map((p) => p.name);
  const plotlines: Plotline[] = [];
  const out: Record<string, Beat> = {};
  const n = chapterIds.length;
  template.plotlines.forEach((tp, i) => {
    const name = `${tp.name} ${nextSuffix(names, tp.name)}`;
    names.push(name);
    const plotline: Plotline = { id: createId(), name, color: tp.color || DEFAULT_COLORS[(s + i) % DEFAULT_COLORS.length]!, order: s + i, createdAt: isoNow() };
    plotlines.push(plotline);
    if (n === 0) return;
    for (const beat of tp.beats) out[beatKey(plotline.id, chapterIds[Math.min(Math.floor(beat.position * n), n - 1)]!)] = { text: beat.text };
  });
  return { plotlines, beats: out };
}

export type PlotlineShape = "empty" | "single beat" | "front-loaded" | "back-loaded" | "middle-weighted" | "bookended" | "even";

export interface PlotlineHealth {
  beatCount: number;
  coveragePct: number;
  longestGap: number;
  shape: PlotlineShape;
  lowCoverage: boolean;
  longGap: boolean;
}

export function plotlineHealth(plotlineId: string, chapterIds: readonly string[], beatMap: Readonly<Record<string, Beat>>): PlotlineHealth {
  const n = chapterIds.length;
  if (n === 0) return { beatCount: 0, coveragePct: 0, longestGap: 0, shape: "empty", lowCoverage: false, longGap: false };
  const has = chapterIds.map((id) => Object.hasOwn(beatMap, beatKey(plotlineId, id)));
  const indexes = has.flatMap((h, i) => (h ? [i] : []));
  const beatCount = indexes.length;
  let longestGap = 0;
  let run = 0;
  for (const h of has) {
    run = h ? 0 : run + 1;
    longestGap = Math.max(longestGap, run);
  }
  let shape: PlotlineShape;
  if (beatCount === 0) shape = "empty";
  else if (beatCount === 1) shape = "single beat";
  else {
    const t = n / 3;
    const front = indexes.filter((i) => i < t).length;
    const middle = indexes.filter((i) => i >= t && i < 2 * t).length;
    const back = indexes.filter((i) => i >= 2 * t).length;
    const peak = Math.max(front, middle, back);
    if (peak / beatCount > 0.6) shape = peak === front ? "front-loaded" : peak === back ? "back-loaded" : "middle-weighted";
    else shape = front > 0 && back > 0 && middle === 0 ? "bookended" : "even";
  }
  const coveragePct = Math.round((beatCount * 100) / n);
  return {
    beatCount,
    coveragePct,
    longestGap,
    shape,
    lowCoverage: coveragePct < 25,
    longGap: beatCount > 0 && longestGap >= Math.max(3, Math.ceil(n / 4)),
  };
}

/** Plot-grid data read from project.json: well-formed plotlines and non-empty beats only. */
export function plotGridFromSettings(value: unknown): PlotGridData | null {
  if (typeof value !== "object" || value === null) return null;
  const v = value as { plotlines?: unknown; beats?: unknown };
  const plotlines = (Array.isArray(v.plotlines) ? v.plotlines : [])
    .filter((p): p is Record<string, unknown> => typeof p === "object" && p !== null && typeof (p as { id?: unknown }).id === "string")
    .map((p, i) => ({
      id: p.id as string,
      name: typeof p.name === "string" ? p.name : "",
      color: typeof p.color === "string" ? p.color : DEFAULT_COLORS[i % DEFAULT_COLORS.length]!,
      order: typeof p.order === "number" ? p.order : i,
      createdAt: typeof p.createdAt === "string" ? p.createdAt : isoNow(),
    }));
  const beatsOut: Record<string, Beat> = {};
  if (typeof v.beats === "object" && v.beats !== null && !Array.isArray(v.beats)) {
    for (const [k, b] of Object.entries(v.beats as Record<string, unknown>)) {
      const text = typeof b === "object" && b !== null ? (b as { text?: unknown }).text : undefined;
      if (typeof text === "string" && text.trim() !== "") beatsOut[k] = { text };
    }
  }
  return { plotlines, beats: beatsOut };
}
