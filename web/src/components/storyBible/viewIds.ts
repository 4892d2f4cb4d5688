// The main views of the story bible and planning: one lazily loaded chunk.
export const STORY_BIBLE_VIEW_IDS: ReadonlySet<string> = new Set([
  "structure-dashboard",
  "characters",
  "locations",
  "plot-grid",
  "storyline",
  "relationship-map",
]);
