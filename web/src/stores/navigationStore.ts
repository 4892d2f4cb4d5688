import { create } from "zustand";
import { useEditorStore } from "./editorStore";

export const NAV_FIELDS = [
  "activeView",
  "activeRailItem",
  "activeChapterId",
  "activeSceneId",
  "activeSectionId",
  "activeSectionCategory",
  "cardsActiveTab",
  "structureActiveTab",
  "pacingActiveTab",
  "characterActiveTab",
  "continuityActiveTab",
  "themeActiveTab",
  "tensionActiveTab",
  "voiceActiveTab",
  "keyFindingsActiveTab",
] as const;

export type NavSnapshot = Record<(typeof NAV_FIELDS)[number], string | null>;

/** Opens a chapter in the write view, the rail and its drawer with it, from wherever it is asked. */
export function openChapter(chapterId: string): void {
  const s = useEditorStore.getState();
  s.setActiveChapter(chapterId);
  s.navigateToView("write");
}

export const MAX_STACK_SIZE = 50;
const RECORD_DELAY_MS = 300;

type EditorSnapshotSource = ReturnType<typeof useEditorStore.getState>;

export function takeSnapshot(state: EditorSnapshotSource): NavSnapshot {
  const snapshot = {} as NavSnapshot;
  for (const field of NAV_FIELDS) snapshot[field] = (state[field] as string | null | undefined) ?? null;
  return snapshot;
}

export function snapshotsEqual(a: NavSnapshot | null | undefined, b: NavSnapshot | null | undefined): boolean {
  if (!a || !b) return false;
  return NAV_FIELDS.every((field) => a[field] === b[field]);
}

function isValid(snapshot: NavSnapshot, state: EditorSnapshotSource): boolean {
  if (snapshot.activeChapterId && !state.chapters.some((c) => c.id === snapshot.activeChapterId)) return false;
  if (snapshot.activeSceneId && !state.scenes.some((s) => s.id === snapshot.activeSceneId)) return false;
  if (
    snapshot.activeSectionId &&
    ![...state.frontMatter, ...state.backMatter].some((s) => s.id === snapshot.activeSectionId)
  )
    return false;
  return true;
}

interface NavigationState {
  backStack: NavSnapshot[];
  forwardStack: NavSnapshot[];
  isNavigatingHistory: boolean;
  pushEntry(target: NavSnapshot): void;
  goBack(): void;
  goForward(): void;
  clearHistory(): void;
}

const capped = (stack: NavSnapshot[]) => (stack.length > MAX_STACK_SIZE ? stack.slice(stack.length - MAX_STACK_SIZE) : stack);

function restore(snapshot: NavSnapshot) {
  useNavigationStore.setState({ isNavigatingHistory: true });
  try {
    useEditorStore.setState(snapshot as Partial<EditorSnapshotSource>);
  } finally {
    useNavigationStore.setState({ isNavigatingHistory: false });
  }
}

export const useNavigationStore = create<NavigationState>()((set, get) => {
  // Scans `from` from the top for a place that still exists; moves the current place onto `to`.
  const travel = (from: "backStack" | "forwardStack", to: "backStack" | "forwardStack", cap: boolean) => {
    const editor = useEditorStore.getState();
    const current = takeSnapshot(editor);
    const stack = get()[from];
    for (let i = stack.length - 1; i >= 0; i--) {
      const candidate = stack[i]!;
      if (!isValid(candidate, editor)) continue;
      const pushed = [...get()[to], current];
      set({ [from]: stack.slice(0, i), [to]: cap ? capped(pushed) : pushed } as Partial<NavigationState>);
      restore(candidate);
      return;
    }
    if (stack.length > 0) set({ [from]: [] } as Partial<NavigationState>);
  };
  return {
    backStack: [],
    forwardStack: [],
    isNavigatingHistory: false,
    pushEntry(target) {
      const current = takeSnapshot(useEditorStore.getState());
      const top = get().backStack.at(-1);
      if (snapshotsEqual(top, current) || snapshotsEqual(current, target)) return;
      set({ backStack: capped([...get().backStack, current]), forwardStack: [] });
    },
    goBack: () => travel("backStack", "forwardStack", false),
    goForward: () => travel("forwardStack", "backStack", false),
    clearHistory: () => set({ backStack: [], forwardStack: [] }),
  };
});

let pendingTimer: ReturnType<typeof setTimeout> | null = null;
let lastRecorded: NavSnapshot | null = null;
let lastProjectId = useEditorStore.getState().projectId;

function cancelPending() {
  if (pendingTimer !== null) clearTimeout(pendingTimer);
  pendingTimer = null;
}

useEditorStore.subscribe((state, previous) => {
  if (NAV_FIELDS.every((field) => state[field] === previous[field])) return;
  if (useNavigationStore.getState().isNavigatingHistory) {
    cancelPending();
    lastRecorded = null;
    return;
  }
  const leaving = takeSnapshot(previous);
  cancelPending();
  pendingTimer = setTimeout(() => {
    pendingTimer = null;
    if (snapshotsEqual(lastRecorded, leaving)) return;
    lastRecorded = leaving;
    const { backStack } = useNavigationStore.getState();
    if (snapshotsEqual(backStack.at(-1), leaving)) return;
    useNavigationStore.setState({ backStack: capped([...backStack, leaving]), forwardStack: [] });
  }, RECORD_DELAY_MS);
});

useEditorStore.subscribe((state) => {
  if (state.projectId === lastProjectId) return;
  lastProjectId = state.projectId;
  lastRecorded = null;
  cancelPending();
  useNavigationStore.getState().clearHistory();
});
