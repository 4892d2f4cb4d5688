import { beforeEach, describe, expect, it, vi } from "vitest";

const ai = vi.hoisted(() => ({ replies: [] as unknown[], platform: false, sent: [] as unknown[] }));
vi.mock("../services/ai/router/AIRequestRouter", () => ({
  isPlatformMode: () => ai.platform,
  sendPlatformRequest: async (_: string, payload: unknown) => (ai.sent.push(payload), ai.replies.shift()),
  sendRequest: async (_: string, user: string) => (ai.sent.push(user), ai.replies.shift()),
}));

import { useCharacterStore } from "./characterStore";
import { useEditorStore } from "./editorStore";
import { useLocationStore } from "./locationStore";
import { useRelationshipStore } from "./relationshipStore";
import { useStoryBibleStore } from "./storyBibleStore";
import { registerFlush } from "./unsavedWork";

const bible = () => useStoryBibleStore.getState();
const ok = (value: unknown) => ({ ok: true, data: JSON.stringify(value) });

function manuscript(chapters = 1) {
  const now = "2026-01-01T00:00:00.000Z";
  useEditorStore.setState({
    chapters: Array.from({ length: chapters }, (_, i) => ({ id: `c${i}`, title: "", chapterType: "chapter", partId: null })) as never,
    scenes: Array.from({ length: chapters }, (_, i) => ({ id: `s${i}`, chapterId: `c${i}`, order: 0, content: "<p>Anna met Ben.</p>", modifiedAt: now })) as never,
  });
}

beforeEach(() => {
  useEditorStore.getState().reset();
  useCharacterStore.getState().clearCharacters();
  useLocationStore.getState().clearLocations();
  useRelationshipStore.getState().reset();
  bible().reset();
  ai.replies = [];
  ai.sent = [];
  manuscript();
});

describe("extraction into the review", () => {
  it("tags candidates matching a name or alias as exists, the rest pending", async () => {
    const id = useCharacterStore.getState().addCharacter("Elizabeth");
    useCharacterStore.getState().updateCharacter(id, { aliases: ["Liz"] });
    useLocationStore.getState().addLocation("Mill");
    ai.replies = [ok({ characters: [{ name: "liz" }, { name: "Ben" }], locations: [{ name: "MILL" }, { name: "Quay" }], relationships: [{ characterA: "Liz", characterB: "Ben" }] })];
    await bible().startExtraction();
    expect(bible().characters.map((c) => [c.name, c._status, c._existingId])).toEqual([["liz", "exists", id], ["Ben", "pending", null]]);
    expect(bible().locations.map((l) => l._status)).toEqual(["exists", "pending"]);
    expect(bible().relationships[0]!._status).toBe("pending");
    expect([bible().dirty, bible().reviewOpen, bible().isExtracting]).toEqual([true, true, false]);
  });

  it("empties the candidate lists when a new extraction starts; a failed one leaves them empty", async () => {
    ai.replies = [ok({ characters: [{ name: "Ben" }], locations: [{ name: "Quay" }], relationships: [{ characterA: "Ben", characterB: "Anna" }] })];
    await bible().startExtraction();
    bible().markClean();
    ai.replies = [{ ok: false, error: { code: "network_error", message: "Could not reach the service.", retryable: true } }];
    const run = bible().startExtraction();
    expect([bible().characters, bible().locations, bible().relationships]).toEqual([[], [], []]);
    await run;
    expect(bible().extractionError).toBe("Could not reach the service.");
    expect([bible().characters, bible().locations, bible().relationships, bible().dirty]).toEqual([[], [], [], false]);
  });

  it("cancelled during the second batch, leaves the lists empty and no error", async () => {
    manuscript(4);
    ai.replies = [ok({ characters: [{ name: "Ben" }], locations: [], relationships: [] })];
    let second!: (r: unknown) => void;
    const replies = ai.replies;
    ai.replies = {
      shift: () => (replies.length ? replies.shift() : new Promise((r) => (second = r))),
    } as never;
    const run = bible().startExtraction();
    await vi.waitFor(() => expect(bible().extractionProgress?.batchIndex).toBe(1));
    bible().cancelExtraction();
    second({ ok: false, error: { code: "cancelled", message: "Request was cancelled.", retryable: false } });
    await run;
    expect([bible().characters, bible().isExtracting, bible().extractionError]).toEqual([[], false, null]);
  });

  it("says how many batches could not be read", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    manuscript(4);
    ai.replies = [{ ok: true, data: "not json" }, ok({ characters: [{ name: "Ben" }], locations: [], relationships: [] })];
    await bible().startExtraction();
    expect(bible().extractionWarning).toBe("1 of 2 batches could not be read; their chapters added nothing.");
  });
});

describe("typing the editor still holds", () => {
  it.each([
    ["own key", false],
    ["hosted", true],
  ])("reaches the extraction request (%s)", async (_, platform) => {
    ai.platform = platform;
    ai.replies = [ok({ characters: [], locations: [], relationships: [] })];
    const unregister = registerFlush(() => useEditorStore.getState().updateSceneContent("s0", "<p>Anna met Ben at the quay.</p>", 6));
    try {
      await bible().startExtraction();
    } finally {
      unregister();
      ai.platform = false;
    }
    expect(ai.sent).toHaveLength(1);
    expect(JSON.stringify(ai.sent[0])).toContain("Anna met Ben at the quay.");
  });
});

describe("review and commit", () => {
  const load = (candidates: Record<string, unknown>) => bible().loadResults({ lastExtractedAt: Date.parse("2026-02-01T00:00:00.000Z"), ...candidates });

  it("approving anna when Anna exists adds nothing and marks it exists", () => {
    useCharacterStore.getState().addCharacter("Anna");
    load({ characters: [{ _id: "a", _status: "pending", name: "anna" }] });
    bible().setItemStatus("characters", "a", "approved");
    expect(useCharacterStore.getState().characters.map((c) => c.name)).toEqual(["Anna"]);
    expect(bible().characters[0]!._status).toBe("exists");
  });

  it("approving a character adds it with its aliases, description and evidence", () => {
    load({ characters: [{ _id: "a", _status: "pending", name: "Ben", aliases: ["Benny"], description: "A sailor.", evidence: "Ben rowed out." }] });
    bible().setItemStatus("characters", "a", "approved");
    const [ben] = useCharacterStore.getState().characters;
    expect([ben!.name, ben!.aliases, ben!.source, ben!.profile]).toEqual(["Ben", ["Benny"], "ai-extracted", { description: "A sailor.", notes: "AI evidence: Ben rowed out." }]);
    expect(useCharacterStore.getState().activeCharacterId).toBe(ben!.id);
  });

  it("approve all with two candidates of one name adds one; reject, undo and reject all", () => {
    load({
      characters: [{ _id: "a", _status: "pending", name: "Ivo" }, { _id: "b", _status: "pending", name: "IVO" }],
      locations: [{ _id: "l1", _status: "pending", name: "Quay" }, { _id: "l2", _status: "pending", name: "Mill" }],
    });
    bible().approveAll("characters");
    expect(useCharacterStore.getState().characters).toHaveLength(1);
    expect(bible().characters.map((c) => c._status)).toEqual(["exists", "exists"]);
    bible().setItemStatus("locations", "l1", "rejected");
    bible().setItemStatus("locations", "l1", "pending");
    bible().rejectAll("locations");
    expect(bible().locations.map((l) => l._status)).toEqual(["rejected", "rejected"]);
    expect(useLocationStore.getState().locations).toHaveLength(0);
  });

  it("relationships: Ben–Anna family when Anna–Ben family exists adds nothing; no type becomes other", () => {
    useRelationshipStore.getState().addRelationship("Anna", "Ben", "family");
    load({ relationships: [{ _id: "r1", _status: "pending", characterA: "Ben", characterB: "anna", type: "family" }, { _id: "r2", _status: "pending", characterA: "Ben", characterB: "Cy" }] });
    bible().approveAll("relationships");
    expect(useRelationshipStore.getState().relationships.map((r) => [r.characterA, r.characterB, r.type, r.source])).toEqual([
      ["Anna", "Ben", "family", "user-created"],
      ["Ben", "Cy", "other", "ai-extracted"],
    ]);
  });

  it("commitApproved checks names as a single approval does", () => {
    useCharacterStore.getState().addCharacter("Anna");
    useStoryBibleStore.setState({ characters: [{ _id: "a", _status: "approved", name: "ANNA" }, { _id: "b", _status: "approved", name: "Ben" }] });
    expect(bible().commitApproved()).toEqual({ charsAdded: 1, locsAdded: 0, relsAdded: 0 });
    expect(useCharacterStore.getState().characters.map((c) => c.name)).toEqual(["Anna", "Ben"]);
  });

  it("needs a new extraction after a scene was edited, and counts only characters and locations as results", () => {
    load({ relationships: [{ _id: "r", _status: "pending", characterA: "A", characterB: "B" }] });
    expect(bible().needsExtraction()).toBe(false);
    expect(bible().hasResults()).toBe(false);
    useEditorStore.getState().updateScene("s0", { title: "Dawn" });
    expect(bible().needsExtraction()).toBe(true);
  });
});
