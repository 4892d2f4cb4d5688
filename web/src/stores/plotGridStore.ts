// The plot grid of the open project, saved in project.json as `settings.plotGrid`.
import { create } from "zustand";
import {
  type Beat,
  type PlotGridData,
  type Plotline,
  type StoryTemplate,
  beatKey,
  blankPlotline,
  templatePlotlines,
} from "../services/storyBible/plotGrid";
import { registerUnsavedSource, storeSource } from "./unsavedWork";

export interface PlotGridState {
  plotlines: Plotline[];
  beats: Record<string, Beat>;
  dirty: boolean;
  /** Counts every change, so a save marks clean only what it wrote. */
  revision: number;
  addPlotline(name?: string): Plotline;
  updatePlotline(id: string, fields: Partial<Pick<Plotline, "name" | "color">>): void;
  deletePlotline(id: string): void;
  reorderPlotlines(ids: readonly string[]): void;
  setBeat(plotlineId: string, chapterId: string, text: string): void;
  getBeat(plotlineId: string, chapterId: string): Beat | null;
  removeBeatsForChapter(chapterId: string): void;
  applyTemplate(template: StoryTemplate, chapters: readonly { id: string }[]): void;
  loadPlotGrid(data: PlotGridData | null | undefined): void;
  markClean(revision?: number): void;
  reset(): void;
  toJSON(): PlotGridData | null;
}

export const usePlotGridStore = create<PlotGridState>()((set, get) => {
  const change = (fields: Partial<PlotGridState>) => set((s) => ({ ...fields, dirty: true, revision: s.revision + 1 }));
  return {
    plotlines: [],
    beats: {},
    dirty: false,
    revision: 0,

    addPlotline(name) {
      const plotline = blankPlotline(get().plotlines, name);
      change({ plotlines: [...get().plotlines, plotline] });
      return plotline;
    },
    updatePlotline: (id, fields) => change({ plotlines: get().plotlines.map((p) => (p.id === id ? { ...p, ...fields } : p)) }),
    deletePlotline(id) {
      const prefix = `${id}::`;
      const beats = Object.fromEntries(Object.entries(get().beats).filter(([k]) => !k.startsWith(prefix)));
      const plotlines = get()
        .plotlines.filter((p) => p.id !== id)
        .map((p, i) => ({ ...p, order: i }));
      change({ plotlines, beats });
    },
    reorderPlotlines(ids) {
      const byId = new Map(get().plotlines.map((p) => [p.id, p]));
      const plotlines = ids.flatMap((id) => (byId.has(id) ? [byId.get(id)!] : [])).map((p, i) => ({ ...p, order: i }));
      change({ plotlines });
    },
    setBeat(plotlineId, chapterId, text) {
      const key = beatKey(plotlineId, chapterId);
      const beats = { ...get().beats };
      const trimmed = text.trim();
      if (trimmed === "") delete beats[key];
      else beats[key] = { text: trimmed };
      change({ beats });
    },
    getBeat: (plotlineId, chapterId) => get().beats[beatKey(plotlineId, chapterId)] ?? null,
    removeBeatsForChapter(chapterId) {
      const suffix = `::${chapterId}`;
      const entries = Object.entries(get().beats);
      const kept = entries.filter(([k]) => !k.endsWith(suffix));
      if (kept.length !== entries.length) change({ beats: Object.fromEntries(kept) });
    },
    applyTemplate(template, chapters) {
      const added = templatePlotlines(template, get().plotlines, chapters.map((c) => c.id));
      change({ plotlines: [...get().plotlines, ...added.plotlines], beats: { ...get().beats, ...added.beats } });
    },
    loadPlotGrid(data) {
      if (!data) return;
      set({ plotlines: data.plotlines ?? [], beats: data.beats ?? {}, dirty: false });
    },
    markClean(revision) {
      if (revision === undefined || revision === get().revision) set({ dirty: false });
    },
    reset: () => set({ plotlines: [], beats: {}, dirty: false }),
    toJSON() {
      const { plotlines, beats } = get();
      return plotlines.length === 0 && Object.keys(beats).length === 0 ? null : { plotlines, beats };
    },
  };
});

registerUnsavedSource("plotGrid", storeSource(usePlotGridStore, (s) => (s.dirty ? "edits" : null), (s) => String(s.revision)));
