// The reference pane beside the editor: whether it is shown, how the area is divided and
// what it shows. Memory only; closing or switching a project resets it.
import { create } from "zustand";

export const REF_TYPE = {
  SCENE: "scene",
  CHARACTER: "character",
  NOTEBOOK: "notebook",
  LOCATION: "location",
} as const;

export type RefType = (typeof REF_TYPE)[keyof typeof REF_TYPE];
export type SplitOrientation = "vertical" | "horizontal";

export interface ReferenceTarget {
  type: RefType;
  id: string;
}

export const MIN_PRIMARY_RATIO = 20;
export const MAX_PRIMARY_RATIO = 80;
export const DEFAULT_PRIMARY_RATIO = 50;

export const clampRatio = (ratio: number): number =>
  Number.isFinite(ratio) ? Math.min(MAX_PRIMARY_RATIO, Math.max(MIN_PRIMARY_RATIO, ratio)) : DEFAULT_PRIMARY_RATIO;

interface SplitPaneData {
  isOpen: boolean;
  orientation: SplitOrientation;
  referenceTarget: ReferenceTarget | null;
  editable: boolean;
  /** Percentage of the area given to the editor. */
  primaryRatio: number;
}

export interface SplitPaneState extends SplitPaneData {
  openSplitPane(target: ReferenceTarget, options?: { editable?: boolean }): void;
  closeSplitPane(): void;
  toggleSplitPane(): void;
  setReferenceTarget(target: ReferenceTarget | null): void;
  toggleOrientation(): void;
  setOrientation(orientation: SplitOrientation): void;
  toggleEditable(): void;
  setEditable(editable: boolean): void;
  setPrimaryRatio(ratio: number): void;
  reset(): void;
}

const initial = (): SplitPaneData => ({
  isOpen: false,
  orientation: "vertical",
  referenceTarget: null,
  editable: false,
  primaryRatio: DEFAULT_PRIMARY_RATIO,
});

export const useSplitPaneStore = create<SplitPaneState>()((set) => ({
  ...initial(),
  openSplitPane: (target, options) => set({ isOpen: true, referenceTarget: target, editable: options?.editable ?? false }),
  closeSplitPane: () => set({ isOpen: false }),
  toggleSplitPane: () => set((s) => ({ isOpen: !s.isOpen })),
  setReferenceTarget: (target) => set({ referenceTarget: target, editable: false }),
  toggleOrientation: () => set((s) => ({ orientation: s.orientation === "vertical" ? "horizontal" : "vertical" })),
  setOrientation: (orientation) => set({ orientation }),
  toggleEditable: () => set((s) => ({ editable: !s.editable })),
  setEditable: (editable) => set({ editable }),
  setPrimaryRatio: (ratio) => set({ primaryRatio: clampRatio(ratio) }),
  reset: () => set(initial()),
}));
