import { useToastStore } from "./toastStore";

/** Tells the user that a feature of a later build was asked for; the caller then gives up. */
export function reportNotAvailable(feature: string): void {
  useToastStore.getState().addToast(`${feature} is not available yet.`, "info");
}
