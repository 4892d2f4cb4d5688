// The main views of the page and the rail sections of the left navigation they belong to.
export const VIEW_IDS = [
  "write",
  "structure-dashboard",
  "outline",
  "plot-grid",
  "characters",
  "locations",
  "cards",
  "style",
  "dashboard",
  "key-findings",
  "storyline",
  "voice-dashboard",
  "tension-plot",
  "structure-overview",
  "continuity",
  "consistency-check",
  "character-tracking",
  "themes-motifs",
  "pacing-heatmap",
  "emotional-cadence",
  "relationship-map",
  "marketing-blurbs",
  "marketing-cover",
  "notebook",
] as const;

export type ViewId = (typeof VIEW_IDS)[number];

export const RAIL_ITEM_IDS = ["write", "organize", "insights", "notebook", "style", "marketing"] as const;
export type RailItemId = (typeof RAIL_ITEM_IDS)[number];

export const VIEW_GROUPS: Record<RailItemId, readonly ViewId[]> = {
  write: ["write"],
  organize: ["structure-dashboard", "outline", "plot-grid", "characters", "locations", "cards"],
  insights: [
    "dashboard",
    "key-findings",
    "storyline",
    "voice-dashboard",
    "tension-plot",
    "structure-overview",
    "continuity",
    "consistency-check",
    "character-tracking",
    "themes-motifs",
    "pacing-heatmap",
    "emotional-cadence",
    "relationship-map",
  ],
  notebook: ["notebook"],
  style: ["style"],
  marketing: ["marketing-blurbs", "marketing-cover"],
};

export const RAIL_DEFAULT_VIEW: Record<RailItemId, ViewId> = {
  write: "write",
  organize: "structure-dashboard",
  insights: "key-findings",
  notebook: "notebook",
  style: "style",
  marketing: "marketing-blurbs",
};

export const RAILS_WITH_DRAWER: ReadonlySet<string> = new Set(["write", "organize", "insights", "marketing"]);

export function railItemOfView(view: string): RailItemId | undefined {
  return RAIL_ITEM_IDS.find((item) => (VIEW_GROUPS[item] as readonly string[]).includes(view));
}

export const isRailItemId = (value: unknown): value is RailItemId =>
  typeof value === "string" && (RAIL_ITEM_IDS as readonly string[]).includes(value);
