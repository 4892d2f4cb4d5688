// The prompts of the continuity verification: facts only, never prose.
import { VALID_CATEGORIES } from "../schemas/analysisSchemas";
import { quoted } from "./sceneAnalysis";

interface FactLike {
  detail?: unknown;
  category?: unknown;
  evidence?: unknown;
}
export interface ContinuityChapter {
  id: string;
  title?: string | null;
  lastAnalyzedAt?: string | null;
  continuityFacts?: readonly unknown[] | null;
}
export interface ContinuityScene {
  chapterId?: string | null;
  continuityFacts?: readonly unknown[] | null;
}

export const getContinuityVerificationSystemPrompt = (): string =>
  [
    "You are a precise continuity-verification assistant for a novel-writing application.",
    "Your sole task is to compare factual details extracted from different chapters of a manuscript and identify genuine contradictions or inconsistencies.",
    "You must NOT generate, rewrite, edit, or critique the manuscript.",
    "You must NOT offer suggestions or commentary.",
    "You must respond with valid JSON only — no markdown fences, no explanation.",
    "",
    "Output exactly one JSON object matching the required schema.",
    "Never fabricate contradictions that are not supported by the provided facts.",
    "If no contradictions exist, return an empty conflicts array.",
  ].join("\n");

const facts = (list: readonly unknown[] | null | undefined): FactLike[] =>
  (list ?? []).filter((f): f is FactLike => typeof f === "object" && f !== null);

export function buildContinuityVerificationUserPrompt(chapters: readonly ContinuityChapter[], scenes: readonly ContinuityScene[]): string {
  const sections: string[] = [];
  chapters.forEach((chapter, i) => {
    if (!chapter.lastAnalyzedAt) return;
    const seen = new Set<string>();
    const lines: string[] = [];
    const all = [...facts(chapter.continuityFacts), ...scenes.filter((s) => s.chapterId === chapter.id).flatMap((s) => facts(s.continuityFacts))];
    for (const fact of all) {
      const detail = typeof fact.detail === "string" ? fact.detail : "";
      const key = detail.toLowerCase().trim();
      if (key === "" || seen.has(key)) continue;
      seen.add(key);
      const category = typeof fact.category === "string" && fact.category ? fact.category : "plot";
      const evidence = typeof fact.evidence === "string" && fact.evidence ? ` (evidence: ${quoted(fact.evidence)})` : "";
      lines.push(`  - [${category}] ${detail}${evidence}`);
    }
    if (lines.length) sections.push([`Chapter ${i + 1}: ${quoted(chapter.title || "Untitled")}`, ...lines].join("\n"));
  });
  if (sections.length === 0) return "No continuity facts available for verification.";
  return [
    "--- CONTINUITY FACTS BY CHAPTER ---",
    "",
    sections.join("\n\n"),
    "",
    "--- END FACTS ---",
    "",
    "Compare the facts above across chapters and identify genuine contradictions or inconsistencies. Return a JSON object with this exact shape:",
    "",
    '{ "conflicts": [{ "description": "string", "category": "string", "chapterIndices": [number], "evidence": ["string"], "confidence": "string" }] }',
    "",
    "Field definitions:",
    "",
    "- conflicts: Array of verified cross-chapter contradictions. Empty array if none found.",
    "",
    "Each conflict object:",
    "- description: 1-2 sentences describing the contradiction. Be specific about what conflicts.",
    `- category: One of ${VALID_CATEGORIES.map(quoted).join(", ")}.`,
    "- chapterIndices: Array of 1-based chapter numbers involved in the contradiction.",
    `- evidence: Array of strings, each citing a specific chapter and the relevant fact. Format: ${quoted("Ch N: factual detail")}.`,
    "- confidence: One of:",
    `  - ${quoted("high")}: Direct contradiction in stated facts (e.g., eye color stated differently)`,
    `  - ${quoted("medium")}: Likely inconsistency that requires author judgment (e.g., timeline gap that may be intentional)`,
    `  - ${quoted("low")}: Possible inconsistency that could be an intentional literary choice`,
    "",
    "Rules:",
    "- Only flag conflicts supported by evidence from at least two different chapters.",
    "- Do NOT flag intentional literary devices (unreliable narrators, deliberate ambiguity, character growth) unless they create unintentional-looking contradictions.",
    "- Do NOT flag details that are simply mentioned in one chapter and absent from another — absence is not contradiction.",
    "- Do NOT flag subjective differences (tone, mood, pacing) — only factual contradictions.",
    "- Each conflict must cite specific chapters and quote the conflicting evidence.",
    "- Prefer fewer high-confidence conflicts over many low-confidence ones.",
    "",
    "Respond with the JSON object only.",
  ].join("\n");
}
