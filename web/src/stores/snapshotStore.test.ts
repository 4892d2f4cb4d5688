import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeFs } from "../services/project/fakeFs";
import { createFileSystem } from "../services/project/fileSystem";
import { createChapterRecord, createSceneRecord } from "../services/project/manuscript";
import { markdownCodec } from "../services/project/markdown";
import { useEditorStore } from "./editorStore";
import { MAX_SNAPSHOTS_PER_SCENE, SNAPSHOT_TRIGGER, createSnapshotStore, parseSnapshotFile, serializeSnapshotFile } from "./snapshotStore";

const P = "/books/winter";
const dec = new TextDecoder();
const enc = new TextEncoder();

function setup() {
  const fake = createFakeFs();
  fake.dirs.add("/books");
  fake.dirs.add(P);
  const fs = createFileSystem(fake);
  const replaced: { sceneId: string; html: string }[] = [];
  const flush = vi.fn();
  const store = createSnapshotStore({
    fs,
    codec: markdownCodec,
    editor: useEditorStore,
    flush,
    replaceOpenDocument: (sceneId, html) => replaced.push({ sceneId, html }),
  });
  const chapter = createChapterRecord({ title: "One" });
  const scene = createSceneRecord({ chapterId: chapter.id, order: 0, content: "<p>Snow fell.</p>", wordCount: 2, synopsis: "Cold" });
  useEditorStore.getState().loadProject({
    projectId: "p1",
    projectTitle: "Winter",
    parts: null,
    chapters: [{ ...chapter, _dirname: "one" }],
    scenes: [{ ...scene, _filename: "001--scene.md" }],
    frontMatter: [],
    backMatter: [],
  });
  const files = () => [...fake.files.keys()].filter((f) => f.startsWith(`${P}/snapshots/`)).map((f) => f.slice(P.length + 1)).sort();
  const read = (rel: string) => dec.decode(fake.files.get(`${P}/${rel}`)!);
  return { fake, fs, store, sceneId: scene.id, replaced, flush, files, read };
}

beforeEach(() => useEditorStore.getState().reset());
afterEach(() => vi.useRealTimers());

describe("the snapshot cap", () => {
  it("drops the oldest automatic snapshot of 15 manual and 5 automatic, in memory and on disk", async () => {
    const { store, sceneId, files } = setup();
    const made: string[] = [];
    // Oldest first: auto snapshots interleaved with manual ones.
    for (let i = 0; i < 20; i++) {
      const trigger = i % 4 === 1 ? SNAPSHOT_TRIGGER.AUTO_BEFORE_REWRITE : SNAPSHOT_TRIGGER.MANUAL;
      made.push(store.getState().createSnapshot(sceneId, { label: `s${i}`, trigger })!.id);
    }
    await store.getState().saveDirtySnapshots(P);
    expect(files()).toHaveLength(21); // 20 files and the index
    const oldestAuto = made[1]!;
    expect(files()).toContain(`snapshots/${sceneId}/${oldestAuto}.md`);

    store.getState().createSnapshot(sceneId, { label: "s20" });
    const list = store.getState().snapshotsByScene[sceneId]!;
    expect(list).toHaveLength(MAX_SNAPSHOTS_PER_SCENE);
    expect(list.map((s) => s.id)).not.toContain(oldestAuto);
    expect(list[0]!.label).toBe("s20");
    expect(list.at(-1)!.label).toBe("s0"); // the oldest manual one stays

    await store.getState().saveDirtySnapshots(P);
    expect(files()).not.toContain(`snapshots/${sceneId}/${oldestAuto}.md`);
    expect(files()).toHaveLength(21);
    expect(store.getState().hasUnsavedSnapshots()).toBe(false);
  });

  it("drops the oldest manual snapshot when all 20 are manual", () => {
    const { store, sceneId } = setup();
    const first = store.getState().createSnapshot(sceneId, { label: "first" })!;
    for (let i = 1; i < 21; i++) store.getState().createSnapshot(sceneId, { label: `m${i}` });
    const list = store.getState().snapshotsByScene[sceneId]!;
    expect(list).toHaveLength(20);
    expect(list.some((s) => s.id === first.id)).toBe(false);
    expect(store.getState().pendingDeletes).toEqual([{ sceneId, snapshotId: first.id }]);
  });
});

describe("restoring", () => {
  it("first takes a snapshot labelled after the restored one, then replaces the scene and the open document", async () => {
    const { store, sceneId, replaced, flush } = setup();
    const old = store.getState().createSnapshot(sceneId, { label: "Draft one" })!;
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell hard.</p><p>Then rain.</p>", 5);
    await store.getState().restoreSnapshot(old.id);

    expect(flush).toHaveBeenCalled();
    const [top] = store.getState().snapshotsByScene[sceneId]!;
    expect(top!.label).toBe("Before restore: Draft one");
    expect(top!.trigger).toBe(SNAPSHOT_TRIGGER.AUTO_BEFORE_RESTORE);
    expect(top!.plainText).toBe("Snow fell hard.\n\nThen rain.");
    const scene = useEditorStore.getState().scenes.find((s) => s.id === sceneId)!;
    expect(scene.content).toBe("<p>Snow fell.</p>");
    expect(scene.wordCount).toBe(2);
    expect(useEditorStore.getState().dirtySceneIds.has(sceneId)).toBe(true);
    expect(replaced).toEqual([{ sceneId, html: "<p>Snow fell.</p>" }]);
  });

  it("shows no change right after a snapshot and the word changes after an edit", () => {
    const { store, sceneId } = setup();
    const snap = store.getState().createSnapshot(sceneId)!;
    expect(store.getState().computeDiff(snap.id)).toEqual([{ type: "equal", value: "Snow fell." }]);
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow drifted.</p>", 2);
    expect(store.getState().computeDiff(snap.id)).toEqual([
      { type: "equal", value: "Snow" },
      { type: "delete", value: "fell." },
      { type: "insert", value: "drifted." },
    ]);
    expect(store.getState().computeDiff("missing")).toBeNull();
  });
});

describe("snapshot files", () => {
  it("keeps labels with quotes and line breaks through writing and reading", async () => {
    const { store, sceneId, read, fs } = setup();
    const label = 'He said "stop"\nand left';
    const snap = store.getState().createSnapshot(sceneId, { label })!;
    await store.getState().saveDirtySnapshots(P);
    const text = read(`snapshots/${sceneId}/${snap.id}.md`);
    expect(text.split("\n").slice(0, 8)).toEqual([
      "---",
      `id: ${snap.id}`,
      `label: ${JSON.stringify(label)}`,
      "wordCount: 2",
      "trigger: manual",
      `createdAt: ${snap.createdAt}`,
      'synopsis: "Cold"',
      "status: draft",
    ]);
    expect(text.endsWith("\n")).toBe(false);
    expect(JSON.parse(read(`snapshots/${sceneId}/index.json`))).toEqual([
      { id: snap.id, label, wordCount: 2, trigger: "manual", createdAt: snap.createdAt },
    ]);

    const fresh = createSnapshotStore({ fs, codec: markdownCodec, editor: useEditorStore });
    await fresh.getState().loadSnapshots(sceneId, P);
    const [loaded] = fresh.getState().snapshotsByScene[sceneId]!;
    expect(loaded).toEqual(snap);
  });

  it("skips files with CR LF line ends and keeps unsaved snapshots beside the loaded ones", async () => {
    // The two stores must not stamp their snapshots in the same millisecond.
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2026-03-01T10:00:00Z"));
    const { store, sceneId, fake, fs } = setup();
    const saved = store.getState().createSnapshot(sceneId, { label: "saved" })!;
    await store.getState().saveDirtySnapshots(P);
    const crlf = serializeSnapshotFile({ ...saved, id: "crlf" }, markdownCodec).replace(/\n/g, "\r\n");
    fake.files.set(`${P}/snapshots/${sceneId}/crlf.md`, enc.encode(crlf));

    const fresh = createSnapshotStore({ fs, codec: markdownCodec, editor: useEditorStore });
    vi.setSystemTime(new Date("2026-03-01T10:05:00Z"));
    const early = fresh.getState().createSnapshot(sceneId, { label: "before load" })!;
    await fresh.getState().loadSnapshots(sceneId, P);
    expect(fresh.getState().snapshotsByScene[sceneId]!.map((s) => s.label)).toEqual(["before load", "saved"]);
    expect(early.createdAt > saved.createdAt).toBe(true);
    expect(parseSnapshotFile(crlf, "crlf.md", sceneId, markdownCodec)).toBeNull();
  });

  it("deleting a snapshot that was never saved writes and logs nothing", async () => {
    const { store, sceneId, files } = setup();
    const error = vi.spyOn(console, "error");
    const snap = store.getState().createSnapshot(sceneId)!;
    store.getState().deleteSnapshot(sceneId, snap.id);
    await store.getState().saveDirtySnapshots(P);
    expect(files()).toEqual([]);
    expect(error).not.toHaveBeenCalled();
    expect(store.getState().hasUnsavedSnapshots()).toBe(false);
  });

  it("a snapshot taken while a save writes stays dirty for the next save", async () => {
    const { store, sceneId, fake, files } = setup();
    store.getState().createSnapshot(sceneId, { label: "a" });
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const original = fake.writeTextFile.bind(fake);
    let first = true;
    fake.writeTextFile = async (p, c) => {
      if (first) {
        first = false;
        await gate;
      }
      return original(p, c);
    };
    const saving = store.getState().saveDirtySnapshots(P);
    await Promise.resolve();
    const late = store.getState().createSnapshot(sceneId, { label: "b" })!;
    release();
    await saving;
    expect(store.getState().dirtySceneIds.has(sceneId)).toBe(true);
    await store.getState().saveDirtySnapshots(P);
    expect(files()).toContain(`snapshots/${sceneId}/${late.id}.md`);
    expect(store.getState().hasUnsavedSnapshots()).toBe(false);
  });
});
