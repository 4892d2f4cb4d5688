// The confirmation an AI action waits for before it runs (the analysis store's part of it).
import { create } from "zustand";
import { accountMissing } from "../services/ai/router/AIRequestRouter";
import { useEditorStore } from "./editorStore";
import { useToastStore } from "./toastStore";

// Whether a batch of the manuscript analysis runs; the analysis store tells.
let batchRunning: () => boolean = () => false;
export const setBatchRunningProbe = (probe: () => boolean): void => {
  batchRunning = probe;
};

export const ANALYZE_ALL_RUNNING_TOOLTIP = "Manuscript analysis is in progress — wait for it to finish before running another AI action.";

interface CostConfirmState {
  costConfirmOpen: boolean;
  costLabel: string;
  pendingAction: (() => unknown) | null;
  /**
   * Asks before `action` runs; true when it was granted at once (confirmations off). Without an
   * account for the hosted service nothing is asked or run: the author is told to sign in.
   */
  requestCostConfirm(action: () => unknown, label?: string, options?: { needsAccount?: boolean }): boolean | "refused" | "signed-out";
  cancelCostConfirm(): void;
  confirmCostAndProceed(dontAskAgain: boolean): void;
}

const runInBackground = (action: () => unknown) => {
  Promise.resolve()
    .then(action)
    .catch((error) => console.error("AI action failed:", error));
};

export const useCostConfirmStore = create<CostConfirmState>()((set, get) => ({
  costConfirmOpen: false,
  costLabel: "AI Analysis",
  pendingAction: null,
  requestCostConfirm(action, label = "AI Analysis", options = {}) {
    if (batchRunning()) return "refused";
    // An action that may go to a service of its own (narration with a speech key) says so itself.
    const signIn = options.needsAccount === false ? null : accountMissing(label);
    if (signIn) {
      useToastStore.getState().addToast(signIn, "error");
      return "signed-out";
    }
    if (useEditorStore.getState().skipAnalysisCostConfirm) {
      runInBackground(action);
      return true;
    }
    set({ costConfirmOpen: true, costLabel: label, pendingAction: action });
    return false;
  },
  cancelCostConfirm: () => set({ costConfirmOpen: false, pendingAction: null, costLabel: "AI Analysis" }),
  confirmCostAndProceed(dontAskAgain) {
    const action = get().pendingAction;
    set({ costConfirmOpen: false, pendingAction: null, costLabel: "AI Analysis" });
    if (action) runInBackground(action);
    if (dontAskAgain) useEditorStore.getState().setSkipAnalysisCostConfirm(true);
  },
}));
