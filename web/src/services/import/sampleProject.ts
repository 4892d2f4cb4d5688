// Creates the sample project through the import pipeline.
import { SAMPLE_PROJECT, sampleMarkdown } from "../../data/sampleProject";
import { EVENTS } from "../../analytics/events";
import { slugify } from "../project/format";
import { FORMAT_MARKDOWN } from "./formats";
import { mapToProjectData, normalizeStructure } from "./mapping";
import type { ImportResult } from "./merge";
import { parseStructure } from "./structure";

export interface SampleDeps {
  openContainerDirectory(): Promise<string | null>;
  directoryExists(path: string): Promise<boolean>;
  createProjectFromImport(result: ImportResult, title: string, path: string): Promise<boolean>;
  /** The store's message of the last failure. */
  lastError(): string | null;
  trackEvent(name: string, properties: Record<string, unknown>): void;
  completeOnboarding(): void;
}

/** The sample's records, as an import of its Markdown would give them (without the merge). */
export function buildSampleImport(): ImportResult {
  const structure = normalizeStructure(parseStructure(sampleMarkdown(), FORMAT_MARKDOWN), FORMAT_MARKDOWN);
  return mapToProjectData(structure, FORMAT_MARKDOWN);
}

const sampleWordCount = () =>
  SAMPLE_PROJECT.chapters.flatMap((c) => c.scenes).reduce((n, s) => n + s.text.split(/\s+/).filter((w) => w !== "").length, 0);

export async function loadSampleProjectWith(deps: SampleDeps): Promise<boolean> {
  try {
    const container = await deps.openContainerDirectory();
    if (!container) return false;
    const path = `${container}/${slugify(SAMPLE_PROJECT.title)}`;
    // An existing project is never written over.
    if (await deps.directoryExists(path)) return false;
    const created = await deps.createProjectFromImport(buildSampleImport(), SAMPLE_PROJECT.title, path);
    if (!created) {
      console.error("Failed to load sample project:", deps.lastError());
      return false;
    }
    deps.trackEvent(EVENTS.MANUSCRIPT_IMPORTED, { file_type: "sample", word_count: sampleWordCount() });
    deps.completeOnboarding();
    return true;
  } catch (error) {
    console.error("Failed to load sample project:", error);
    return false;
  }
}
