// Validation of the insights summary reply: texts trimmed and cut, at most three cards per domain.
import type { GuidanceCard } from "../../analysis/records";
import { CARD_SEVERITIES, DOMAIN_KEYS } from "../schemas/analysisSchemas";
import { type Validated, extractReply, hostedAsIs, isObject, q } from "./extractReply";

export type DomainTexts = Record<string, { description: string | null; guidance: string | null }>;

const cut = (text: string, n: number) => (text.length > n ? text.slice(0, n) : text);
const trimmedOrNull = (v: unknown, n: number) => (typeof v === "string" && v.trim() !== "" ? cut(v.trim(), n) : null);

export function checkInsightsValue(value: unknown): Validated<{ domains: DomainTexts; guidance: Record<string, GuidanceCard[]> }> {
  if (!isObject(value)) return { ok: false, error: "Response is not an object." };
  if (!isObject(value.domains)) return { ok: false, error: `Response missing ${q("domains")} object.` };
  const domains: DomainTexts = {};
  for (const key of DOMAIN_KEYS) {
    const d = value.domains[key];
    if (isObject(d)) domains[key] = { description: trimmedOrNull(d.description, 500), guidance: trimmedOrNull(d.guidance, 300) };
    else if (typeof d === "string" && d.trim() !== "") domains[key] = { description: cut(d.trim(), 500), guidance: null };
    else domains[key] = { description: null, guidance: null };
  }
  const guidance: Record<string, GuidanceCard[]> = {};
  if (isObject(value.guidance)) {
    for (const key of DOMAIN_KEYS) {
      const list = value.guidance[key];
      if (!Array.isArray(list)) continue;
      const cards: GuidanceCard[] = [];
      for (const c of list) {
        if (cards.length === 3) break;
        if (!isObject(c) || typeof c.title !== "string" || c.title.trim() === "" || typeof c.description !== "string" || c.description.trim() === "") continue;
        const severity = (CARD_SEVERITIES as readonly string[]).includes(c.severity as string) ? (c.severity as GuidanceCard["severity"]) : "low";
        const card: GuidanceCard = { title: cut(c.title, 80), description: cut(c.description, 300), severity };
        if (typeof c.chapterIndex === "number" && Number.isInteger(c.chapterIndex) && c.chapterIndex > 0) card.chapterIndex = c.chapterIndex;
        cards.push(card);
      }
      if (cards.length) guidance[key] = cards;
    }
  }
  return { ok: true, data: { domains, guidance } };
}

/** The service's domains and guidance as they come; a missing `domains` object is refused. */
export const checkHostedInsights = (value: unknown): Validated<{ domains: DomainTexts; guidance: Record<string, GuidanceCard[]> }> =>
  hostedAsIs(value, (v) => (isObject(v.domains) ? null : `Response missing ${q("domains")} object.`), "Response is not an object.");

export function validateInsightsSummaryResponse(rawText: unknown): Validated<{ domains: DomainTexts; guidance: Record<string, GuidanceCard[]> }> {
  const extracted = extractReply(rawText, "InsightsSummaryValidator", "insights_summary");
  return extracted.ok ? checkInsightsValue(extracted.value) : extracted;
}
