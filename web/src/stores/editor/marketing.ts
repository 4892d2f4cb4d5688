// The marketing slice of the editor store: blurbs, the cover brief and concepts, and the cover,
// back-cover and spine settings. Every setter replaces its value and marks the project unsaved.
import {
  type BackCoverBackground,
  type BackCoverImage,
  type BackCoverOverlaySettings,
  type BlurbAnalysis,
  type Blurbs,
  type CoverBrief,
  type CoverConceptList,
  type CoverOverlaySettings,
  MARKETING_FIELDS,
  type MarketingField,
  type MarketingRecords,
  type SpineBackground,
  type SpineDimensions,
  type SpineOverlaySettings,
} from "../../services/marketing/records";
import { type GetState, type SetState, projectChange } from "./slice";

export interface MarketingActions {
  setBlurbs(blurbs: Blurbs | null): void;
  clearBlurbs(): void;
  setBlurbAnalysis(analysis: BlurbAnalysis | null): void;
  clearBlurbAnalysis(): void;
  setCoverBrief(brief: CoverBrief | null): void;
  clearCoverBrief(): void;
  /** Appends a run's concepts to the list; `generatedAt` becomes the run's. */
  setCoverConcepts(run: CoverConceptList): void;
  clearCoverConcepts(): void;
  removeCoverConcept(id: string): void;
  approveCover(id: string): void;
  clearApprovedCover(): void;
  setCoverOverlaySettings(settings: CoverOverlaySettings | null): void;
  setEpubCoverSaved(saved: boolean): void;
  setBackCoverOverlaySettings(settings: BackCoverOverlaySettings | null): void;
  setBackCoverBackground(background: BackCoverBackground | null): void;
  setBackCoverImage(image: BackCoverImage | null): void;
  clearBackCoverImage(): void;
  setSpineOverlaySettings(settings: SpineOverlaySettings | null): void;
  setSpineBackground(background: SpineBackground | null): void;
  setSpineDimensions(dimensions: SpineDimensions | null): void;
}

type State = MarketingRecords & { isDirty: boolean };

export const marketingDefaults = (): MarketingRecords => ({
  ...(Object.fromEntries(MARKETING_FIELDS.map((f) => [f, null])) as { [F in MarketingField]: null }),
  epubCoverSaved: false,
});

export function marketingSlice(set: SetState<State>, get: GetState<State>): MarketingRecords & MarketingActions {
  const project = projectChange(set);
  return {
    ...marketingDefaults(),
    setBlurbs: (blurbs) => project({ blurbs }),
    clearBlurbs: () => project({ blurbs: null, blurbAnalysis: null }),
    setBlurbAnalysis: (analysis) => project({ blurbAnalysis: analysis }),
    clearBlurbAnalysis: () => project({ blurbAnalysis: null }),
    setCoverBrief: (brief) => project({ coverBrief: brief, coverConcepts: null, approvedCoverId: null }),
    clearCoverBrief: () => project({ coverBrief: null, coverConcepts: null, approvedCoverId: null }),
    setCoverConcepts(run) {
      const existing = get().coverConcepts?.concepts ?? [];
      project({ coverConcepts: { concepts: [...existing, ...(run?.concepts ?? [])], generatedAt: run?.generatedAt ?? null } });
    },
    clearCoverConcepts: () => project({ coverConcepts: null, approvedCoverId: null }),
    removeCoverConcept(id) {
      const current = get().coverConcepts;
      const concepts = (current?.concepts ?? []).filter((c) => c.id !== id);
      project({
        coverConcepts: concepts.length === 0 ? null : { generatedAt: null, ...current, concepts },
        ...(get().approvedCoverId === id ? { approvedCoverId: null } : {}),
      });
    },
    approveCover: (id) => project({ approvedCoverId: id }),
    clearApprovedCover: () => project({ approvedCoverId: null }),
    setCoverOverlaySettings: (settings) => project({ coverOverlaySettings: settings }),
    setEpubCoverSaved: (saved) => project({ epubCoverSaved: saved }),
    setBackCoverOverlaySettings: (settings) => project({ backCoverOverlaySettings: settings }),
    setBackCoverBackground: (background) => project({ backCoverBackground: background }),
    setBackCoverImage: (image) => project({ backCoverImage: image }),
    clearBackCoverImage: () => project({ backCoverImage: null }),
    setSpineOverlaySettings: (settings) => project({ spineOverlaySettings: settings }),
    setSpineBackground: (background) => project({ spineBackground: background }),
    setSpineDimensions: (dimensions) => project({ spineDimensions: dimensions }),
  };
}
