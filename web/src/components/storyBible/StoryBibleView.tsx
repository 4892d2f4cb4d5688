// The story-bible and planning view of a view id, loaded on first use.
import { CharactersView } from "../characters/CharactersView";
import { LocationsView } from "../locations/LocationsView";
import { PlotGridView } from "../plotGrid/PlotGridView";
import { RelationshipMapView } from "../relationshipMap/RelationshipMapView";
import { StorylineView } from "../storyline/StorylineView";
import { StructureDashboard } from "./StructureDashboard";

const VIEWS: Record<string, () => React.ReactNode> = {
  "structure-dashboard": () => <StructureDashboard />,
  characters: () => <CharactersView />,
  locations: () => <LocationsView />,
  "plot-grid": () => <PlotGridView />,
  storyline: () => <StorylineView />,
  "relationship-map": () => <RelationshipMapView />,
};

export default function StoryBibleView({ view }: { view: string }) {
  return VIEWS[view]?.() ?? null;
}
