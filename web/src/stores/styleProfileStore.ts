// The author's editorial style profile: generated from the whole manuscript, versioned, frozen
// or retired, compared with a scene for drift. It lives in memory for the open project.
import { create } from "zustand";
import { getAIApiKey } from "../services/aiSettings";
import { isPlatformMode, sendPlatformRequest, sendRequest } from "../services/ai/router/AIRequestRouter";
import { htmlToPlainTextPreserveParas } from "../services/text/plainText";
import {
  buildDriftDetectUserPrompt,
  buildESPGenerateUserPrompt,
  type DriftReport,
  getDriftDetectSystemPrompt,
  getESPGenerateSystemPrompt,
  validateDriftDetectResponse,
  validateESPGenerateResponse,
} from "../services/style/stylePrompts";
import {
  canUpdateESP,
  detectConflicts,
  DRIFT_CLASSIFICATION,
  DRIFT_SENSITIVITY,
  ESP_LIFECYCLE,
  ESP_UPDATE_TRIGGER,
  freezeESP,
  type PresetConflict,
  retireESP,
  REWRITE_MODE,
  STACKING_MODE,
  type StylePreset,
  unfreezeESP,
  validatePreset,
} from "../services/style/styleRules";
import { useEditorStore } from "./editorStore";
import { flushPendingEdits } from "./unsavedWork";

export { DRIFT_CLASSIFICATION, DRIFT_SENSITIVITY, ESP_UPDATE_TRIGGER, REWRITE_MODE, STACKING_MODE };

export type StyleProfile = Record<string, unknown> & { version?: number; lifecycle?: string; generatedAt?: number };

interface StyleProfileData {
  currentESP: StyleProfile | null;
  espVersion: number | null;
  espLifecycle: string | null;
  espGenerating: boolean;
  espError: string | null;
  /** The drift report; a hosted one is kept as it came, possibly a plain text. */
  driftReport: DriftReport | string | null;
  driftLevel: string | null;
  driftDetecting: boolean;
  driftError: string | null;
  activePresets: StylePreset[];
  availablePresets: StylePreset[];
  presetConflicts: readonly PresetConflict[] | null;
  stackingMode: string;
  rewriteMode: string;
  driftSensitivity: string;
}

export interface StyleProfileState extends StyleProfileData {
  generateESP(trigger?: string): Promise<void>;
  freezeCurrentESP(): void;
  unfreezeCurrentESP(): void;
  retireCurrentESP(): void;
  detectDrift(sceneId: string): Promise<void>;
  addPreset(preset: StylePreset): void;
  removePreset(id: string): void;
  reorderPresets(presets: StylePreset[]): void;
  setStackingMode(mode: string): void;
  setRewriteMode(mode: string): void;
  setDriftSensitivity(value: string): void;
  resetStyleProfile(): void;
}

const INITIAL: StyleProfileData = {
  currentESP: null,
  espVersion: null,
  espLifecycle: null,
  espGenerating: false,
  espError: null,
  driftReport: null,
  driftLevel: null,
  driftDetecting: false,
  driftError: null,
  activePresets: [],
  availablePresets: [],
  presetConflicts: null,
  stackingMode: STACKING_MODE.ADDITIVE,
  rewriteMode: REWRITE_MODE.ANALYSIS_ONLY,
  driftSensitivity: DRIFT_SENSITIVITY.MEDIUM,
};

const noKey = () => !isPlatformMode() && !getAIApiKey();
const errorText = (error: unknown): string | undefined => (typeof error === "string" ? error : (error as { message?: string } | undefined)?.message);
const conflictsOf = (presets: StylePreset[]) => {
  const found = detectConflicts(presets);
  return found.hasConflicts ? found.conflicts : null;
};

/** The whole manuscript as plain text, scenes in list order, blank ones left out. */
export function manuscriptText(): string {
  return useEditorStore
    .getState()
    .scenes.map((s) => htmlToPlainTextPreserveParas(s.content ?? ""))
    .filter((t) => t.trim() !== "")
    .join("\n\n---\n\n");
}

export const useStyleProfileStore = create<StyleProfileState>()((set, get) => {
  function setLifecycle(result: ReturnType<typeof freezeESP>) {
    if (!result.valid) return;
    set({ currentESP: result.esp as StyleProfile, espLifecycle: result.esp.lifecycle as string });
  }

  return {
    ...INITIAL,

    async generateESP(trigger = ESP_UPDATE_TRIGGER.USER_REQUEST) {
      const s = get();
      if (s.espGenerating || noKey()) return;
      if (s.currentESP) {
        const check = canUpdateESP(s.currentESP, trigger);
        if (!check.valid) {
          set({ espError: check.error.message || "Cannot update ESP" });
          return;
        }
      }
      set({ espGenerating: true, espError: null });
      try {
        // The typing the editor still holds goes into the scenes before they are read.
        const flushing = flushPendingEdits();
        if (flushing) await flushing;
        const text = manuscriptText();
        if (text.trim() === "") {
          set({ espGenerating: false, espError: "No manuscript text available" });
          return;
        }
        let read: ReturnType<typeof validateESPGenerateResponse>;
        if (isPlatformMode()) {
          const result = await sendPlatformRequest("style_esp_generate", { manuscriptText: text, presets: get().activePresets, stackingMode: get().stackingMode, trigger });
          if (!result.ok) {
            set({ espGenerating: false, espError: errorText(result.error) || "ESP generation failed" });
            return;
          }
          // The service's profile is taken as it comes; only a non-object cannot be one.
          if (typeof result.data !== "object" || result.data === null || Array.isArray(result.data)) {
            set({ espGenerating: false, espError: "ESP response must be a JSON object" });
            return;
          }
          read = { ok: true, data: result.data as Record<string, unknown> };
        } else {
          const result = await sendRequest(getESPGenerateSystemPrompt(), buildESPGenerateUserPrompt(text, trigger), { maxTokens: 4096, responseFormat: { type: "json_object" } });
          if (!result.ok) {
            set({ espGenerating: false, espError: errorText(result.error) || "ESP generation failed" });
            return;
          }
          read = validateESPGenerateResponse(result.data);
        }
        if (!read.ok) {
          set({ espGenerating: false, espError: read.error });
          return;
        }
        const version = (get().currentESP?.version ?? 0) + 1;
        const esp: StyleProfile = { ...read.data, version, lifecycle: ESP_LIFECYCLE.CREATION, generatedAt: Date.now() };
        set({ currentESP: esp, espVersion: version, espLifecycle: ESP_LIFECYCLE.CREATION, espGenerating: false });
      } catch (error) {
        set({ espGenerating: false, espError: errorText(error) || "ESP generation failed" });
      }
    },

    freezeCurrentESP: () => setLifecycle(freezeESP(get().currentESP)),
    unfreezeCurrentESP: () => setLifecycle(unfreezeESP(get().currentESP)),
    retireCurrentESP: () => setLifecycle(retireESP(get().currentESP)),

    async detectDrift(sceneId) {
      const s = get();
      if (s.driftDetecting) return;
      if (!s.currentESP) {
        set({ driftError: "No ESP generated — generate one first" });
        return;
      }
      if (noKey()) return;
      set({ driftDetecting: true, driftError: null });
      const flushing = flushPendingEdits();
      if (flushing) await flushing;
      const scene = useEditorStore.getState().scenes.find((x) => x.id === sceneId);
      const text = scene ? htmlToPlainTextPreserveParas(scene.content ?? "") : "";
      if (text.trim() === "") {
        set({ driftDetecting: false });
        return;
      }
      try {
        let reply: unknown;
        if (isPlatformMode()) {
          const result = await sendPlatformRequest("style_drift_detect", { sceneId, sceneText: text, espVersion: s.espVersion, sensitivity: s.driftSensitivity });
          if (!result.ok) {
            set({ driftDetecting: false, driftError: errorText(result.error) || "Drift detection failed" });
            return;
          }
          // The service's report is stored as it comes (the drawer shows a plain-text one unchanged).
          const report = (result.data ?? null) as DriftReport | string | null;
          const level = typeof report === "object" && report !== null && typeof report.driftLevel === "string" ? report.driftLevel : null;
          set({ driftReport: report, driftLevel: level, driftDetecting: false });
          return;
        } else {
          const result = await sendRequest(getDriftDetectSystemPrompt(), buildDriftDetectUserPrompt(text, s.currentESP), { maxTokens: 4096, responseFormat: { type: "json_object" } });
          if (!result.ok) {
            set({ driftDetecting: false, driftError: errorText(result.error) || "Drift detection failed" });
            return;
          }
          reply = result.data;
        }
        const read = validateDriftDetectResponse(reply);
        if (!read.ok) {
          set({ driftDetecting: false, driftError: read.error });
          return;
        }
        set({ driftReport: read.data, driftLevel: read.data.driftLevel ?? null, driftDetecting: false });
      } catch (error) {
        set({ driftDetecting: false, driftError: errorText(error) || "Drift detection failed" });
      }
    },

    addPreset(preset) {
      if (!validatePreset(preset).valid) return;
      const activePresets = [...get().activePresets, preset];
      set({ activePresets, presetConflicts: conflictsOf(activePresets) });
    },
    removePreset(id) {
      const activePresets = get().activePresets.filter((p) => p.id !== id);
      set({ activePresets, presetConflicts: activePresets.length > 1 ? conflictsOf(activePresets) : null });
    },
    reorderPresets(presets) {
      set({ activePresets: [...presets], presetConflicts: presets.length > 1 ? conflictsOf(presets) : null });
    },
    setStackingMode: (stackingMode) => set({ stackingMode }),
    setRewriteMode: (rewriteMode) => set({ rewriteMode }),
    setDriftSensitivity: (driftSensitivity) => set({ driftSensitivity }),
    resetStyleProfile: () => set({ ...INITIAL }),
  };
});
