// What an AI feature shows while no request could go out: the sentence saying so and the two
// ways forward, signing in and the AI settings (where an own key goes).
import { KeyRound, LogIn } from "lucide-react";
import { useAuthStore } from "../../stores/authStore";
import { aiAccessMissing } from "../../services/ai/aiAccess";
import { useAuthScreenStore } from "../auth/AuthScreen";
import { Button } from "../ui/Button";
import "./AIAccessNotice.css";

/** The event that opens the application settings at a category (its `detail`). */
export const OPEN_SETTINGS_EVENT = "open-settings";
export const openAISettings = () => window.dispatchEvent(new CustomEvent(OPEN_SETTINGS_EVENT, { detail: "ai" }));

export function AIAccessActions() {
  return (
    <div className="ai-access-actions">
      <Button variant="primary" size="xs" onClick={() => useAuthScreenStore.getState().show()}>
        <LogIn size={12} /> Sign in
      </Button>
      <Button variant="secondary" size="xs" onClick={openAISettings}>
        <KeyRound size={12} /> AI Settings
      </Button>
    </div>
  );
}

/** What `feature` lacks to reach a model, read again when the session changes; null when nothing. */
export function useAIAccessMissing(feature: string): string | null {
  useAuthStore((s) => s.isAuthenticated);
  return aiAccessMissing(feature);
}

/** The notice for `feature`, or nothing while AI requests can go out. */
export function AIAccessNotice({ feature, className }: { feature: string; className?: string }) {
  const missing = useAIAccessMissing(feature);
  if (!missing) return null;
  return (
    <div className={["ai-access-notice", className].filter(Boolean).join(" ")} role="note">
      <p>{missing}</p>
      <AIAccessActions />
    </div>
  );
}
