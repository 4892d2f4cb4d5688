import { type ReactNode, Suspense, lazy } from "react";
import { StyleEditorView } from "../design/StyleEditorView";
import { INSIGHTS_VIEW_IDS } from "../insights/viewIds";
import { STORY_BIBLE_VIEW_IDS } from "../storyBible/viewIds";
import { NotAvailable } from "./NotAvailable";

const InsightsView = lazy(() => import("../insights/InsightsView"));
const MarketingView = lazy(() => import("../marketing/MarketingViews"));
const CardsView = lazy(() => import("../organize/CardsView"));
const OutlineView = lazy(() => import("../organize/OutlineView"));
const NotebookView = lazy(() => import("../notebook/NotebookView"));
const PLANNING_VIEWS: Record<string, typeof CardsView> = { cards: CardsView, outline: OutlineView, notebook: NotebookView };
const StoryBibleView = lazy(() => import("../storyBible/StoryBibleView"));

// Main views of later subsystems; each slot is filled by its own issue.
export const VIEW_SLOTS: Record<string, string> = {
  "structure-dashboard": "Structure Dashboard",
  outline: "Outline",
  "plot-grid": "Plot Grid",
  characters: "Characters",
  locations: "Locations",
  cards: "Corkboard",
  style: "Style Editor",
  dashboard: "Dashboard",
  "key-findings": "Key Findings",
  storyline: "Storyline",
  "voice-dashboard": "Voice Dashboard",
  "tension-plot": "Tension Plot",
  "structure-overview": "Structure Overview",
  continuity: "Continuity",
  "consistency-check": "Consistency Check",
  "character-tracking": "Character Tracking",
  "themes-motifs": "Themes & Motifs",
  "pacing-heatmap": "Pacing Heatmap",
  "emotional-cadence": "Emotional Cadence",
  "relationship-map": "Relationship Map",
  notebook: "Notebook",
};

/** The main area for a view id other than "write"; an unknown id shows nothing. */
export function MainView({ view }: { view: string }): ReactNode {
  if (view === "style") return <StyleEditorView />;
  if (INSIGHTS_VIEW_IDS.has(view))
    return (
      <Suspense fallback={null}>
        <InsightsView view={view} />
      </Suspense>
    );
  if (STORY_BIBLE_VIEW_IDS.has(view))
    return (
      <Suspense fallback={null}>
        <StoryBibleView view={view} />
      </Suspense>
    );
  const Planning = PLANNING_VIEWS[view];
  if (Planning)
    return (
      <Suspense fallback={null}>
        <Planning />
      </Suspense>
    );
  if (view === "marketing-blurbs" || view === "marketing-cover")
    return (
      <Suspense fallback={null}>
        <MarketingView view={view} />
      </Suspense>
    );
  const name = VIEW_SLOTS[view];
  return name ? <NotAvailable name={name} /> : null;
}
