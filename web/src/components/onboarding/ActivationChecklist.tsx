import { BookOpen, Check, PartyPopper, X } from "lucide-react";
import { useOnboardingStore } from "../../stores/onboardingStore";
import { Button } from "../ui/Button";

const ITEMS = [{ key: "manuscriptImported" as const, label: "Import or create a project", icon: BookOpen }];

/** The Getting Started card, fixed in the window's bottom-right corner over the page. */
export function ActivationChecklist() {
  const state = useOnboardingStore();
  const celebrating = state.isActivated && !state.celebrationDismissed;
  if (!state.isInitialized) return null;
  if ((state.isFirstRun && !state.onboardingDismissed) || state.checklistClosed || state.celebrationDismissed) return null;
  if (state.isActivated && !celebrating) return null;

  const done = ITEMS.filter((item) => state.checkpoints[item.key]).length;
  const firstOpen = ITEMS.findIndex((item) => !state.checkpoints[item.key]);
  return (
    <div className="checklist" role="complementary" aria-label="Getting Started">
      <div className="checklist-header">
        <span>Getting Started</span>
        <Button variant="icon" size="xs" title="Dismiss" onClick={state.closeChecklist}>
          <X size={12} />
        </Button>
      </div>
      {celebrating ? (
        <div className="checklist-celebration">
          <PartyPopper size={24} className="accent" />
          <strong>You’re all set!</strong>
          <p>You’ve completed the getting started steps. Explore Proselane’s full capabilities from the sidebar and the editor ribbon.</p>
        </div>
      ) : (
        <>
          <ul className="checklist-items">
            {ITEMS.map((item, index) => {
              const complete = state.checkpoints[item.key];
              const Icon = complete ? Check : item.icon;
              return (
                <li key={item.key} className={index === firstOpen ? "checklist-item checklist-next" : "checklist-item"}>
                  <span className="checklist-marker">
                    <Icon size={12} />
                  </span>
                  <span style={complete ? { textDecoration: "line-through" } : undefined}>{item.label}</span>
                </li>
              );
            })}
          </ul>
          <div className="checklist-progress-text">
            {done} of {ITEMS.length} complete
          </div>
          <div className="checklist-progress">
            <div style={{ width: `${(done / ITEMS.length) * 100}%` }} />
          </div>
        </>
      )}
    </div>
  );
}
