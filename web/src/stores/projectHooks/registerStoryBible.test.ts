import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useCharacterStore } from "../characterStore";
import { useEditorStore } from "../editorStore";
import { useLocationStore } from "../locationStore";
import { usePlotGridStore } from "../plotGridStore";
import { useRelationshipStore } from "../relationshipStore";
import { useStoryBibleStore } from "../storyBibleStore";
import { plotGridHooks, storyBibleAdapters } from "./registerStoryBible";
import { projectStoreHarness } from "../../test/projectStoreHarness";
import type { FakeFs } from "../../services/project/fakeFs";

const P = "/books/winter";
const dec = new TextDecoder();
const enc = new TextEncoder();

function harness(fake?: FakeFs) {
  return projectStoreHarness({ ...(fake ? { fake } : {}), stores: storyBibleAdapters(), hooks: plotGridHooks() });
}
const read = (fake: FakeFs, rel: string) => {
  const bytes = fake.files.get(`${P}/${rel}`);
  return bytes ? (JSON.parse(dec.decode(bytes)) as Record<string, unknown>) : undefined;
};
const filesIn = (fake: FakeFs, dir: string) =>
  [...fake.files.keys()].filter((k) => k.startsWith(`${P}/${dir}/`)).map((k) => k.slice(P.length + dir.length + 2)).sort();

beforeEach(() => {
  useEditorStore.getState().reset();
  useCharacterStore.getState().clearCharacters();
  useLocationStore.getState().clearLocations();
  useRelationshipStore.getState().reset();
  useStoryBibleStore.getState().reset();
  usePlotGridStore.getState().reset();
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("story-bible files", () => {
  it("writes character files with the fixed key order, old time keys as created/modified, same slugs apart", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    // A file of an older version, with createdAt/modifiedAt, read at open.
    const old = { id: "old-1", type: "character", name: "Mara", createdAt: "2020-01-01T00:00:00.000Z", modifiedAt: "2020-01-02T00:00:00.000Z", confirmed: false };
    h.fake.files.set(`${P}/reference/characters/mara.json`, enc.encode(JSON.stringify(old)));
    await h.store.getState().closeProject();
    const again = harness(h.fake);
    await again.store.getState().reopenProject(P);
    const mara = useCharacterStore.getState().getCharacterById("old-1")!;
    expect([mara.createdAt, mara.modifiedAt, mara.confirmed, mara.source]).toEqual(["2020-01-01T00:00:00.000Z", "2020-01-02T00:00:00.000Z", false, "user-created"]);

    useCharacterStore.getState().markCharacterDirty("old-1");
    useCharacterStore.getState().addCharacter("Ann");
    useCharacterStore.getState().addCharacter("ann");
    await again.store.getState().saveProject();

    expect(filesIn(h.fake, "reference/characters")).toEqual(["ann-2.json", "ann.json", "mara.json"]);
    const written = read(h.fake, "reference/characters/mara.json")!;
    expect(Object.keys(written)).toEqual([
      "id", "type", "name", "aliases", "created", "modified", "source", "confirmed", "profile", "appearances", "lastAnalyzedAt", "aiSummary", "aiObservations", "aiAliases",
    ]);
    expect([written.created, written.modified, written.confirmed]).toEqual(["2020-01-01T00:00:00.000Z", "2020-01-02T00:00:00.000Z", false]);
    expect(written).not.toHaveProperty("createdAt");
    expect(read(h.fake, "reference/characters/ann-2.json")!.name).toBe("ann");
    expect(useCharacterStore.getState().isDirty()).toBe(false);
  });

  it("writes emptied relationships and story-bible files, so removed items stay removed", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    useRelationshipStore.getState().addRelationship("Anna", "Ben", "family");
    useStoryBibleStore.getState().loadResults({ characters: [{ _id: "c1", _status: "pending", name: "Anna" }], lastExtractedAt: 5 });
    useStoryBibleStore.setState({ dirty: true });
    await h.store.getState().saveProject();
    expect((read(h.fake, "reference/relationships.json")!.relationships as unknown[]).length).toBe(1);
    expect((read(h.fake, "reference/story-bible.json")!.characters as unknown[]).length).toBe(1);

    const [rel] = useRelationshipStore.getState().relationships;
    useRelationshipStore.getState().removeRelationship(rel!.id);
    useStoryBibleStore.setState({ characters: [], dirty: true });
    await h.store.getState().saveProject();
    expect(read(h.fake, "reference/relationships.json")).toEqual({ type: "relationships", relationships: [] });
    expect(read(h.fake, "reference/story-bible.json")).toMatchObject({ type: "story-bible", lastExtractedAt: 5, characters: [] });

    await h.store.getState().closeProject();
    await harness(h.fake).store.getState().reopenProject(P);
    expect(useRelationshipStore.getState().relationships).toEqual([]);
    expect(useStoryBibleStore.getState().characters).toEqual([]);
    expect(useStoryBibleStore.getState().lastExtractedAt).toBe(5);
  });

  it("keeps the plot grid's beats as a map in project.json and reads them back", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    const chapterId = useEditorStore.getState().chapters[0]!.id;
    const line = usePlotGridStore.getState().addPlotline();
    usePlotGridStore.getState().setBeat(line.id, chapterId, "  The letter arrives ");
    await h.store.getState().saveProject();
    const settings = read(h.fake, "project.json")!.settings as Record<string, { beats: unknown }>;
    expect(settings.plotGrid!.beats).toEqual({ [`${line.id}::${chapterId}`]: { text: "The letter arrives" } });
    expect(usePlotGridStore.getState().dirty).toBe(false);

    await h.store.getState().closeProject();
    expect(usePlotGridStore.getState().plotlines).toEqual([]);
    const again = harness(h.fake);
    await again.store.getState().reopenProject(P);
    expect(usePlotGridStore.getState().getBeat(line.id, chapterId)).toEqual({ text: "The letter arrives" });

    // Deleting the chapter takes its beats along.
    useEditorStore.getState().addChapter();
    await again.store.getState().deleteChapter(chapterId);
    expect(usePlotGridStore.getState().beats).toEqual({});
    const saved = read(h.fake, "project.json")!.settings as Record<string, { beats: unknown }>;
    expect(saved.plotGrid!.beats).toEqual({});
  });

  it("a story-bible file of another type loads as empty; an approved candidate is committed at load", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    await h.store.getState().closeProject();
    h.fake.files.set(`${P}/reference/story-bible.json`, enc.encode(JSON.stringify({ type: "comments", characters: [{ _id: "x", _status: "pending", name: "Zed" }] })));
    await harness(h.fake).store.getState().reopenProject(P);
    expect(useStoryBibleStore.getState().characters).toEqual([]);
    await h.store.getState().closeProject();

    const file = { type: "story-bible", lastExtractedAt: 1, characters: [{ _id: "a", _status: "approved", name: "Ivo", evidence: "Ivo waved" }], locations: [], relationships: [] };
    h.fake.files.set(`${P}/reference/story-bible.json`, enc.encode(JSON.stringify(file)));
    await harness(h.fake).store.getState().reopenProject(P);
    expect(useCharacterStore.getState().characters.map((c) => [c.name, c.source, c.profile.notes])).toEqual([["Ivo", "ai-extracted", "AI evidence: Ivo waved"]]);
    expect(useStoryBibleStore.getState().characters[0]!._status).toBe("exists");
    expect(useStoryBibleStore.getState().dirty).toBe(true);
  });
});
