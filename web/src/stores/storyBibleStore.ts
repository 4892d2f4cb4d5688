// The story-bible extraction and its review: the candidates the model proposed, their review
// status, and the commit of an approved candidate into the character, location or
// relationship store.
import { create } from "zustand";
import { resolveLabels } from "../services/import/labels/structuralLabels";
import { createId } from "../services/project/format";
import { type ExtractionProgress, extractStoryBible } from "../services/storyBible/extraction";
import {
  type CandidateCharacter,
  type CandidateList,
  type CandidateLocation,
  type CandidateRelationship,
  type ExtractionStatus,
  loadedCandidates,
  sameName,
} from "../services/storyBible/records";
import { useCharacterStore } from "./characterStore";
import { useEditorStore } from "./editorStore";
import { useLocationStore } from "./locationStore";
import { useRelationshipStore } from "./relationshipStore";
import { flushPendingEdits, registerUnsavedSource, storeSource } from "./unsavedWork";

type Candidate = CandidateCharacter | CandidateLocation | CandidateRelationship;

export interface StoryBibleState {
  isExtracting: boolean;
  extractionProgress: ExtractionProgress | null;
  extractionError: string | null;
  /** Set after a run in which some batches could not be read. */
  extractionWarning: string | null;
  characters: CandidateCharacter[];
  locations: CandidateLocation[];
  relationships: CandidateRelationship[];
  lastExtractedAt: number | null;
  dirty: boolean;
  reviewOpen: boolean;
  activeTab: CandidateList;

  startExtraction(): Promise<void>;
  cancelExtraction(): void;
  setItemStatus(type: CandidateList, id: string, status: ExtractionStatus): void;
  approveAll(type: CandidateList): void;
  rejectAll(type: CandidateList): void;
  updateItem(type: CandidateList, id: string, fields: Record<string, unknown>): void;
  commitApproved(): { charsAdded: number; locsAdded: number; relsAdded: number };
  needsExtraction(): boolean;
  hasResults(): boolean;
  loadResults(value: { characters?: unknown; locations?: unknown; relationships?: unknown; lastExtractedAt?: unknown }): void;
  markClean(): void;
  openReview(): void;
  closeReview(): void;
  setActiveTab(tab: CandidateList): void;
  reset(): void;
}

let controller: AbortController | null = null;

/** Adds one candidate to its store; true when a record was added. */
export function commitSingleItem(type: CandidateList, item: Candidate): boolean {
  if (type === "characters") {
    const c = item as CandidateCharacter;
    const store = useCharacterStore.getState();
    if (store.characters.some((x) => sameName(x.name, c.name))) return false;
    const id = store.addCharacter(c.name);
    const evidence = typeof c.evidence === "string" && c.evidence.trim() !== "" ? c.evidence : "";
    useCharacterStore.getState().updateCharacter(id, {
      aliases: Array.isArray(c.aliases) ? c.aliases.filter((a): a is string => typeof a === "string") : [],
      source: "ai-extracted",
      confirmed: true,
      profile: { description: typeof c.description === "string" ? c.description : "", notes: evidence ? `AI evidence: ${evidence}` : "" },
    });
    return true;
  }
  if (type === "locations") {
    const l = item as CandidateLocation;
    const store = useLocationStore.getState();
    if (store.locations.some((x) => sameName(x.name, l.name))) return false;
    const id = store.addLocation(l.name);
    useLocationStore.getState().updateLocation(id, { description: typeof l.description === "string" ? l.description : "", source: "ai-extracted", confirmed: true });
    return true;
  }
  return useRelationshipStore.getState().importFromStoryBible([item as CandidateRelationship]) > 0;
}

const EMPTY = {
  isExtracting: false,
  extractionProgress: null,
  extractionError: null,
  extractionWarning: null,
  characters: [],
  locations: [],
  relationships: [],
  lastExtractedAt: null,
  dirty: false,
  reviewOpen: false,
  activeTab: "characters" as CandidateList,
};

export const useStoryBibleStore = create<StoryBibleState>()((set, get) => {
  const list = (type: CandidateList) => get()[type] as Candidate[];
  const put = (type: CandidateList, items: Candidate[]) => set({ [type]: items, dirty: true } as Partial<StoryBibleState>);

  return {
    ...EMPTY,

    async startExtraction() {
      if (get().isExtracting) return;
      const own = new AbortController();
      controller = own;
      // The previous candidates are gone from memory from here on; the file keeps them until the next write.
      set({ isExtracting: true, extractionProgress: null, extractionError: null, extractionWarning: null, characters: [], locations: [], relationships: [] });
      // The typing the editor still holds goes into the scenes before they are read.
      const flushing = flushPendingEdits();
      if (flushing) await flushing;
      if (controller !== own || own.signal.aborted) return;
      const editor = useEditorStore.getState();
      const outcome = await extractStoryBible(
        { chapters: editor.chapters, scenes: editor.scenes, labels: resolveLabels(editor.projectLabels, editor.globalLabels) },
        { signal: own.signal, onProgress: (p) => controller === own && set({ extractionProgress: p }) },
      );
      if (controller !== own || own.signal.aborted) return;
      controller = null;
      if (!outcome.ok) {
        set({ isExtracting: false, extractionError: outcome.error });
        return;
      }
      const { data } = outcome;
      const characters = useCharacterStore.getState().characters;
      const locations = useLocationStore.getState().locations;
      const tagged = {
        characters: data.characters.map((c): CandidateCharacter => {
          const match = characters.find((x) => sameName(x.name, c.name) || x.aliases.some((a) => sameName(a, c.name)));
          return { ...c, _id: createId(), _status: match ? "exists" : "pending", _existingId: match?.id ?? null };
        }),
        locations: data.locations.map((l): CandidateLocation => {
          const match = locations.find((x) => sameName(x.name, l.name));
          return { ...l, _id: createId(), _status: match ? "exists" : "pending", _existingId: match?.id ?? null };
        }),
        relationships: data.relationships.map((r): CandidateRelationship => ({ ...r, _id: createId(), _status: "pending" })),
      };
      set({
        ...tagged,
        lastExtractedAt: Date.now(),
        dirty: true,
        reviewOpen: true,
        isExtracting: false,
        extractionWarning:
          data.failedBatches > 0
            ? `${data.failedBatches} of ${data.totalBatches} batch${data.totalBatches === 1 ? "" : "es"} could not be read; their chapters added nothing.`
            : null,
      });
    },

    cancelExtraction() {
      controller?.abort();
      controller = null;
      set({ isExtracting: false });
    },

    setItemStatus(type, id, status) {
      const items = list(type);
      const item = items.find((c) => c._id === id);
      if (!item) return;
      if (status === "approved") commitSingleItem(type, item);
      const final = status === "approved" ? "exists" : status;
      put(type, items.map((c) => (c._id === id ? { ...c, _status: final } : c)));
    },

    approveAll(type) {
      const items = list(type);
      for (const item of items) if (item._status === "pending") commitSingleItem(type, item);
      put(type, items.map((c) => (c._status === "pending" ? { ...c, _status: "exists" } : c)));
    },

    rejectAll(type) {
      put(type, list(type).map((c) => (c._status === "pending" ? { ...c, _status: "rejected" } : c)));
    },

    updateItem(type, id, fields) {
      put(type, list(type).map((c) => (c._id === id ? { ...c, ...fields } : c)));
    },

    commitApproved() {
      const counts = { charsAdded: 0, locsAdded: 0, relsAdded: 0 };
      const key = { characters: "charsAdded", locations: "locsAdded", relationships: "relsAdded" } as const;
      let changed = false;
      for (const type of ["characters", "locations", "relationships"] as const) {
        const items = list(type);
        if (!items.some((c) => c._status === "approved")) continue;
        for (const item of items) if (item._status === "approved" && commitSingleItem(type, item)) counts[key[type]]++;
        set({ [type]: items.map((c) => (c._status === "approved" ? { ...c, _status: "exists" } : c)) } as Partial<StoryBibleState>);
        changed = true;
      }
      if (changed) set({ dirty: true });
      return counts;
    },

    needsExtraction() {
      const at = get().lastExtractedAt;
      if (at === null) return true;
      return useEditorStore.getState().scenes.some((s) => {
        const t = Date.parse(s.modifiedAt);
        return Number.isFinite(t) && t > at;
      });
    },

    hasResults: () => get().characters.length > 0 || get().locations.length > 0,

    loadResults(value) {
      set({
        ...EMPTY,
        characters: loadedCandidates<CandidateCharacter>(value.characters),
        locations: loadedCandidates<CandidateLocation>(value.locations),
        relationships: loadedCandidates<CandidateRelationship>(value.relationships),
        lastExtractedAt: typeof value.lastExtractedAt === "number" && Number.isFinite(value.lastExtractedAt) ? value.lastExtractedAt : null,
      });
      get().commitApproved();
      // The file changes exactly when approved candidates were found (and committed).
      set({ dirty: wasApproved(value) });
    },

    markClean: () => set({ dirty: false }),
    openReview: () => set({ reviewOpen: true }),
    closeReview: () => set({ reviewOpen: false }),
    setActiveTab: (tab) => set({ activeTab: tab }),
    reset() {
      controller?.abort();
      controller = null;
      set({ ...EMPTY });
    },
  };
});

function wasApproved(value: { characters?: unknown; locations?: unknown; relationships?: unknown }): boolean {
  return [value.characters, value.locations, value.relationships].some(
    (l) => Array.isArray(l) && l.some((c) => typeof c === "object" && c !== null && (c as { _status?: unknown })._status === "approved"),
  );
}

/** The content of "story-bible.json"; written even when empty, so removed candidates stay removed. */
export function storyBibleFile(s: StoryBibleState = useStoryBibleStore.getState()) {
  return { type: "story-bible", lastExtractedAt: s.lastExtractedAt, characters: s.characters, locations: s.locations, relationships: s.relationships };
}

registerUnsavedSource("storyBible", storeSource(useStoryBibleStore, (s) => (s.dirty ? "edits" : null), (s) => String(s.dirty)));
