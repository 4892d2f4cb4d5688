import { ArrowRight, Loader2 } from "lucide-react";
import { useState } from "react";
import { useOnboardingStore } from "../../stores/onboardingStore";
import { BrandIcon2 } from "../BrandIcon2";
import { Button } from "../ui/Button";
import { STEPS } from "./steps";

export interface OnboardingWelcomeProps {
  onNewProject: () => void;
  onImport: () => void;
  onLoadSample: () => Promise<boolean>;
}

export function OnboardingWelcome({ onNewProject, onImport, onLoadSample }: OnboardingWelcomeProps) {
  const { currentStep, startOnboarding, advanceStep, setStep, dismissOnboarding } = useOnboardingStore();
  const [loadingSample, setLoadingSample] = useState(false);
  const skip = (
    <Button variant="link" size="sm" onClick={dismissOnboarding}>
      Skip introduction
    </Button>
  );

  if (currentStep <= 0) {
    return (
      <div className="onboarding" data-step="0">
        <BrandIcon2 size={96} className="accent" />
        <h1>Welcome to Proselane</h1>
        <p>
          Like having a seasoned editor read every draft—surfacing what’s working, what needs attention, and why, so you
          can shape your story with confidence.
        </p>
        <Button variant="primary" intent="lookatme" size="lg" onClick={startOnboarding}>
          Get Started <ArrowRight size={16} />
        </Button>
        {skip}
      </div>
    );
  }

  if (currentStep <= STEPS.length) {
    const page = STEPS[currentStep - 1]!;
    const last = currentStep === STEPS.length;
    return (
      <div className="onboarding" data-step={currentStep}>
        <div className="onboarding-bars">
          {STEPS.map((step, index) => (
            <button
              key={step.id}
              type="button"
              title={step.title}
              aria-label={step.title}
              className={index < currentStep ? "onboarding-bar onboarding-bar-done" : "onboarding-bar"}
              onClick={() => setStep(index + 1)}
            />
          ))}
        </div>
        <div className="onboarding-page">
          <h2>{page.title}</h2>
          <p>{page.description}</p>
          <ol>
            {page.details.map((detail) => (
              <li key={detail}>{detail}</li>
            ))}
          </ol>
        </div>
        <div className="onboarding-actions">
          {currentStep > 1 && (
            <Button variant="secondary" onClick={() => setStep(currentStep - 1)}>
              Previous
            </Button>
          )}
          <Button variant="primary" intent="lookatme" onClick={advanceStep}>
            {last ? "Let’s Begin" : "Continue"}
          </Button>
        </div>
        {skip}
      </div>
    );
  }

  const loadSample = async () => {
    setLoadingSample(true);
    try {
      await onLoadSample();
    } finally {
      setLoadingSample(false);
    }
  };
  return (
    <div className="onboarding" data-step={currentStep}>
      <h2>Ready to begin</h2>
      <p>Import a manuscript or start from scratch with a new project.</p>
      <div className="onboarding-choices">
        <Button variant="primary" intent="lookatme" size="lg" disabled={loadingSample} onClick={onImport}>
          Import Your Manuscript
        </Button>
        <Button variant="secondary" size="lg" disabled={loadingSample} onClick={() => void loadSample()}>
          {loadingSample ? (
            <>
              <Loader2 size={14} className="spin" /> Creating project…
            </>
          ) : (
            "Import Sample Project"
          )}
        </Button>
        <Button
          variant="secondary"
          size="lg"
          disabled={loadingSample}
          onClick={() => {
            dismissOnboarding();
            onNewProject();
          }}
        >
          Create Empty Project
        </Button>
      </div>
      <Button variant="link" size="sm" onClick={dismissOnboarding}>
        Skip to main screen
      </Button>
    </div>
  );
}
