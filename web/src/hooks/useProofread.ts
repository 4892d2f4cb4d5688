// When each proofreading layer runs: grammar 400 ms after the scene changes while the panel is
// open, the AI style layer on the author's request (or from its cache), spelling from the spell
// checker's findings once a style analysis has completed. Mounted once by the shell.
import { useEffect } from "react";
import { getCurrentModelKey } from "../services/aiSettings";
import { filterCreativeWritingFalsePositives } from "../services/proofread/creativeWritingFilter";
import { checkGrammar, htmlToPlainText } from "../services/proofread/grammar";
import { runStyleAnalysis } from "../services/proofread/styleAnalysis";
import { generateIssueId, textHash } from "../services/proofread/taxonomy";
import { hasAIAccess } from "../stores/aiStore";
import { useEditorStore } from "../stores/editorStore";
import { useProofreadStore } from "../stores/proofreadStore";
import { useSpellCheckStore } from "../stores/spellCheckStore";
import { useStyleProfileStore } from "../stores/styleProfileStore";
import { flushPendingEdits } from "../stores/unsavedWork";

export const GRAMMAR_DEBOUNCE_MS = 400;
export const STYLE_DEBOUNCE_MS = 2500;

/** The style cache's hash of scene HTML. */
export const styleContentHash = (html: string): string => textHash(htmlToPlainText(html)).toString(36);

const activeScene = () => {
  const e = useEditorStore.getState();
  return e.scenes.find((s) => s.id === e.activeSceneId) ?? null;
};

/** The proofreading lifecycle over the editor, proofread and spell-check stores; returns its stop. */
export function startProofreading(): () => void {
  let grammarTimer: ReturnType<typeof setTimeout> | null = null;
  let styleTimer: ReturnType<typeof setTimeout> | null = null;
  let grammarRunning = false;
  let styleController: AbortController | null = null;
  const proofread = () => useProofreadStore.getState();
  const isOpen = () => useEditorStore.getState().proofreadOpen && !!useEditorStore.getState().activeSceneId;

  async function runGrammar() {
    if (!isOpen() || grammarRunning) return;
    const scene = activeScene();
    const html = scene?.content ?? "";
    const text = htmlToPlainText(html);
    if (html.length < 20 || text.length < 10) return;
    grammarRunning = true;
    proofread().setGrammarAnalyzing(true);
    try {
      const issues = filterCreativeWritingFalsePositives(await checkGrammar(text), text);
      proofread().setGrammarIssues(issues);
    } catch (error) {
      proofread().setGrammarAnalyzing(false);
      console.warn("Grammar check failed:", error);
    } finally {
      grammarRunning = false;
    }
  }

  function abortStyle() {
    styleController?.abort();
    styleController = null;
    proofread().setStyleAbortController(null);
  }

  /** A fresh cache entry for the active scene fills the style layer. */
  function fromCache(): boolean {
    const scene = activeScene();
    if (!scene) return false;
    return proofread().restoreStyleFromCache(scene.id, styleContentHash(scene.content ?? ""), getCurrentModelKey());
  }

  async function runStyle(selectionText: string | null) {
    if (!isOpen() || !hasAIAccess() || proofread().styleAnalyzing) return;
    const flushing = flushPendingEdits();
    if (flushing) await flushing;
    if (!isOpen() || proofread().styleAnalyzing) return;
    const scene = activeScene();
    if (!scene || (scene.content ?? "").length < 50) return;
    if (!selectionText && fromCache()) return;
    abortStyle();
    const controller = new AbortController();
    styleController = controller;
    proofread().setStyleAbortController(controller);
    proofread().setStyleAnalyzing(true);
    const hash = styleContentHash(scene.content ?? "");
    const modelKey = getCurrentModelKey();
    const result = await runStyleAnalysis(
      { content: scene.content ?? "", pov: scene.pov ?? null, purpose: Array.isArray(scene.purpose) ? scene.purpose : [] },
      { signal: controller.signal, selectionText, espData: useStyleProfileStore.getState().currentESP },
    );
    if (styleController === controller) {
      styleController = null;
      proofread().setStyleAbortController(null);
    }
    if (controller.signal.aborted) return;
    if (result.ok) proofread().setStyleIssues(result.issues, selectionText ? null : scene.id, hash, modelKey);
    else if (result.error !== "Aborted.") proofread().setStyleError(result.error);
  }

  function scheduleGrammar() {
    if (grammarTimer !== null) clearTimeout(grammarTimer);
    grammarTimer = null;
    if (!isOpen()) return;
    grammarTimer = setTimeout(() => {
      grammarTimer = null;
      void runGrammar();
    }, GRAMMAR_DEBOUNCE_MS);
  }

  function scheduleStyle(selectionText: string | null = null) {
    if (styleTimer !== null) clearTimeout(styleTimer);
    styleTimer = null;
    if (!isOpen()) return;
    if (!selectionText && fromCache()) return;
    styleTimer = setTimeout(() => {
      styleTimer = null;
      void runStyle(selectionText);
    }, STYLE_DEBOUNCE_MS);
  }

  function cancelTimers() {
    if (grammarTimer !== null) clearTimeout(grammarTimer);
    if (styleTimer !== null) clearTimeout(styleTimer);
    grammarTimer = styleTimer = null;
  }

  function refreshSpelling() {
    const p = proofread();
    if (!useEditorStore.getState().proofreadOpen || p.styleLastAnalyzedAt === null) return;
    const issues: unknown[] = [];
    for (const findings of useSpellCheckStore.getState().misspelledWords.values()) {
      for (const f of findings) {
        issues.push({
          id: generateIssueId("spelling", "spelling", f.word, issues.length),
          layer: "spelling",
          category: "spelling",
          severity: "error",
          confidence: 1,
          message: `"${f.word}" may be misspelled`,
          details: null,
          span: f.word,
          rangeStart: f.from,
          rangeEnd: f.to,
          replacement: null,
          replacements: [],
          rule: `spelling:${f.word.toLowerCase()}`,
        });
      }
    }
    p.setSpellingIssues(issues);
  }

  if (isOpen()) {
    scheduleGrammar();
    scheduleStyle();
  }

  let dirtyCount = useEditorStore.getState().dirtySceneIds.size;
  const stops = [
    useEditorStore.subscribe((state, previous) => {
      if (state.proofreadOpen !== previous.proofreadOpen) {
        if (state.proofreadOpen) {
          scheduleGrammar();
          fromCache();
        } else {
          cancelTimers();
          abortStyle();
          proofread().clearIssues();
        }
      } else if (state.activeSceneId !== previous.activeSceneId) {
        abortStyle();
        cancelTimers();
        proofread().clearIssues();
        proofread().clearDismissed();
        proofread().clearApplied();
        if (state.proofreadOpen) useEditorStore.getState().toggleProofread();
      } else if (state.dirtySceneIds.size > dirtyCount && state.proofreadOpen && state.activeSceneId && state.dirtySceneIds.has(state.activeSceneId)) {
        proofread().clearDismissed();
        proofread().clearApplied();
        scheduleGrammar();
        scheduleStyle();
      }
      dirtyCount = state.dirtySceneIds.size;
    }),
    useProofreadStore.subscribe((state, previous) => {
      if (state.styleAnalysisRequested && !previous.styleAnalysisRequested) {
        const selection = state.styleAnalysisSelectionText;
        proofread().clearStyleAnalysisRequest();
        // The typing the editor still holds goes in first: the cache is looked up by the content.
        const flushing = flushPendingEdits();
        if (flushing) void flushing.then(() => scheduleStyle(selection));
        else scheduleStyle(selection);
      }
      if (state.styleLastAnalyzedAt !== previous.styleLastAnalyzedAt) refreshSpelling();
    }),
    useSpellCheckStore.subscribe((state, previous) => {
      if (state._version !== previous._version) refreshSpelling();
    }),
  ];

  return () => {
    cancelTimers();
    abortStyle();
    for (const stop of stops) stop();
  };
}

export function useProofread(): void {
  useEffect(() => startProofreading(), []);
}
