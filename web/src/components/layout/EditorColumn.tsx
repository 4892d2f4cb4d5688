import { FilePlus2, FolderOpen, Archive, Upload } from "lucide-react";
import { useEditorStore } from "../../stores/editorStore";
import { useOnboardingStore } from "../../stores/onboardingStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { OnboardingWelcome } from "../onboarding/OnboardingWelcome";
import { BrandIcon2 } from "../BrandIcon2";
import { Button } from "../ui/Button";
import { RecentProjects } from "../project/RecentProjects";
import { NotAvailable } from "./NotAvailable";

export interface EditorColumnProps {
  focusMode: boolean;
  onNewProject: () => void;
  onImport: () => void;
  onLoadSample: () => Promise<boolean>;
}

function WelcomeScreen({ onNewProject, onImport }: Pick<EditorColumnProps, "onNewProject" | "onImport">) {
  const persistence = usePersistenceStore.getState;
  return (
    <div className="welcome">
      <BrandIcon2 size={96} className="accent" />
      <h1>Proselane</h1>
      <div className="welcome-actions">
        <Button variant="primary" intent="lookatme" onClick={onNewProject}><FilePlus2 size={14} /> Create Project</Button>
        <Button variant="secondary" onClick={() => void persistence().openProject()}><FolderOpen size={14} /> Open Project</Button>
        <Button variant="secondary" onClick={onImport}><Upload size={14} /> Import Manuscript</Button>
        <Button variant="secondary" onClick={() => void persistence().openProjectFromArchive()}><Archive size={14} /> Restore from Archive</Button>
      </div>
      <RecentProjects />
    </div>
  );
}

/** The editor column; the editor itself comes with the manuscript editor, so a project shows its slot. */
export function EditorColumn({ onNewProject, onImport, onLoadSample }: EditorColumnProps) {
  const { activeChapterId, activeSectionId } = useEditorStore();
  const onboarding = useOnboardingStore();
  if (activeChapterId || activeSectionId) return <NotAvailable name="The manuscript editor" />;
  const showOnboarding =
    onboarding.isInitialized && onboarding.isFirstRun && !onboarding.onboardingDismissed && !onboarding.checkpoints.manuscriptImported;
  return (
    <div className="editor-column">
      {showOnboarding ? (
        <OnboardingWelcome onNewProject={onNewProject} onImport={onImport} onLoadSample={onLoadSample} />
      ) : (
        <WelcomeScreen onNewProject={onNewProject} onImport={onImport} />
      )}
    </div>
  );
}
