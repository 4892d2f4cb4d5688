import { create } from "zustand";
import { EVENTS, trackEvent } from "../analytics/events";
import { readSetting, writeSetting } from "../services/settingsStore";

export type Checkpoint = "manuscriptImported" | "analysisRun";

export interface OnboardingData {
  isInitialized: boolean;
  isFirstRun: boolean;
  onboardingDismissed: boolean;
  onboardingStartedAt: string | null;
  currentStep: number;
  checkpoints: Record<Checkpoint, boolean>;
  isActivated: boolean;
  activatedAt: string | null;
  celebrationDismissed: boolean;
}

interface OnboardingState extends OnboardingData {
  /** The Getting Started card was closed during this run of the page (not stored). */
  checklistClosed: boolean;
  initialize(): Promise<void>;
  startOnboarding(): void;
  advanceStep(): void;
  setStep(step: number): void;
  dismissOnboarding(): void;
  dismissCelebration(): void;
  /** Closes the Getting Started card: for this run before activation, for good during the celebration. */
  closeChecklist(): void;
  completeCheckpoint(checkpoint: Checkpoint): void;
}

export const INITIAL_ONBOARDING: OnboardingData = {
  isInitialized: false,
  isFirstRun: true,
  onboardingDismissed: false,
  onboardingStartedAt: null,
  currentStep: 0,
  checkpoints: { manuscriptImported: false, analysisRun: false },
  isActivated: false,
  activatedAt: null,
  celebrationDismissed: false,
};

const STORED_FIELDS = Object.keys(INITIAL_ONBOARDING) as (keyof OnboardingData)[];

export const useOnboardingStore = create<OnboardingState>()((set, get) => {
  // Fields the author changed while the stored state was being read: theirs win over the file.
  let changedDuringRead: Set<string> | null = null;
  const persist = () => {
    const state = get();
    const data = Object.fromEntries(STORED_FIELDS.map((field) => [field, state[field]]));
    writeSetting("onboarding", data).catch((error) => console.warn("Failed to persist onboarding state:", error));
  };
  const change = (patch: Partial<OnboardingData>) => {
    for (const field of Object.keys(patch)) changedDuringRead?.add(field);
    set(patch);
    persist();
  };
  return {
    ...INITIAL_ONBOARDING,
    checklistClosed: false,
    async initialize() {
      const changed = new Set<string>();
      changedDuringRead = changed;
      try {
        const stored = await readSetting<Record<string, unknown>>("onboarding");
        if (stored && typeof stored === "object") {
          const patch: Partial<OnboardingData> = {};
          for (const field of STORED_FIELDS) {
            if (field !== "isInitialized" && field in stored && !changed.has(field)) (patch as Record<string, unknown>)[field] = stored[field];
          }
          if (stored.isActivated === true && !("celebrationDismissed" in stored)) patch.celebrationDismissed = true;
          if (!changed.has("checkpoints")) patch.checkpoints = { ...INITIAL_ONBOARDING.checkpoints, ...(patch.checkpoints ?? {}) };
          set(patch);
        }
      } catch (error) {
        console.warn("Failed to load onboarding state:", error);
      } finally {
        if (changedDuringRead === changed) changedDuringRead = null;
      }
      set({ isInitialized: true });
    },
    startOnboarding() {
      trackEvent(EVENTS.ONBOARDING_STARTED, { step: "welcome" });
      change({ currentStep: 1, onboardingStartedAt: new Date().toISOString() });
    },
    advanceStep() {
      const step = get().currentStep + 1;
      change({ currentStep: step });
      trackEvent(EVENTS.ONBOARDING_STARTED, { step: `step_${step}` });
    },
    setStep: (step) => change({ currentStep: step }),
    dismissOnboarding: () => change({ onboardingDismissed: true, isFirstRun: false }),
    dismissCelebration: () => change({ celebrationDismissed: true, onboardingDismissed: true, isFirstRun: false }),
    closeChecklist() {
      const { isActivated, celebrationDismissed } = get();
      set({ checklistClosed: true });
      if (isActivated && !celebrationDismissed) get().dismissCelebration();
      else get().dismissOnboarding();
    },
    completeCheckpoint(checkpoint) {
      const state = get();
      if (state.checkpoints[checkpoint]) return;
      const checkpoints = { ...state.checkpoints, [checkpoint]: true };
      const patch: Partial<OnboardingData> = { checkpoints, isFirstRun: false };
      if (checkpoints.manuscriptImported && !state.isActivated) {
        const now = Date.now();
        Object.assign(patch, { isActivated: true, activatedAt: new Date(now).toISOString(), onboardingDismissed: true });
        const started = state.onboardingStartedAt ? Date.parse(state.onboardingStartedAt) : NaN;
        trackEvent(EVENTS.ACTIVATION_COMPLETE, { time_to_activation: Number.isFinite(started) ? now - started : null });
      }
      change(patch);
    },
  };
});
