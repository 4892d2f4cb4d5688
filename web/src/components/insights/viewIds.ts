// The main views this folder draws (storyline and relationship map belong to the story bible).
export const INSIGHTS_VIEW_IDS: ReadonlySet<string> = new Set([
  "key-findings",
  "dashboard",
  "tension-plot",
  "structure-overview",
  "consistency-check",
  "character-tracking",
  "continuity",
  "pacing-heatmap",
  "themes-motifs",
  "voice-dashboard",
  "emotional-cadence",
]);
