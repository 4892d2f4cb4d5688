// Proofread mode's issues of the active scene in three layers (spelling, grammar, AI style),
// merged into the list the author sees, with the author's dismissals, ignored rules and fixes,
// and the AI style results cached per scene in "reference/proofread-cache.json".
import { create } from "zustand";
import { mergeAndDedup, normalizeIssue, type ProofreadIssue } from "../services/proofread/taxonomy";
import { useEditorStore } from "./editorStore";

export { normalizeIssue };

export interface StyleCacheEntry {
  issues: unknown[];
  contentHash: string;
  modelKey?: string;
  analyzedAt: string;
}

export interface ProofreadState {
  spellingIssues: ProofreadIssue[];
  grammarIssues: ProofreadIssue[];
  grammarAnalyzing: boolean;
  grammarLastAnalyzedAt: number | null;
  styleIssues: ProofreadIssue[];
  styleAnalyzing: boolean;
  styleLastAnalyzedAt: number | string | null;
  styleError: string | null;
  _styleAbortController: AbortController | null;
  styleCache: Record<string, StyleCacheEntry>;
  styleCacheDirty: boolean;
  styleAnalysisRequested: boolean;
  styleAnalysisSelectionText: string | null;
  allIssues: ProofreadIssue[];
  dismissedIds: Set<string>;
  ignoredRules: Set<string>;
  appliedFixIds: Set<string>;

  setSpellingIssues(issues: unknown[]): void;
  setGrammarAnalyzing(on: boolean): void;
  setGrammarIssues(issues: unknown[]): void;
  setStyleAnalyzing(on: boolean): void;
  setStyleIssues(issues: unknown[], sceneId?: string | null, contentHash?: string, modelKey?: string): void;
  restoreStyleFromCache(sceneId: string, contentHash: string, modelKey: string): boolean;
  setStyleError(error: string | null): void;
  setStyleAbortController(controller: AbortController | null): void;
  cancelStyleAnalysis(): void;
  requestStyleAnalysis(selectionText?: string | null): void;
  clearStyleAnalysisRequest(): void;
  dismissIssue(id: string): void;
  ignoreRule(rule: string): void;
  applyFix(id: string): void;
  clearIssues(): void;
  clearDismissed(): void;
  clearApplied(): void;
  loadStyleCache(data: unknown): void;
  getStyleCacheForSave(): Record<string, StyleCacheEntry>;
  markStyleCacheClean(): void;
  /** Empties the cache of a closing project. */
  resetStyleCache(): void;
}

const normalizeAll = (issues: unknown[]) => (Array.isArray(issues) ? issues : []).map(normalizeIssue).filter((i): i is ProofreadIssue => i !== null);
const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** The list the author sees of the layers and choices in `s`, without the hidden categories. */
const mergedOf = (s: ProofreadState): ProofreadIssue[] =>
  mergeAndDedup(s.spellingIssues, s.grammarIssues, s.styleIssues, s.dismissedIds, s.ignoredRules, s.appliedFixIds, useEditorStore.getState().proofreadDisabledCategories ?? []);

export const useProofreadStore = create<ProofreadState>()((set, get) => {
  const put = (next: Partial<ProofreadState>) => set({ ...next, allIssues: mergedOf({ ...get(), ...next }) });

  return {
    spellingIssues: [],
    grammarIssues: [],
    grammarAnalyzing: false,
    grammarLastAnalyzedAt: null,
    styleIssues: [],
    styleAnalyzing: false,
    styleLastAnalyzedAt: null,
    styleError: null,
    _styleAbortController: null,
    styleCache: {},
    styleCacheDirty: false,
    styleAnalysisRequested: false,
    styleAnalysisSelectionText: null,
    allIssues: [],
    dismissedIds: new Set(),
    ignoredRules: new Set(),
    appliedFixIds: new Set(),

    setSpellingIssues: (issues) => put({ spellingIssues: normalizeAll(issues) }),
    setGrammarAnalyzing: (grammarAnalyzing) => set({ grammarAnalyzing }),
    setGrammarIssues: (issues) => put({ grammarIssues: normalizeAll(issues), grammarAnalyzing: false, grammarLastAnalyzedAt: Date.now() }),
    setStyleAnalyzing: (styleAnalyzing) => set({ styleAnalyzing, styleError: null }),
    setStyleIssues(issues, sceneId, contentHash, modelKey) {
      const next: Partial<ProofreadState> = { styleIssues: normalizeAll(issues), styleAnalyzing: false, styleError: null, styleLastAnalyzedAt: Date.now() };
      if (sceneId) {
        next.styleCache = { ...get().styleCache, [sceneId]: { issues: [...issues], contentHash: contentHash ?? "", modelKey, analyzedAt: new Date().toISOString() } };
        next.styleCacheDirty = true;
      }
      put(next);
    },
    restoreStyleFromCache(sceneId, contentHash, modelKey) {
      const entry = get().styleCache[sceneId];
      if (!entry || entry.contentHash !== contentHash || !entry.modelKey || entry.modelKey !== modelKey) return false;
      put({ styleIssues: normalizeAll(entry.issues), styleLastAnalyzedAt: entry.analyzedAt, styleAnalyzing: false, styleError: null });
      return true;
    },
    setStyleError: (styleError) => set({ styleError, styleAnalyzing: false }),
    setStyleAbortController: (_styleAbortController) => set({ _styleAbortController }),
    cancelStyleAnalysis() {
      get()._styleAbortController?.abort();
      set({ styleAnalyzing: false, styleError: null, _styleAbortController: null });
    },
    requestStyleAnalysis: (selectionText) =>
      set({ styleAnalysisRequested: true, styleAnalysisSelectionText: typeof selectionText === "string" && selectionText.trim() !== "" ? selectionText : null }),
    clearStyleAnalysisRequest: () => set({ styleAnalysisRequested: false, styleAnalysisSelectionText: null }),

    dismissIssue(id) {
      const dismissedIds = new Set(get().dismissedIds).add(id);
      set({ dismissedIds, allIssues: get().allIssues.filter((i) => i.id !== id) });
    },
    ignoreRule(rule) {
      const ignoredRules = new Set(get().ignoredRules).add(rule);
      set({ ignoredRules, allIssues: get().allIssues.filter((i) => i.rule !== rule) });
    },
    applyFix(id) {
      const appliedFixIds = new Set(get().appliedFixIds).add(id);
      set({ appliedFixIds, allIssues: get().allIssues.filter((i) => i.id !== id) });
    },
    clearIssues: () =>
      set({
        spellingIssues: [],
        grammarIssues: [],
        styleIssues: [],
        allIssues: [],
        grammarAnalyzing: false,
        styleAnalyzing: false,
        grammarLastAnalyzedAt: null,
        styleLastAnalyzedAt: null,
        styleError: null,
      }),
    clearDismissed: () => put({ dismissedIds: new Set() }),
    clearApplied: () => put({ appliedFixIds: new Set() }),

    loadStyleCache(data) {
      if (!isObject(data)) return;
      set({ styleCache: data as Record<string, StyleCacheEntry>, styleCacheDirty: false });
    },
    getStyleCacheForSave: () => get().styleCache,
    markStyleCacheClean: () => set({ styleCacheDirty: false }),
    resetStyleCache: () => set({ styleCache: {}, styleCacheDirty: false }),
  };
});

// Hiding or showing a category in the settings changes the list at once; dismissals stay.
useEditorStore.subscribe((state, previous) => {
  if (state.proofreadDisabledCategories !== previous.proofreadDisabledCategories) useProofreadStore.setState((s) => ({ allIssues: mergedOf(s) }));
});
