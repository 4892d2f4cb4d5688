// Screening the consistency check answer: findings whose two claims agree, or whose description
// contradicts itself, are dropped before they reach the registry.
import { isObject } from "./extractReply";

export const CONSISTENCY_PARSE_ERROR = "Failed to parse consistency response as JSON";

const LEGACY_PATTERNS = [
  /\binconsisten\w*\b[\s\S]{0,140}\b(confirm|same|match|agree|identical|exact)/i,
  /\b(differ|contradict)\w*\b[\s\S]{0,140}\b(same|agree|match|confirm|identical)/i,
];

/** A claim value compared without case, quotes, punctuation or extra spaces. */
export function normalizeClaimValue(value: unknown): string {
  if (value === null || value === undefined) return "";
  const text = typeof value === "string" ? value : typeof value === "number" ? String(value) : JSON.stringify(value);
  return text
    .trim()
    .toLowerCase()
    .replace(/["']/g, "")
    .replace(/[.,;:!?()]/g, "")
    .replace(/\s+/g, " ")
    .trim();
}

function dropReason(finding: unknown): string | null {
  if (!isObject(finding)) return "not an object";
  if (isObject(finding.claimA) && isObject(finding.claimB)) {
    const a = normalizeClaimValue(finding.claimA.value);
    const b = normalizeClaimValue(finding.claimB.value);
    if (a === "" || b === "") return "empty claim value";
    return a === b ? "claims agree" : null;
  }
  if (typeof finding.description !== "string" || finding.description === "") return "no description";
  return LEGACY_PATTERNS.some((re) => re.test(finding.description as string)) ? "legacy self-contradiction pattern" : null;
}

export function validateConsistencyCheckResponse(rawText: unknown): { ok: true; data: { issues: Record<string, unknown>[]; filtered: number } } | { ok: false; error: string } {
  const text = typeof rawText === "string" ? rawText : "";
  const fenced = /```(?:json)?\s*([\s\S]*?)```/.exec(text);
  const body = (fenced ? fenced[1]! : text).trim();
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return { ok: false, error: CONSISTENCY_PARSE_ERROR };
  }
  const findings = Array.isArray(parsed) ? parsed : isObject(parsed) ? (parsed.issues ?? []) : null;
  if (!Array.isArray(findings)) return { ok: false, error: CONSISTENCY_PARSE_ERROR };
  return { ok: true, data: screenFindings(findings) };
}

/** The findings that contradict something; the others are logged and counted. */
export function screenFindings(findings: readonly unknown[]): { issues: Record<string, unknown>[]; filtered: number } {
  const issues: Record<string, unknown>[] = [];
  let filtered = 0;
  for (const finding of findings) {
    const reason = dropReason(finding);
    if (reason === null) {
      issues.push(finding as Record<string, unknown>);
      continue;
    }
    filtered += 1;
    console.warn(`[ConsistencyResponseValidator] Dropped issue (${reason}):`, isObject(finding) ? finding.description : finding);
  }
  return { issues, filtered };
}
