// The four AI rewrite operations (scene rewrite, line edit, expansion, dialogue harmonisation):
// their runs, latest results, the result caches saved in "reference/ai-suggestions.json" and
// the undo history of the changes they made to scenes.
import { create } from "zustand";
import type { Editor } from "@tiptap/core";
import { getAIApiKey } from "../services/aiSettings";
import { isPlatformMode, sendPlatformRequest, sendPlatformStreamingRequest, sendRequest, type AIRequestResult } from "../services/ai/router/AIRequestRouter";
import { countWordsInHtml } from "../services/project/htmlText";
import { contentHash } from "../services/rewrite/contentHash";
import {
  ALL_REWRITE_DIMENSIONS,
  PIPELINE_STATUS,
  REWRITE_DIMENSION,
  REWRITE_OP_MODE,
  REWRITE_SCOPE,
  type RewriteDimension,
} from "../services/rewrite/rewriteEngine";
import {
  buildDialogueUserPrompt,
  buildExpansionUserPrompt,
  buildLineEditUserPrompt,
  buildRewriteSceneUserPrompt,
  getDialogueSystemPrompt,
  getExpansionSystemPrompt,
  getLineEditSystemPrompt,
  getRewriteSceneSystemPrompt,
} from "../services/rewrite/rewritePrompts";
import {
  type DialogueResult,
  hostedText,
  lineEditResultOf,
  type LineEditResult,
  type MicroEdit,
  normalizeDialogueResult,
  readHostedLineEdit,
  toMicroEdit,
  validateDialogueResponse,
  validateExpansionResponse,
  validateLineEditResponse,
  validateRewriteSceneResponse,
} from "../services/rewrite/rewriteReplies";
import { htmlToPlainTextPreserveParas, plainTextToHtml } from "../services/text/plainText";
import { replaceSentenceInHtml } from "../services/text/sentenceReplace";
import { useEditorStore } from "./editorStore";
import { getLiveEditor } from "./liveEditor";
import { SNAPSHOT_TRIGGER, useSnapshotStore } from "./snapshotStore";
import { useStyleProfileStore } from "./styleProfileStore";
import { useToastStore } from "./toastStore";
import { flushPendingEdits } from "./unsavedWork";

export { PIPELINE_STATUS, REWRITE_DIMENSION, REWRITE_OP_MODE, REWRITE_SCOPE };

export const MAX_UNDO_HISTORY = 50;

export interface SelectionRange {
  from: number;
  to: number;
}

export interface RewriteResult {
  status: string;
  rewrittenText: string;
  originalText: string;
  isSelectionScoped: boolean;
}

export interface ExpansionResult {
  status: string;
  expandedText: string;
  originalText: string;
  isSelectionScoped: boolean;
  selectionRange: SelectionRange | null;
}

export type CacheEntry<T> = T & { contentHash: string; analyzedAt: string };
type Cache<T> = Record<string, CacheEntry<T>>;
export type SceneCacheName = "rewriteCache" | "lineEditCache" | "expansionCache";

export interface HistoryEntry {
  sceneId: string;
  originalContent: string;
  rewrittenContent: string;
  appliedAt: number;
}

/** A change that would replace text the author changed since; it waits for a yes. */
export interface PendingReplace {
  message: string;
  run(): void;
}

interface RewriteData {
  rewriteRunning: boolean;
  rewriteScope: string | null;
  rewriteMode: string;
  rewriteTargetId: string | null;
  rewriteSelectionRange: SelectionRange | null;
  rewriteSelectionText: string | null;
  rewriteError: string | null;
  pipelineResult: RewriteResult | null;
  rewriteStreamingText: string;
  lineEditRunning: boolean;
  lineEditResult: LineEditResult | null;
  lineEditTargetId: string | null;
  lineEditError: string | null;
  expansionRunning: boolean;
  expansionResult: ExpansionResult | null;
  expansionTargetId: string | null;
  expansionError: string | null;
  expansionStreamingText: string;
  dialogueRunning: boolean;
  dialogueResult: DialogueResult | null;
  dialogueTargetId: string | null;
  dialogueError: string | null;
  rewriteCache: Cache<RewriteResult>;
  lineEditCache: Cache<LineEditResult>;
  expansionCache: Cache<ExpansionResult>;
  dialogueCache: Cache<DialogueResult>;
  aiCacheDirty: boolean;
  rewriteHistory: HistoryEntry[];
  rewriteHistoryIndex: number;
  activeDimensions: RewriteDimension[];
  pendingReplace: PendingReplace | null;
  _abortController: AbortController | null;
}

export interface SelectionOptions {
  selectionText?: string | null;
  selectionRange?: SelectionRange | null;
}

export interface RewriteState extends RewriteData {
  requestRewrite(sceneId: string, options?: SelectionOptions): Promise<void>;
  requestLineEdit(sceneId: string, options?: { selectionText?: string | null }): Promise<void>;
  requestExpansion(sceneId: string, options?: SelectionOptions): Promise<void>;
  requestDialogueAnalysis(chapterId: string): Promise<void>;
  applyRewrite(sceneId: string, text: string, options?: { editor?: Editor | null }): void;
  undoRewrite(): void;
  redoRewrite(): void;
  canUndo(): boolean;
  canRedo(): boolean;
  acceptLineEdit(sceneId: string, index: number): void;
  dismissLineEdit(sceneId: string | null, index: number): void;
  acceptAllLineEdits(sceneId: string): void;
  cancelRewrite(): void;
  resetRewrite(): void;
  toggleDimension(dimension: RewriteDimension): void;
  setRewriteMode(mode: string): void;
  isAnyRunning(): boolean;
  confirmPendingReplace(): void;
  cancelPendingReplace(): void;
  loadAICache(data: unknown): void;
  getAICacheForSave(): Pick<RewriteData, "rewriteCache" | "lineEditCache" | "expansionCache" | "dialogueCache">;
  markAICacheClean(): void;
  clearAICache(): void;
  restoreFromCache(sceneId: string): void;
  restoreDialogueFromCache(chapterId: string): void;
  isSceneCacheOutdated(cache: SceneCacheName, sceneId: string): boolean;
  isDialogueCacheOutdated(chapterId: string): boolean;
}

const RESULTS_CLEARED = {
  rewriteRunning: false,
  rewriteScope: null,
  rewriteTargetId: null,
  rewriteSelectionRange: null,
  rewriteSelectionText: null,
  rewriteError: null,
  pipelineResult: null,
  rewriteStreamingText: "",
  lineEditRunning: false,
  lineEditResult: null,
  lineEditTargetId: null,
  lineEditError: null,
  expansionRunning: false,
  expansionResult: null,
  expansionTargetId: null,
  expansionError: null,
  expansionStreamingText: "",
  dialogueRunning: false,
  dialogueResult: null,
  dialogueTargetId: null,
  dialogueError: null,
  _abortController: null,
} satisfies Partial<RewriteData>;

const EMPTY_CACHES = { rewriteCache: {}, lineEditCache: {}, expansionCache: {}, dialogueCache: {} };

const INITIAL: RewriteData = {
  ...RESULTS_CLEARED,
  rewriteMode: REWRITE_OP_MODE.MEANING_PRESERVING,
  ...EMPTY_CACHES,
  aiCacheDirty: false,
  rewriteHistory: [],
  rewriteHistoryIndex: -1,
  activeDimensions: [...ALL_REWRITE_DIMENSIONS],
  pendingReplace: null,
};

const REPLACE_WARNING = "The scene has changed since this result was made. Replacing it will discard those changes (the snapshot taken before the AI run stays available).";

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const hasAccess = () => isPlatformMode() || !!getAIApiKey();
const sceneOf = (id: string) => useEditorStore.getState().scenes.find((s) => s.id === id);
const plainOf = (html: string | undefined) => htmlToPlainTextPreserveParas(html ?? "");
const nowIso = () => new Date().toISOString();
const without = <T>(cache: Record<string, T>, key: string) => {
  const { [key]: _dropped, ...rest } = cache;
  return rest;
};

const messageOf = (result: AIRequestResult): string | undefined => (typeof result.error === "string" ? result.error : result.error?.message);

/** The chapter's scenes' plain text, in scene order; null when the chapter has none. */
export function chapterText(chapterId: string): string | null {
  const scenes = useEditorStore
    .getState()
    .scenes.filter((s) => s.chapterId === chapterId)
    .sort((a, b) => a.order - b.order);
  if (scenes.length === 0) return null;
  return scenes.map((s) => plainOf(s.content)).join("\n\n---\n\n");
}

const isAbort = (error: unknown) => (error as { name?: string } | null)?.name === "AbortError";

export const useRewriteStore = create<RewriteState>()((set, get) => {
  /** Writes a scene's new HTML to the store and, when it is open, to the editor. */
  function writeScene(sceneId: string, html: string, fromEditor = false) {
    useEditorStore.getState().updateSceneContent(sceneId, html, countWordsInHtml(html));
    if (fromEditor || useEditorStore.getState().activeSceneId !== sceneId) return;
    const live = getLiveEditor();
    if (live && !live.isDestroyed) live.commands.setContent(html, { emitUpdate: false });
  }

  function pushHistory(entry: HistoryEntry) {
    const kept = get().rewriteHistory.slice(0, get().rewriteHistoryIndex + 1);
    kept.push(entry);
    while (kept.length > MAX_UNDO_HISTORY) kept.shift();
    set({ rewriteHistory: kept, rewriteHistoryIndex: kept.length - 1 });
  }

  /** Runs `change` now, or after the author agrees when the scene's text differs from `expected`. */
  function guarded(changed: boolean, change: () => void) {
    if (!changed) change();
    else set({ pendingReplace: { message: REPLACE_WARNING, run: change } });
  }

  function snapshot(sceneId: string, label: string) {
    useSnapshotStore.getState().createSnapshot(sceneId, { label, trigger: SNAPSHOT_TRIGGER.AUTO_BEFORE_REWRITE });
  }

  function startRun(): AbortController {
    const controller = new AbortController();
    set({ _abortController: controller });
    return controller;
  }

  const espData = () => useStyleProfileStore.getState().currentESP ?? null;

  /** The error of a run that came back failed; a cancelled one says so ("Request was cancelled."). */
  function failure(result: AIRequestResult, fallback: string): string {
    return messageOf(result) || fallback;
  }

  /** Scene rewrite and expansion share their course; `kind` picks the fields. */
  async function runTextOperation(kind: "rewrite" | "expansion", sceneId: string, options: SelectionOptions) {
    const rewrite = kind === "rewrite";
    const running = rewrite ? "rewriteRunning" : "expansionRunning";
    const streaming = rewrite ? "rewriteStreamingText" : "expansionStreamingText";
    const errorKey = rewrite ? "rewriteError" : "expansionError";
    if (get()[running] || !hasAccess()) return;
    await flushPendingEdits();
    const scene = sceneOf(sceneId);
    if (!scene) return;
    const sceneText = plainOf(scene.content);
    const selectionText = options.selectionText?.trim() ? options.selectionText : null;
    const passage = selectionText ?? sceneText;
    if (passage.trim() === "") return;
    snapshot(sceneId, rewrite ? "Before AI rewrite" : "Before AI expansion");
    const controller = startRun();
    const range = options.selectionRange ?? null;
    if (rewrite) {
      set({ rewriteRunning: true, rewriteScope: REWRITE_SCOPE.SCENE, rewriteTargetId: sceneId, rewriteSelectionRange: range, rewriteSelectionText: selectionText, rewriteError: null, pipelineResult: null, rewriteStreamingText: "" });
    } else {
      set({ expansionRunning: true, expansionTargetId: sceneId, expansionError: null, expansionResult: null, expansionStreamingText: "" });
    }
    const esp = espData();
    try {
      let text: string;
      if (isPlatformMode()) {
        const payload = {
          sceneId,
          sceneText,
          ...(selectionText ? { selectionText } : {}),
          ...(rewrite ? { mode: get().rewriteMode, dimensions: get().activeDimensions } : {}),
          espData: esp,
        };
        const result = await sendPlatformStreamingRequest(rewrite ? "rewrite_scene" : "rewrite_expansion", payload, {
          signal: controller.signal,
          onChunk: (_delta, accumulated) => set({ [streaming]: accumulated } as Partial<RewriteData>),
        });
        if (!result.ok) {
          set({ [running]: false, [errorKey]: failure(result, rewrite ? "Rewrite failed" : "Expansion failed"), [streaming]: "" } as Partial<RewriteData>);
          return;
        }
        text = hostedText(result.data);
      } else {
        const maxTokens = selectionText ? 4096 : 8192;
        const result = rewrite
          ? await sendRequest(getRewriteSceneSystemPrompt(), buildRewriteSceneUserPrompt(sceneText, { mode: get().rewriteMode, dimensions: get().activeDimensions, espData: esp, selectionText }), { maxTokens, signal: controller.signal })
          : await sendRequest(getExpansionSystemPrompt(), buildExpansionUserPrompt(sceneText, { espData: esp, selectionText }), { maxTokens, signal: controller.signal });
        if (!result.ok) {
          set({ [running]: false, [errorKey]: failure(result, rewrite ? "Rewrite failed" : "Expansion failed"), [streaming]: "" } as Partial<RewriteData>);
          return;
        }
        text = typeof result.data === "string" ? result.data : "";
      }
      const read = rewrite ? validateRewriteSceneResponse(text) : validateExpansionResponse(text);
      if (!read.ok) {
        set({ [running]: false, [errorKey]: read.error, [streaming]: "" } as Partial<RewriteData>);
        return;
      }
      const entry = { contentHash: contentHash(sceneText), analyzedAt: nowIso() };
      if (rewrite) {
        const result: RewriteResult = { status: PIPELINE_STATUS.SUCCESS, rewrittenText: (read.data as { rewrittenText: string }).rewrittenText, originalText: passage, isSelectionScoped: !!selectionText };
        set({ rewriteRunning: false, pipelineResult: result, rewriteStreamingText: "", rewriteCache: { ...get().rewriteCache, [sceneId]: { ...result, ...entry } }, aiCacheDirty: true });
      } else {
        const result: ExpansionResult = { status: "expanded", expandedText: (read.data as { expandedText: string }).expandedText, originalText: passage, isSelectionScoped: !!selectionText, selectionRange: selectionText ? range : null };
        set({ expansionRunning: false, expansionResult: result, expansionStreamingText: "", expansionCache: { ...get().expansionCache, [sceneId]: { ...result, ...entry } }, aiCacheDirty: true });
      }
    } catch (error) {
      set({ [running]: false, [streaming]: "", [errorKey]: isAbort(error) ? null : (error as Error)?.message || (rewrite ? "Rewrite failed" : "Expansion failed") } as Partial<RewriteData>);
    }
  }

  /** Applies a text over the selection range, over the cached passage, or over the whole scene. */
  function applyText(sceneId: string, text: string, range: SelectionRange | null, passage: string | null, editor: Editor | null | undefined) {
    const scene = sceneOf(sceneId);
    if (!scene) return;
    const before = scene.content ?? "";
    let after: string;
    let fromEditor = false;
    if (range && editor && !editor.isDestroyed && useEditorStore.getState().activeSceneId === sceneId) {
      const content = text.includes("\n\n") ? plainTextToHtml(text) : text;
      editor.chain().focus().setTextSelection(range).insertContent(content).run();
      after = editor.getHTML();
      fromEditor = true;
    } else if (passage !== null) {
      const replaced = replaceSentenceInHtml(before, passage, text);
      if (!replaced.replaced) {
        useToastStore.getState().addToast("Original passage not found — the text may have been edited", "warning");
        return;
      }
      after = replaced.html;
    } else {
      after = plainTextToHtml(text);
    }
    writeScene(sceneId, after, fromEditor);
    pushHistory({ sceneId, originalContent: before, rewrittenContent: after, appliedAt: Date.now() });
    set({ rewriteCache: without(get().rewriteCache, sceneId), expansionCache: without(get().expansionCache, sceneId), aiCacheDirty: true });
  }

  function storeLineEdits(sceneId: string, remaining: MicroEdit[]) {
    const cache = get().lineEditCache;
    const entry = cache[sceneId];
    const lineEditCache = remaining.length === 0 || !entry ? without(cache, sceneId) : { ...cache, [sceneId]: { ...entry, ...lineEditResultOf(remaining) } };
    set({ lineEditResult: remaining.length === 0 ? null : lineEditResultOf(remaining), lineEditCache, aiCacheDirty: true });
  }

  return {
    ...INITIAL,

    requestRewrite: (sceneId, options = {}) => runTextOperation("rewrite", sceneId, options),
    requestExpansion: (sceneId, options = {}) => runTextOperation("expansion", sceneId, options),

    async requestLineEdit(sceneId, options = {}) {
      if (get().lineEditRunning || !hasAccess()) return;
      await flushPendingEdits();
      const scene = sceneOf(sceneId);
      if (!scene) return;
      const sceneText = plainOf(scene.content);
      const selectionText = options.selectionText?.trim() ? options.selectionText : null;
      if ((selectionText ?? sceneText).trim() === "") return;
      snapshot(sceneId, "Before AI line edit");
      const controller = startRun();
      set({ lineEditRunning: true, lineEditTargetId: sceneId, lineEditResult: null, lineEditError: null });
      const esp = espData();
      try {
        let read: { ok: true; data: LineEditResult } | { ok: false; error: string };
        if (isPlatformMode()) {
          const result = await sendPlatformStreamingRequest("rewrite_line_edit", { sceneId, sceneText, ...(selectionText ? { selectionText } : {}), espData: esp }, { signal: controller.signal });
          if (!result.ok) {
            set({ lineEditRunning: false, lineEditError: failure(result, "Line edit failed") });
            return;
          }
          read = readHostedLineEdit(result.data);
        } else {
          const result = await sendRequest(getLineEditSystemPrompt(), buildLineEditUserPrompt(sceneText, { espData: esp, selectionText }), { maxTokens: 8192, responseFormat: { type: "json_object" }, signal: controller.signal });
          if (!result.ok) {
            set({ lineEditRunning: false, lineEditError: failure(result, "Line edit failed") });
            return;
          }
          const reply = validateLineEditResponse(result.data);
          read = reply.ok ? { ok: true, data: lineEditResultOf(reply.data.edits.map(toMicroEdit)) } : reply;
        }
        if (!read.ok) {
          set({ lineEditRunning: false, lineEditError: read.error });
          return;
        }
        const result = read.data;
        set({
          lineEditRunning: false,
          lineEditResult: result,
          lineEditCache: { ...get().lineEditCache, [sceneId]: { ...result, contentHash: contentHash(sceneText), analyzedAt: nowIso() } },
          aiCacheDirty: true,
        });
      } catch (error) {
        set({ lineEditRunning: false, lineEditError: isAbort(error) ? null : (error as Error)?.message || "Line edit failed" });
      }
    },

    async requestDialogueAnalysis(chapterId) {
      if (get().dialogueRunning || !hasAccess()) return;
      await flushPendingEdits();
      const text = chapterText(chapterId);
      if (text === null) return;
      const controller = startRun();
      set({ dialogueRunning: true, dialogueTargetId: chapterId, dialogueResult: null, dialogueError: null });
      const esp = espData();
      try {
        let read: { ok: true; data: DialogueResult } | { ok: false; error: string };
        if (isPlatformMode()) {
          const result = await sendPlatformRequest("dialogue_analysis", { chapterId, chapterText: text, espData: esp }, { signal: controller.signal });
          if (!result.ok) {
            set({ dialogueRunning: false, dialogueError: failure(result, "Dialogue analysis failed") });
            return;
          }
          read = { ok: true, data: normalizeDialogueResult(result.data) };
        } else {
          const result = await sendRequest(getDialogueSystemPrompt(), buildDialogueUserPrompt(text, { espData: esp }), { maxTokens: 8192, responseFormat: { type: "json_object" }, signal: controller.signal });
          if (!result.ok) {
            set({ dialogueRunning: false, dialogueError: failure(result, "Dialogue analysis failed") });
            return;
          }
          const reply = validateDialogueResponse(result.data);
          read = reply.ok ? { ok: true, data: normalizeDialogueResult(reply.data.issues) } : reply;
        }
        if (!read.ok) {
          set({ dialogueRunning: false, dialogueError: read.error });
          return;
        }
        const result = read.data;
        set({
          dialogueRunning: false,
          dialogueResult: result,
          dialogueCache: { ...get().dialogueCache, [chapterId]: { ...result, contentHash: contentHash(text), analyzedAt: nowIso() } },
          aiCacheDirty: true,
        });
      } catch (error) {
        set({ dialogueRunning: false, dialogueError: isAbort(error) ? null : (error as Error)?.message || "Dialogue analysis failed" });
      }
    },

    applyRewrite(sceneId, text, options = {}) {
      flushPendingEdits();
      const scene = sceneOf(sceneId);
      if (!scene) return;
      const s = get();
      const isRewrite = s.pipelineResult?.rewrittenText === text;
      const result = isRewrite ? s.pipelineResult : s.expansionResult?.expandedText === text ? s.expansionResult : null;
      const range = isRewrite ? s.rewriteSelectionRange : (s.expansionResult?.selectionRange ?? null);
      // A passage result without its range (restored from the cache) goes over its own text only.
      const passage = result?.isSelectionScoped && !range ? result.originalText : null;
      const cacheName: SceneCacheName = isRewrite ? "rewriteCache" : "expansionCache";
      const outdated = passage === null && get().isSceneCacheOutdated(cacheName, sceneId);
      guarded(outdated, () => applyText(sceneId, text, range, passage, options.editor));
    },

    undoRewrite() {
      const { rewriteHistory, rewriteHistoryIndex } = get();
      if (rewriteHistoryIndex < 0) return;
      flushPendingEdits();
      const entry = rewriteHistory[rewriteHistoryIndex]!;
      const scene = sceneOf(entry.sceneId);
      const run = () => {
        if (sceneOf(entry.sceneId)) writeScene(entry.sceneId, entry.originalContent);
        set({ rewriteHistoryIndex: get().rewriteHistoryIndex - 1 });
      };
      guarded(!!scene && (scene.content ?? "") !== entry.rewrittenContent, run);
    },

    redoRewrite() {
      const { rewriteHistory, rewriteHistoryIndex } = get();
      const entry = rewriteHistory[rewriteHistoryIndex + 1];
      if (!entry) return;
      flushPendingEdits();
      const scene = sceneOf(entry.sceneId);
      const run = () => {
        if (sceneOf(entry.sceneId)) writeScene(entry.sceneId, entry.rewrittenContent);
        set({ rewriteHistoryIndex: get().rewriteHistoryIndex + 1 });
      };
      guarded(!!scene && (scene.content ?? "") !== entry.originalContent, run);
    },

    canUndo: () => get().rewriteHistoryIndex >= 0,
    canRedo: () => get().rewriteHistoryIndex < get().rewriteHistory.length - 1,

    acceptLineEdit(sceneId, index) {
      const result = get().lineEditResult;
      const edit = result?.microEdits[index];
      flushPendingEdits();
      const scene = sceneOf(sceneId);
      if (!result || !edit || !scene) return;
      const before = scene.content ?? "";
      const replaced = replaceSentenceInHtml(before, edit.originalSentence, edit.editedSentence);
      if (!replaced.replaced) {
        useToastStore.getState().addToast("Original sentence not found — the text may have been edited", "warning");
        return;
      }
      writeScene(sceneId, replaced.html);
      pushHistory({ sceneId, originalContent: before, rewrittenContent: replaced.html, appliedAt: Date.now() });
      storeLineEdits(sceneId, result.microEdits.filter((_, i) => i !== index));
    },

    dismissLineEdit(sceneId, index) {
      const result = get().lineEditResult;
      if (!result || !result.microEdits[index]) return;
      storeLineEdits(sceneId ?? get().lineEditTargetId ?? "", result.microEdits.filter((_, i) => i !== index));
    },

    acceptAllLineEdits(sceneId) {
      const edits = get().lineEditResult?.microEdits ?? [];
      flushPendingEdits();
      const scene = sceneOf(sceneId);
      if (edits.length === 0 || !scene) return;
      const before = scene.content ?? "";
      let html = before;
      const failed: MicroEdit[] = [];
      for (const edit of edits) {
        const replaced = replaceSentenceInHtml(html, edit.originalSentence, edit.editedSentence);
        if (replaced.replaced) html = replaced.html;
        else failed.push(edit);
      }
      if (html !== before) {
        writeScene(sceneId, html);
        pushHistory({ sceneId, originalContent: before, rewrittenContent: html, appliedAt: Date.now() });
      }
      if (failed.length > 0) {
        useToastStore
          .getState()
          .addToast(`${edits.length - failed.length} of ${edits.length} edits applied. ${failed.length} could not be matched.`, "warning");
      }
      storeLineEdits(sceneId, failed);
    },

    cancelRewrite() {
      get()._abortController?.abort();
      set({ rewriteRunning: false, lineEditRunning: false, expansionRunning: false, dialogueRunning: false, _abortController: null });
    },

    resetRewrite: () => set({ ...RESULTS_CLEARED }),

    toggleDimension(dimension) {
      const active = get().activeDimensions;
      if (active.includes(dimension)) {
        if (active.length > 1) set({ activeDimensions: active.filter((d) => d !== dimension) });
      } else {
        set({ activeDimensions: [...active, dimension] });
      }
    },

    setRewriteMode: (rewriteMode) => set({ rewriteMode }),
    isAnyRunning: () => {
      const s = get();
      return s.rewriteRunning || s.lineEditRunning || s.expansionRunning || s.dialogueRunning;
    },

    confirmPendingReplace() {
      const pending = get().pendingReplace;
      set({ pendingReplace: null });
      pending?.run();
    },
    cancelPendingReplace: () => set({ pendingReplace: null }),

    loadAICache(data) {
      if (!isObject(data)) return;
      const cache = (key: string) => (isObject(data[key]) ? data[key] : {}) as never;
      set({ rewriteCache: cache("rewriteCache"), lineEditCache: cache("lineEditCache"), expansionCache: cache("expansionCache"), dialogueCache: cache("dialogueCache"), aiCacheDirty: false });
    },
    getAICacheForSave: () => {
      const { rewriteCache, lineEditCache, expansionCache, dialogueCache } = get();
      return { rewriteCache, lineEditCache, expansionCache, dialogueCache };
    },
    markAICacheClean: () => set({ aiCacheDirty: false }),
    clearAICache: () =>
      set({
        ...EMPTY_CACHES,
        aiCacheDirty: false,
        pipelineResult: null,
        lineEditResult: null,
        expansionResult: null,
        dialogueResult: null,
        rewriteTargetId: null,
        lineEditTargetId: null,
        expansionTargetId: null,
        dialogueTargetId: null,
      }),

    restoreFromCache(sceneId) {
      const s = get();
      const rewrite = s.rewriteCache[sceneId];
      const lineEdit = s.lineEditCache[sceneId];
      const expansion = s.expansionCache[sceneId];
      const passage = (entry: { isSelectionScoped?: boolean } | undefined) => entry?.isSelectionScoped === true;
      set({
        ...(rewrite?.rewrittenText
          ? { pipelineResult: { status: rewrite.status, rewrittenText: rewrite.rewrittenText, originalText: rewrite.originalText, isSelectionScoped: passage(rewrite) }, rewriteTargetId: sceneId }
          : { pipelineResult: null, rewriteTargetId: null }),
        rewriteSelectionRange: null,
        rewriteError: null,
        ...(lineEdit?.microEdits?.length ? { lineEditResult: { status: lineEdit.status, microEdits: lineEdit.microEdits }, lineEditTargetId: sceneId } : { lineEditResult: null, lineEditTargetId: null }),
        lineEditError: null,
        ...(expansion?.expandedText
          ? {
              expansionResult: { status: expansion.status, expandedText: expansion.expandedText, originalText: expansion.originalText, isSelectionScoped: passage(expansion), selectionRange: null },
              expansionTargetId: sceneId,
            }
          : { expansionResult: null, expansionTargetId: null }),
        expansionError: null,
      });
    },

    restoreDialogueFromCache(chapterId) {
      const entry = get().dialogueCache[chapterId];
      if (entry && (Array.isArray(entry.issues) || entry.status === "clean")) {
        set({ dialogueResult: { status: entry.status, issues: Array.isArray(entry.issues) ? entry.issues : [] }, dialogueTargetId: chapterId, dialogueError: null });
      } else {
        set({ dialogueResult: null, dialogueTargetId: null, dialogueError: null });
      }
    },

    isSceneCacheOutdated(cache, sceneId) {
      const entry = get()[cache][sceneId];
      const scene = sceneOf(sceneId);
      if (!entry?.contentHash || !scene) return false;
      return contentHash(plainOf(scene.content)) !== entry.contentHash;
    },

    isDialogueCacheOutdated(chapterId) {
      const entry = get().dialogueCache[chapterId];
      const text = chapterText(chapterId);
      if (!entry?.contentHash || text === null) return false;
      return contentHash(text) !== entry.contentHash;
    },
  };
});
