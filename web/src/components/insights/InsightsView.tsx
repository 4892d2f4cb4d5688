// The insights view of a view id, loaded on first use.
import { CharacterDashboard } from "./CharacterDashboard";
import { ConsistencyDashboardView } from "./ConsistencyDashboard";
import { ContinuityDashboard } from "./ContinuityDashboard";
import { DashboardView } from "./DashboardView";
import { EmotionalCadenceView } from "./EmotionalCadenceView";
import { KeyFindingsView } from "./KeyFindingsView";
import { PacingDashboard } from "./PacingDashboard";
import { ManuscriptStructureDashboard, ManuscriptTensionDashboard } from "./TensionDashboards";
import { ThemeDashboard } from "./ThemeDashboard";
import { VoiceDashboard } from "./VoiceDashboard";

const VIEWS: Record<string, () => React.ReactNode> = {
  "key-findings": () => <KeyFindingsView />,
  dashboard: () => <DashboardView />,
  "tension-plot": () => <ManuscriptTensionDashboard />,
  "structure-overview": () => <ManuscriptStructureDashboard />,
  "consistency-check": () => <ConsistencyDashboardView />,
  "character-tracking": () => <CharacterDashboard />,
  continuity: () => <ContinuityDashboard />,
  "pacing-heatmap": () => <PacingDashboard />,
  "themes-motifs": () => <ThemeDashboard />,
  "voice-dashboard": () => <VoiceDashboard />,
  "emotional-cadence": () => <EmotionalCadenceView />,
};

export default function InsightsView({ view }: { view: string }) {
  return VIEWS[view]?.() ?? null;
}
