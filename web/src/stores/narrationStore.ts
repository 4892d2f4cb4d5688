// The one narration in memory: its audio address and what it was made from.
import { create } from "zustand";
import { generateNarration } from "../services/narration/narrationService";
import type { NarrationRoute } from "../services/narrationSettings";
import { errorMessage } from "../platform/errors";

/** Length and the first 80 code units: enough to notice an edit. */
export const contentFingerprint = (content: string) => `${content.length}:${content.slice(0, 80)}`;

export type Staleness = "scene" | "content" | "voice" | null;

export interface NarrationState {
  audioUrl: string | null;
  sceneId: string | null;
  contentFingerprint: string | null;
  voiceId: string | null;
  provider: NarrationRoute | null;
  isGenerating: boolean;
  error: string | null;
  abortController: AbortController | null;
  generate(sceneId: string, content: string, options: { voiceId: string; provider: NarrationRoute }): Promise<void>;
  cancel(): void;
  clear(): void;
  isStaleFor(sceneId: string, content: string, voiceSettings: { voiceId?: string | null; provider?: NarrationRoute | null }): Staleness;
}

const EMPTY = { audioUrl: null, sceneId: null, contentFingerprint: null, voiceId: null, provider: null, isGenerating: false, error: null, abortController: null };

export const useNarrationStore = create<NarrationState>()((set, get) => {
  const release = () => {
    const url = get().audioUrl;
    if (url) URL.revokeObjectURL(url);
  };
  return {
    ...EMPTY,

    async generate(sceneId, content, options) {
      get().abortController?.abort();
      release();
      const controller = new AbortController();
      set({ isGenerating: true, error: null, audioUrl: null, abortController: controller });
      try {
        const blob = await generateNarration(content, controller.signal);
        if (get().abortController !== controller) return;
        set({
          audioUrl: URL.createObjectURL(blob),
          sceneId,
          contentFingerprint: contentFingerprint(content),
          voiceId: options.voiceId,
          provider: options.provider,
          isGenerating: false,
          abortController: null,
        });
      } catch (error) {
        // A newer generation or a cancel owns the state now.
        if (get().abortController !== controller) return;
        const cancelled = controller.signal.aborted || (error instanceof Error && error.name === "AbortError");
        set({
          isGenerating: false,
          abortController: null,
          error: cancelled ? null : errorMessage(error, "Failed to generate narration."),
        });
      }
    },

    cancel() {
      get().abortController?.abort();
      set({ isGenerating: false, abortController: null });
    },

    clear() {
      get().abortController?.abort();
      release();
      set({ ...EMPTY });
    },

    isStaleFor(sceneId, content, voiceSettings) {
      const s = get();
      if (s.sceneId !== sceneId) return "scene";
      if (contentFingerprint(content) !== s.contentFingerprint) return "content";
      if (s.voiceId && voiceSettings.voiceId && s.voiceId !== voiceSettings.voiceId) return "voice";
      if (s.provider && voiceSettings.provider && s.provider !== voiceSettings.provider) return "voice";
      return null;
    },
  };
});
