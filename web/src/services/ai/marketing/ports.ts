// What the marketing services read and write, handed in by their caller: a snapshot of the open
// project and the store actions that keep the results. The services never reach a store.
import type { BlurbAnalysis, Blurbs, CoverBrief, CoverConceptList, MarketingRecords } from "../../marketing/records";

export interface MarketingCharacter {
  name: string;
  role?: string | null;
  profile?: { description?: string | null } | null;
  aiSummary?: string | null;
}

export interface MarketingSnapshot extends MarketingRecords {
  projectTitle: string;
  projectSubtitle: string | null;
  projectAuthor: string | null;
  projectGenre: string | null;
  /** The open project's folder, or null. */
  projectHandle: string | null;
  chapters: readonly { title: string; synopsis?: string | null }[];
  characters: readonly MarketingCharacter[];
  /** Theme names of the manuscript, most prominent first; may be empty. */
  themes?: readonly string[];
  toneDescription?: string | null;
}

export interface MarketingPorts {
  read(): MarketingSnapshot;
  setBlurbs(blurbs: Blurbs): void;
  setBlurbAnalysis(analysis: BlurbAnalysis): void;
  setCoverBrief(brief: CoverBrief): void;
  setCoverConcepts(run: CoverConceptList): void;
}

export interface MarketingError {
  code: string;
  message: string;
}

export type MarketingResult<T> = { ok: true; data: T } | { ok: false; error: MarketingError };

export const failure = (code: string, message: string): { ok: false; error: MarketingError } => ({ ok: false, error: { code, message } });

export const nowIso = (): string => new Date().toISOString();

export const hasText = (value: unknown): value is string => typeof value === "string" && value.trim() !== "";

/** Chapters with a non-blank synopsis, in narrative order. */
export const chapterSynopses = (snapshot: MarketingSnapshot): { title: string; synopsis: string }[] =>
  snapshot.chapters.filter((c) => hasText(c.synopsis)).map((c) => ({ title: c.title || "Untitled Chapter", synopsis: c.synopsis as string }));
