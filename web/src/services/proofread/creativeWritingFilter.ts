// Drops grammar findings that are usually a writer's choice in fiction.
import type { ProofreadIssue } from "./taxonomy";

const LOOK_BACK = 500;

/** Whether the issue starts inside a typographic quotation (more opening than closing marks before it). */
function inDialogue(issue: ProofreadIssue, text: string): boolean {
  if (issue.rangeStart === null || issue.rangeEnd === null) return false;
  const before = text.slice(Math.max(0, issue.rangeStart - LOOK_BACK), issue.rangeStart);
  let opening = 0;
  let closing = 0;
  for (const ch of before) {
    if (ch === "\u201c" || ch === '"') opening++;
    if (ch === "\u201d" || ch === '"') closing++;
  }
  return opening > closing;
}

const RULES: { name: string; category: string; suppress: (issue: ProofreadIssue, text: string) => boolean }[] = [
  { name: "passive-in-dialogue", category: "passive-voice", suppress: inDialogue },
  { name: "readability-in-dialogue", category: "readability", suppress: inDialogue },
  // Short copular constructions ("was born"); a span of the participle alone is never one.
  { name: "short-passive", category: "passive-voice", suppress: (issue) => issue.span.trim().split(/\s+/).length === 2 },
];

export function filterCreativeWritingFalsePositives(issues: ProofreadIssue[], fullText: string, _sceneMetadata?: unknown, _espProfile?: unknown): ProofreadIssue[] {
  if (issues.length === 0) return [];
  if (!fullText) return issues;
  return issues.filter((issue) => !RULES.some((rule) => rule.category === issue.category && rule.suppress(issue, fullText)));
}
