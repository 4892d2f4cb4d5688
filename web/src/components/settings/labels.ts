import type { StructuralLabels } from "../../services/displayPreferences";

export const GENRE_TEMPLATES = [
  { id: "fiction", name: "Fiction", part: "Part", chapter: "Chapter", scene: "Scene" },
  { id: "screenplay", name: "Screenplay", part: "Act", chapter: "Sequence", scene: "Beat" },
  { id: "comics", name: "Comics", part: "Issue", chapter: "Page", scene: "Panel" },
  { id: "nonfiction", name: "Non-Fiction", part: "Section", chapter: "Chapter", scene: "Subsection" },
  { id: "rpg", name: "RPG Module", part: "Section", chapter: "Room", scene: "Encounter" },
] as const;

export const BUILT_IN_DEFAULTS: StructuralLabels = { part: "Part", chapter: "Chapter", scene: "Scene" };

/** Three trimmed words, or null when all three are blank. */
export function labelsFromFields(fields: StructuralLabels): StructuralLabels | null {
  const trimmed = { part: fields.part.trim(), chapter: fields.chapter.trim(), scene: fields.scene.trim() };
  return trimmed.part || trimmed.chapter || trimmed.scene ? trimmed : null;
}

/** The word for each level: the project's own, else the global one, else the built-in word. */
export function resolveLabels(project: StructuralLabels | null, global: StructuralLabels | null): StructuralLabels {
  const pick = (level: keyof StructuralLabels) => project?.[level] || global?.[level] || BUILT_IN_DEFAULTS[level];
  return { part: pick("part"), chapter: pick("chapter"), scene: pick("scene") };
}

export const PROOFREAD_GROUPS = [
  { group: "Spelling", items: [["spelling", "Spelling", "Misspelled words"]] },
  {
    group: "Grammar",
    items: [
      ["passive-voice", "Passive Voice", "Passive constructions"],
      ["readability", "Readability", "Overly complex sentences"],
      ["repeated-words", "Repeated Words", "Words repeated in close proximity"],
      ["indefinite-article", "Article Usage", 'Incorrect "a" vs "an"'],
      ["sentence-spacing", "Spacing", "Inconsistent sentence spacing"],
      ["quotes", "Quotes", "Quote mark consistency"],
      ["contractions", "Contractions", "Contraction consistency"],
    ],
  },
  {
    group: "Style (AI)",
    items: [
      ["show-dont-tell", "Show Don't Tell", "Telling instead of showing"],
      ["cliche", "Cliché", "Overused phrases"],
      ["purple-prose", "Purple Prose", "Overly ornate language"],
      ["filter-words", "Filter Words", "Unnecessary narrative distance"],
      ["adverb-overuse", "Adverb Overuse", "Excessive adverbs, especially in tags"],
      ["dialogue-tags", "Dialogue Tags", 'Creative tags that should be "said"'],
      ["sentence-variety", "Sentence Variety", "Monotonous sentence structure"],
      ["head-hopping", "Head-Hopping", "POV shifts within a scene"],
      ["punctuation", "Punctuation", "Punctuation errors"],
      ["homophone", "Homophone", "Wrong word from sound-alike pair"],
      ["capitalization", "Capitalization", "Capitalization errors"],
    ],
  },
] as const;
