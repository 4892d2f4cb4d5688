// The JSON Schemas handed to providers with structured output, one per analysis reply. They guide
// the model; the validators decide.

const deepFreeze = <T>(value: T): T => {
  if (value && typeof value === "object") {
    for (const inner of Object.values(value)) deepFreeze(inner);
    Object.freeze(value);
  }
  return value;
};

const str = { type: "string" };
const strOrNull = { type: ["string", "null"] };
const strArray = { type: "array", items: str };
const closed = (properties: Record<string, unknown>, required = Object.keys(properties)) => ({
  type: "object",
  additionalProperties: false,
  properties,
  required,
});

const FACTS = {
  type: "array",
  items: {
    oneOf: [str, { type: "object", properties: { detail: str, category: str, evidence: str }, required: ["detail"] }],
  },
};

export const M2_SCENE_ANALYSIS_SCHEMA = deepFreeze(
  closed({
    synopsis: str,
    characters_present: strArray,
    pov_character: strOrNull,
    scene_purpose: strArray,
    tension_level: { type: "integer", minimum: 1, maximum: 10 },
    narrative_beats: strArray,
    continuity_facts: FACTS,
    inferred_location: strOrNull,
    inferred_date: strOrNull,
    inferred_timeline_position: strOrNull,
  }),
);

export const PACING_VALUES = ["slow", "moderate", "fast", "variable"] as const;
export const PACING_CLASSIFICATIONS = ["staccato", "flowing", "mixed", "varied"] as const;

export const M3_CHAPTER_ANALYSIS_SCHEMA = deepFreeze(
  closed({
    synopsis: strOrNull,
    arc_summary: strOrNull,
    tension_curve: { type: "array", items: { type: "integer", minimum: 1, maximum: 10 } },
    pacing: { type: ["string", "null"], enum: [null, ...PACING_VALUES] },
    continuity_facts: FACTS,
    character_tracking: {
      type: "object",
      additionalProperties: { type: "object", properties: { role: str, arc_contribution: str }, required: ["role", "arc_contribution"] },
    },
    narrative_voice: strOrNull,
    tone: strArray,
    pacing_classification: { type: ["string", "null"], enum: [null, ...PACING_CLASSIFICATIONS] },
    style_consistency: { type: ["boolean", "null"] },
    anomalies: strArray,
    chapter_style_summary: strOrNull,
  }),
);

export const VOICE_ENGINE_SCHEMA = deepFreeze(
  closed({
    narrative_voice: strOrNull,
    tone_classification: strArray,
    style_consistency_flags: strArray,
    stylistic_anomalies: strArray,
    chapter_style_summary: strOrNull,
  }),
);

export const VALID_CATEGORIES = ["character", "location", "timeline", "object", "plot"] as const;
export const CONFIDENCE_VALUES = ["high", "medium", "low"] as const;

export const CONTINUITY_VERIFICATION_SCHEMA = deepFreeze(
  closed({
    conflicts: {
      type: "array",
      items: closed({
        description: { type: "string", minLength: 1 },
        category: { type: "string", enum: [...VALID_CATEGORIES] },
        chapterIndices: { type: "array", minItems: 2, items: { type: "integer", minimum: 1 } },
        evidence: { type: "array", minItems: 1, items: str },
        confidence: { type: "string", enum: [...CONFIDENCE_VALUES] },
      }),
    },
  }),
);

export const DOMAIN_KEYS = [
  "dashboard",
  "structureOverview",
  "storyline",
  "tensionPlot",
  "pacingHeatmap",
  "characterTracking",
  "continuity",
  "themesMotifs",
  "voiceDashboard",
] as const;
export const CARD_SEVERITIES = ["high", "medium", "low", "strength"] as const;

const card = {
  type: "object",
  additionalProperties: false,
  properties: {
    title: { type: "string", minLength: 1 },
    description: { type: "string", minLength: 1 },
    severity: { type: "string", enum: [...CARD_SEVERITIES] },
    chapterIndex: { type: "integer", minimum: 1 },
  },
  required: ["title", "description"],
};
const domainValue = { oneOf: [str, closed({ description: strOrNull, guidance: strOrNull })] };
const byDomain = (value: unknown) => Object.fromEntries(DOMAIN_KEYS.map((k) => [k, value]));

export const INSIGHTS_SUMMARY_SCHEMA = deepFreeze(
  closed(
    {
      domains: { type: "object", additionalProperties: false, properties: byDomain(domainValue) },
      guidance: { type: "object", additionalProperties: false, properties: byDomain({ type: "array", items: card }) },
    },
    ["domains"],
  ),
);

export const PASSIVE_MODE_SCHEMA = deepFreeze(
  closed(
    {
      charactersPresent: strArray,
      characterAliases: { type: "object", additionalProperties: strArray },
      povCharacter: strOrNull,
      scenePurpose: strArray,
      tensionLevel: { type: "number", minimum: 0, maximum: 10 },
      plotThreads: strArray,
      sceneType: str,
      continuityFlags: strArray,
      inferredLocation: strOrNull,
      inferredDate: strOrNull,
      narrativeBeats: strArray,
      dialogueNarrationRatio: { type: "number", minimum: 0, maximum: 1 },
      worldSettingFacts: strArray,
      emotionalTone: str,
      contradictions: strArray,
    },
    ["charactersPresent", "povCharacter", "scenePurpose", "tensionLevel", "sceneType", "narrativeBeats"],
  ),
);
