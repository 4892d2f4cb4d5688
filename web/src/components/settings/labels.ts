// The proofreading categories the settings offer, by group.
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
