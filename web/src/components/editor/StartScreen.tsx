// What the editor shows with nothing open: the onboarding welcome on a first run, else the
// welcome with the four ways in and the recent projects.
import { Archive, FilePlus2, FolderOpen, Upload } from "lucide-react";
import { useEffect } from "react";
import { useOnboardingStore } from "../../stores/onboardingStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { BrandIcon2 } from "../BrandIcon2";
import { OnboardingWelcome } from "../onboarding/OnboardingWelcome";
import { RecentProjects } from "../project/RecentProjects";
import { isMacPlatform, shortcutLabel } from "../../utils/shortcuts";
import { warmUpEditor } from "./editorWarmup";

export interface StartScreenProps {
  onNewProject: () => void;
  onImport: () => void;
  onLoadSample: () => Promise<boolean>;
}

export const keyHint = (key: string, mac = isMacPlatform()) => shortcutLabel(`Mod+${key}`, mac);

function WelcomeScreen({ onNewProject, onImport }: Pick<StartScreenProps, "onNewProject" | "onImport">) {
  const persistence = usePersistenceStore.getState;
  const actions = [
    { label: "Create Project", key: "N", icon: FilePlus2, run: onNewProject },
    { label: "Open Project", key: "O", icon: FolderOpen, run: () => void persistence().openProject() },
    { label: "Import Manuscript", key: "Shift+I", icon: Upload, run: onImport },
    { label: "Restore from Archive", key: "Shift+O", icon: Archive, run: () => void persistence().openProjectFromArchive() },
  ];
  return (
    <div className="welcome start-screen">
      <BrandIcon2 size={96} className="accent" />
      <h1>Welcome to Proselane</h1>
      <p>Open an existing project, create a new project, or import a manuscript to start shaping your story.</p>
      <div className="welcome-actions start-screen-actions">
        {actions.map(({ label, key, icon: Icon, run }) => (
          <button key={label} type="button" className="link-button start-screen-action" onClick={run}>
            <Icon size={14} /> <span>{label}</span> <kbd>{keyHint(key)}</kbd>
          </button>
        ))}
      </div>
      <RecentProjects />
    </div>
  );
}

export function StartScreen({ onNewProject, onImport, onLoadSample }: StartScreenProps) {
  const onboarding = useOnboardingStore();
  // Opening a project stops it, as the start screen goes.
  useEffect(() => warmUpEditor(), []);
  const showOnboarding =
    onboarding.isInitialized && onboarding.isFirstRun && !onboarding.onboardingDismissed && !onboarding.checkpoints.manuscriptImported;
  return showOnboarding ? (
    <OnboardingWelcome onNewProject={onNewProject} onImport={onImport} onLoadSample={onLoadSample} />
  ) : (
    <WelcomeScreen onNewProject={onNewProject} onImport={onImport} />
  );
}
