// The marketing services' view of the stores: a snapshot of the open project and the actions
// that keep their results.
import type { MarketingPorts, MarketingSnapshot } from "../../services/ai/marketing/ports";
import { MARKETING_FIELDS, type MarketingRecords } from "../../services/marketing/records";
import { useCharacterStore } from "../../stores/characterStore";
import { useEditorStore } from "../../stores/editorStore";
import { usePersistenceStore } from "../../stores/persistenceStore";

export function marketingSnapshot(): MarketingSnapshot {
  const e = useEditorStore.getState();
  const records = Object.fromEntries(MARKETING_FIELDS.map((f) => [f, e[f]])) as Omit<MarketingRecords, "epubCoverSaved">;
  return {
    ...records,
    epubCoverSaved: e.epubCoverSaved,
    projectTitle: e.projectTitle,
    projectSubtitle: e.projectSubtitle,
    projectAuthor: e.projectAuthor,
    projectGenre: e.projectGenre,
    projectHandle: usePersistenceStore.getState().projectHandle,
    chapters: e.chapters,
    characters: useCharacterStore.getState().characters.map((c) => ({
      name: c.name,
      role: typeof c.role === "string" ? c.role : null,
      profile: c.profile,
      aiSummary: c.aiSummary,
    })),
  };
}

export const marketingPorts: MarketingPorts = {
  read: marketingSnapshot,
  setBlurbs: (blurbs) => useEditorStore.getState().setBlurbs(blurbs),
  setBlurbAnalysis: (analysis) => useEditorStore.getState().setBlurbAnalysis(analysis),
  setCoverBrief: (brief) => useEditorStore.getState().setCoverBrief(brief),
  setCoverConcepts: (run) => useEditorStore.getState().setCoverConcepts(run),
};

/** The total word count of the manuscript's scenes. */
export const totalWordCount = (): number => useEditorStore.getState().scenes.reduce((sum, s) => sum + (s.wordCount || 0), 0);
