// The background analysis of the active scene: 3 seconds after its last edit (or after it
// became active), one request with the scene's own text; a scene switch cancels it.
import { useEffect } from "react";
import { runPassiveModeAnalysis, passiveAccess } from "../services/analysis/passiveMode";
import { useEditorStore } from "../stores/editorStore";
import { usePassiveModeStore } from "../stores/passiveModeStore";

export const DEBOUNCE_MS = 3000;

export function usePassiveMode(): void {
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    let controller: AbortController | null = null;
    const abort = () => {
      controller?.abort();
      controller = null;
    };

    async function run() {
      timer = null;
      const editor = useEditorStore.getState();
      const sceneId = editor.activeSceneId;
      const passive = usePassiveModeStore.getState();
      if (editor.aiMode === "off" || !sceneId || !passiveAccess() || passive.isAnalyzing) return;
      abort();
      const mine = new AbortController();
      controller = mine;
      passive.setAnalyzing(sceneId);
      const { scenes, chapters } = useEditorStore.getState();
      const result = await runPassiveModeAnalysis(sceneId, { scenes, chapters }, { signal: mine.signal });
      const store = usePassiveModeStore.getState();
      if (mine.signal.aborted) return store.clearAnalyzing();
      if (result.ok) store.setMetadata(sceneId, result.metadata);
      else if ("noOp" in result) store.clearAnalyzing();
      else store.setAnalyzeError(result.error);
    }

    const restart = () => {
      if (timer) clearTimeout(timer);
      timer = null;
      const { aiMode, activeSceneId } = useEditorStore.getState();
      if (aiMode === "off" || !activeSceneId) return;
      timer = setTimeout(() => void run(), DEBOUNCE_MS);
    };

    const contentOf = (s: ReturnType<typeof useEditorStore.getState>) => s.scenes.find((x) => x.id === s.activeSceneId)?.content;
    let last = useEditorStore.getState();
    let lastContent = contentOf(last);
    const unsubscribe = useEditorStore.subscribe((state) => {
      const previous = last;
      last = state;
      if (state.activeSceneId !== previous.activeSceneId) {
        abort();
        lastContent = contentOf(state);
        if (state.activeSceneId !== null) restart();
        return;
      }
      if (state.aiMode !== previous.aiMode) {
        if (state.aiMode === "off") {
          if (timer) clearTimeout(timer);
          timer = null;
          abort();
        } else restart();
      }
      if (state.scenes !== previous.scenes) {
        const content = contentOf(state);
        if (content !== lastContent) {
          lastContent = content;
          if (state.aiMode !== "off") restart();
        }
      }
    });
    if (last.activeSceneId) restart();
    return () => {
      unsubscribe();
      if (timer) clearTimeout(timer);
      abort();
    };
  }, []);
}
