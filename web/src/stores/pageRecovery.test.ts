import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { create } from "zustand";
import { LONG_JOURNAL_CHARS, LONG_JOURNAL_WAIT_MS, type RecoveryPort, createPageRecovery, recoveryNoticeText, useRecoveryNotice } from "./pageRecovery";
import { applySplice } from "../utils/textSplice";
import type { JournalSource } from "../platform/commands";
import { contentFingerprint } from "../platform/fs";

interface Persist {
  projectHandle: string | null;
  isSaving: boolean;
  loadingChapters: boolean;
  lastSavedAt: string | null;
  saveError: string | null;
  save(mode: "all"): Promise<unknown>;
  reopenProject(path: string): Promise<boolean>;
}

/**
 * The program's side: the open project and the journal, kept across pages; a save's clear keeps a
 * text as the base of later changes. A text taken from a scene file (in `files`) holds the file
 * and the changes since, as the program's journal does.
 */
function fakeProgram(files = new Map<string, string>()) {
  const journals = new Map<string, Map<string, { html: string; seq: number; live: boolean; source?: JournalSource; units?: number }>>();
  let open: string | null = null;
  const list = (project: string) => {
    const found = journals.get(project) ?? new Map();
    journals.set(project, found);
    return found;
  };
  const port: RecoveryPort = {
    openProject: async (path) => void (open = path),
    reopen: async () => open,
    write: async (project, key, html, seq) => {
      if ((list(project).get(key)?.seq ?? 0) <= seq) list(project).set(key, { html, seq, live: true });
    },
    writeFromFile: async (project, key, { seq, file, expect, fingerprint, length }) => {
      const text = files.get(file);
      if (text === undefined || contentFingerprint(text) !== expect) throw `${file} changed since the page read it`;
      if ((list(project).get(key)?.seq ?? 0) <= seq) list(project).set(key, { html: "", seq, live: true, source: { file: text, fingerprint, length, changes: [] }, units: length });
    },
    change: async (project, key, change) => {
      const held = list(project).get(key);
      if (!held || held.seq !== change.base) throw `the journal holds no text at ${change.base}`;
      const length = held.source ? held.units! : held.html.length;
      if (length - change.removed + change.text.length !== change.length) throw "the change does not fit";
      held.source?.changes.push({ at: change.at, removed: change.removed, text: change.text });
      list(project).set(key, { ...held, html: held.source ? "" : applySplice(held.html, change), seq: change.seq, live: true, units: change.length });
    },
    read: async (project) => ({
      scenes: Object.fromEntries(
        [...list(project)].filter(([, e]) => e.live).map(([k, { html, seq, source }]) => [k, source ? { seq, source } : { html, seq }]),
      ),
    }),
    clear: async (project, upTo) => {
      for (const entry of list(project).values()) if (entry.seq <= upTo) entry.live = false;
    },
    setAside: async (project, keys) => {
      if (keptFails) throw "could not write the kept file";
      for (const key of keys) {
        const entry = list(project).get(key);
        if (!entry?.live) continue;
        kept.push({ key, ...structuredClone(entry) });
        entry.live = false;
      }
      return { file: `${project}.kept.jsonl` };
    },
  };
  const kept: { key: string; html: string; seq: number; source?: JournalSource }[] = [];
  let keptFails = false;
  const live = (p: string) => [...(journals.get(p) ?? [])].filter(([, e]) => e.live);
  return {
    port,
    journals,
    kept,
    failKeeping: () => void (keptFails = true),
    keys: (p: string) => live(p).map(([k]) => k),
    text: (p: string, key: string) => live(p).find(([k]) => k === key)?.[1].html,
  };
}

/** One page: its stores, and the recovery over them. */
function page(program: ReturnType<typeof fakeProgram>, disk: Map<string, string>, options: { saveFails?: boolean; saveHangs?: boolean; sceneHtml?: (file: string) => string } = {}) {
  const scenes = [{ id: "s1", content: disk.get("s1") ?? "" }, { id: "s2", content: disk.get("s2") ?? "" }];
  const editor = create(() => ({
    projectTitle: "Winter",
    activeSceneId: "s1",
    scenes,
    frontMatter: [{ id: "f1", content: disk.get("f1") ?? "" }] as { id: string; content?: string }[],
    backMatter: [] as { id: string; content?: string }[],
    updateSceneContent(id: string, html: string) {
      editor.setState({ scenes: editor.getState().scenes.map((s) => (s.id === id ? { ...s, content: html } : s)) });
    },
    updateSectionContent(id: string, html: string) {
      editor.setState({ frontMatter: editor.getState().frontMatter.map((s) => (s.id === id ? { ...s, content: html } : s)) });
    },
  }));
  const persistence = create<Persist>()((set, get) => ({
    projectHandle: null,
    isSaving: false,
    loadingChapters: false,
    lastSavedAt: null,
    saveError: null,
    async save() {
      set({ isSaving: true, saveError: null });
      await Promise.resolve();
      // Held before it writes, as a save is on a slow disk or when the program is killed meanwhile.
      if (options.saveHangs) await new Promise(() => {});
      if (options.saveFails) {
        set({ isSaving: false, saveError: "Read-only file system" });
        throw new Error("Read-only file system");
      }
      for (const s of [...editor.getState().scenes, ...editor.getState().frontMatter]) disk.set(s.id, s.content ?? "");
      set({ isSaving: false, lastSavedAt: String(Date.now() + Math.random()) });
    },
    async reopenProject(path) {
      set({ projectHandle: path });
      await recovery.onProjectLoaded(path);
      return get().projectHandle === path;
    },
  }));
  const replaced: string[] = [];
  const recovery = createPageRecovery({
    port: program.port,
    persistence,
    editor,
    replaceOpen: (_k, id, html) => replaced.push(`${id}:${html}`),
    sceneHtml: (_project, file) => (options.sceneHtml ?? sceneHtml)(file),
  });
  const stop = recovery.watch();
  return { editor, persistence, recovery, replaced, stop, type: (id: string, html: string) => {
    editor.getState().updateSceneContent(id, html);
    recovery.record("scene", id, html);
  } };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

/** The characters of the journal's writes and changes sent to `program` from now on. */
function countSent(program: ReturnType<typeof fakeProgram>): { chars: number } {
  const sent = { chars: 0 };
  for (const name of ["write", "writeFromFile", "change"] as const) {
    const original = program.port[name]!.bind(program.port) as (...a: unknown[]) => Promise<void>;
    program.port[name] = ((...args: unknown[]) => {
      sent.chars += JSON.stringify(args).length;
      return original(...args);
    }) as never;
  }
  return sent;
}

/** A stand-in for the open's build of a scene file's HTML: a paragraph of each line. */
const sceneHtml = (file: string) => file.split("\n").map((line) => `<p>${line}</p>`).join("");

beforeEach(() => {
  useRecoveryNotice.setState({ text: null });
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("recovery after the page's process died", () => {
  it("reopens the project, restores the text typed after the last save, saves it and tells the author", async () => {
    const program = fakeProgram();
    const disk = new Map([["s1", "<p>Snow.</p>"], ["s2", "<p>Sun.</p>"]]);
    const first = page(program, disk);
    await first.persistence.getState().reopenProject("/books/winter");
    first.type("s1", "<p>Snow fell.</p>");
    await first.persistence.getState().save("all");
    await flush();
    // Saved: the journal holds nothing of it any more.
    expect(program.keys("/books/winter")).toEqual([]);
    first.type("s1", "<p>Snow fell all night.</p>");
    first.type("s2", "<p>Sun at noon.</p>");
    await flush();
    first.stop();
    // The page dies here; the next one starts.
    const second = page(program, disk);
    expect(await second.recovery.resume()).toBe(true);
    expect(second.persistence.getState().projectHandle).toBe("/books/winter");
    expect(disk.get("s1")).toBe("<p>Snow fell all night.</p>");
    expect(disk.get("s2")).toBe("<p>Sun at noon.</p>");
    expect(second.replaced).toEqual(["s1:<p>Snow fell all night.</p>", "s2:<p>Sun at noon.</p>"]);
    expect(program.keys("/books/winter")).toEqual([]);
    expect(useRecoveryNotice.getState().text).toBe(recoveryNoticeText("Winter", 2, true));
    expect(useRecoveryNotice.getState().text).toMatch(/reloaded\. “Winter” was opened again\. The unsaved text of 2 scenes was restored/);
  });

  it("a fresh program with no page before opens nothing", async () => {
    const second = page(fakeProgram(), new Map());
    expect(await second.recovery.resume()).toBe(false);
    expect(second.persistence.getState().projectHandle).toBeNull();
    expect(useRecoveryNotice.getState().text).toBeNull();
  });

  it("keeps the journal while the restored text cannot be saved", async () => {
    const program = fakeProgram();
    const disk = new Map([["s1", "<p>Snow.</p>"]]);
    const first = page(program, disk);
    await first.persistence.getState().reopenProject("/books/winter");
    first.type("s1", "<p>Snow fell.</p>");
    first.stop();
    const second = page(program, disk, { saveFails: true });
    await second.recovery.resume();
    expect(second.editor.getState().scenes[0]!.content).toBe("<p>Snow fell.</p>");
    expect(program.keys("/books/winter")).toEqual(["scene:s1"]);
  });

  it("a failed save leaves the journal as it was; journal entries equal to the files are dropped without a notice", async () => {
    const program = fakeProgram();
    const disk = new Map([["s1", "<p>Snow.</p>"]]);
    const first = page(program, disk, { saveFails: true });
    await first.persistence.getState().reopenProject("/books/winter");
    first.type("s1", "<p>Snow.</p>");
    await first.persistence.getState().save("all").catch(() => {});
    await flush();
    expect(program.keys("/books/winter")).toEqual(["scene:s1"]);
    first.stop();
    const again = page(program, disk);
    await again.persistence.getState().reopenProject("/books/winter");
    expect(program.keys("/books/winter")).toEqual([]);
    expect(useRecoveryNotice.getState().text).toBeNull();
  });
});

describe("the editor's content writes", () => {
  it("go to the journal as they reach the store", async () => {
    const { bufferContent, flushPendingContent } = await import("../components/editor/editorBuffers");
    const { setContentJournal } = await import("./pageRecovery");
    const seen: string[] = [];
    setContentJournal((kind, id, html) => seen.push(`${kind}:${id}:${html}`));
    bufferContent("s1", "scene", () => ({ html: "<p>Snow.</p>", wordCount: 1 }));
    expect(seen).toEqual([]);
    flushPendingContent();
    setContentJournal(null);
    expect(seen).toEqual(["scene:s1:<p>Snow.</p>"]);
  });
});

describe("the journal of a long text", () => {
  const long = (word: string) => `<p>${word} </p>`.repeat(LONG_JOURNAL_CHARS / 8);
  afterEach(() => vi.useRealTimers());

  it.each([
    ["no save begins", "none", true],
    ["a save that writes it begins first", "saved", false],
    ["a save that fails begins first", "failed", true],
  ] as const)("is written once, the newest, after a wait when %s", async (_name, save, journaled) => {
    vi.useFakeTimers();
    const program = fakeProgram();
    const disk = new Map([["s1", "<p>Snow.</p>"]]);
    const one = page(program, disk, { saveFails: save === "failed" });
    await one.persistence.getState().reopenProject("/books/winter");
    const writes = vi.spyOn(program.port, "write");
    one.type("s1", long("snow"));
    one.type("s1", long("rain"));
    await vi.advanceTimersByTimeAsync(LONG_JOURNAL_WAIT_MS - 1);
    expect(writes).not.toHaveBeenCalled();
    if (save !== "none") await one.persistence.getState().save("all").catch(() => {});
    await vi.advanceTimersByTimeAsync(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(writes.mock.calls.map((c) => c[2])).toEqual(journaled ? [long("rain")] : []);
    if (save === "saved") expect(disk.get("s1")).toBe(long("rain"));
  });

  it.each([
    ["held before it writes", "hangs"],
    ["that then fails", "fails"],
  ] as const)("taken by a save %s, is journaled when its wait ends, and a page after a kill restores it whole", async (_name, save) => {
    vi.useFakeTimers();
    const program = fakeProgram();
    const disk = new Map([["s1", "<p>Snow.</p>"]]);
    const one = page(program, disk, save === "hangs" ? { saveHangs: true } : { saveFails: true });
    await one.persistence.getState().reopenProject("/books/winter");
    const writes = vi.spyOn(program.port, "write");
    one.type("s1", long("rain"));
    await vi.advanceTimersByTimeAsync(LONG_JOURNAL_WAIT_MS / 2);
    void one.persistence.getState().save("all").catch(() => {});
    await vi.advanceTimersByTimeAsync(LONG_JOURNAL_WAIT_MS / 2 + 1);
    await vi.advanceTimersByTimeAsync(1);
    expect(writes.mock.calls.map((c) => c[2])).toEqual([long("rain")]);
    expect(disk.get("s1")).toBe("<p>Snow.</p>");
    one.stop();
    vi.useRealTimers();
    const two = page(program, disk);
    expect(await two.recovery.resume()).toBe(true);
    expect(disk.get("s1")).toBe(long("rain"));
  });

  /** A page with "Winter" open, on fake timers; the journal's whole writes watched. */
  async function openWinter() {
    vi.useFakeTimers();
    const program = fakeProgram();
    const disk = new Map([["s1", "<p>Snow.</p>"]]);
    const one = page(program, disk, {});
    await one.persistence.getState().reopenProject("/books/winter");
    return { program, disk, one, writes: vi.spyOn(program.port, "write") };
  }

  it("that reaches the store after a save took the one before waits its own time, not the rest of the earlier wait", async () => {
    const { disk, one, writes } = await openWinter();
    one.type("s1", long("snow"));
    await vi.advanceTimersByTimeAsync(LONG_JOURNAL_WAIT_MS / 2);
    await one.persistence.getState().save("all");
    expect(disk.get("s1")).toBe(long("snow"));
    one.type("s1", long("rain"));
    await vi.advanceTimersByTimeAsync(LONG_JOURNAL_WAIT_MS / 2 + 1);
    expect(writes).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(LONG_JOURNAL_WAIT_MS / 2);
    await vi.advanceTimersByTimeAsync(1);
    expect(writes.mock.calls.map((c) => c[2])).toEqual([long("rain")]);
  });

  it("after a save took it once, is journaled in its gap whatever saves begin, and then goes by change", async () => {
    const { program, one, writes } = await openWinter();
    const changes = vi.spyOn(program.port, "change");
    one.type("s1", long("snow"));
    await one.persistence.getState().save("all");
    one.type("s1", long("rain"));
    await one.persistence.getState().save("all");
    await vi.advanceTimersByTimeAsync(LONG_JOURNAL_WAIT_MS + 1);
    expect(writes.mock.calls.map((c) => c[2])).toEqual([long("rain")]);
    one.type("s1", long("rain") + "<p>hail</p>");
    await vi.advanceTimersByTimeAsync(1);
    expect(changes.mock.calls.map((c) => c[2].text)).toEqual(["<p>hail</p>"]);
    expect(program.text("/books/winter", "scene:s1")).toBe(long("rain") + "<p>hail</p>");
  });
});

describe("the journal of a long scene opened from its file", () => {
  const PROJECT = "/books/winter";
  const FILE = `${PROJECT}/content/body/novel/001--s1.md`;
  const lines = Array.from({ length: LONG_JOURNAL_CHARS / 16 }, (_, i) => `Snow ${i} fell — “late”.`);

  /** The program, the scene file as read, and a page that opened it: its content is the file's build. */
  async function opened(options: { changedOnDisk?: boolean; editorOpenedOther?: boolean; readLater?: boolean } = {}) {
    const text = lines.join("\n");
    const program = fakeProgram(new Map([[FILE, options.changedOnDisk ? `${text}\nwritten by another program` : text]]));
    const html = sceneHtml(text);
    const disk = new Map([["s1", html]]);
    const one = page(program, disk);
    one.recovery.sceneFileRead(PROJECT, "s1", FILE, text, html);
    // The editor read it whole (its HTML of it is the open's here).
    const read = () => one.recovery.editorOpened("scene", "s1", options.editorOpenedOther ? `${html}<p>replayed</p>` : html, () => html);
    if (!options.readLater) read();
    await one.persistence.getState().reopenProject(PROJECT);
    const sent = countSent(program);
    return { program, disk, one, html, sent, read };
  }

  /** The text after `n` words typed into far paragraphs, one content write each. */
  const typed = (html: string, n: number) => {
    let text = html;
    for (let i = 1; i <= n; i++) {
      const at = text.indexOf(`Snow ${i * 1000} `) + 5;
      text = `${text.slice(0, at)}${"deep ".repeat(i % 3)}word${i}😀 ${text.slice(at)}`;
    }
    return text;
  };

  it("takes the editor's read of the text it opened with the read's number: the first write goes as the editor's own splice", async () => {
    const { program, one, html } = await opened({ readLater: true });
    const changes = vi.spyOn(program.port, "change");
    one.recovery.editorOpened("scene", "s1", html, () => ({ html, read: 7 }));
    // The write made from that read: a word written again as itself before the new one, which a
    // comparison of the two texts would find as the new word alone.
    const splice = { at: html.indexOf("Snow 500 "), removed: 9, text: "Snow 500 deep " };
    const text = applySplice(html, splice);
    one.editor.getState().updateSceneContent("s1", text);
    one.recovery.record("scene", "s1", text, { read: 8, from: 7, splice });
    await vi.waitFor(() => expect(program.journals.get(PROJECT)?.get("scene:s1")?.source?.changes).toHaveLength(1));
    expect(changes.mock.calls.map((c) => c[2].text)).toEqual(["Snow 500 deep "]);
    // A page after a kill builds the text again from the file and the change.
    one.stop();
    const second = page(program, new Map([["s1", html]]));
    expect(await second.recovery.resume()).toBe(true);
    expect(second.editor.getState().scenes[0]!.content).toBe(text);
  });

  it("sends under a twentieth of the text from the open to the tenth change, and a page after a kill restores each word", async () => {
    const { program, disk, one, html, sent } = await opened();
    for (let n = 1; n <= 10; n++) {
      one.type("s1", typed(html, n));
      await flush();
    }
    await vi.waitFor(() => expect(program.journals.get(PROJECT)?.get("scene:s1")?.seq).toBeGreaterThan(0));
    await vi.waitFor(() => expect((program.journals.get(PROJECT)!.get("scene:s1")!.source?.changes.length)).toBe(10));
    expect(sent.chars).toBeLessThan(html.length / 20);
    expect(program.journals.get(PROJECT)!.get("scene:s1")!.source!.file).toBe(lines.join("\n"));
    // Saved, then typed on: the journal goes on from the file as it was read.
    await one.persistence.getState().save("all");
    await flush();
    expect(program.keys(PROJECT)).toEqual([]);
    one.type("s1", typed(html, 11));
    await vi.waitFor(() => expect(program.keys(PROJECT)).toEqual(["scene:s1"]));
    expect(sent.chars).toBeLessThan(html.length / 20);
    one.stop();
    // The program is killed; the next one's page opens the project and builds the text again.
    const second = page(program, new Map(disk));
    expect(await second.recovery.resume()).toBe(true);
    expect(second.editor.getState().scenes[0]!.content).toBe(typed(html, 11));
    expect(program.keys(PROJECT)).toEqual([]);
  });

  it.each([
    ["before its wait ends", "none"],
    ["while a save that took the text runs and then fails", "failed"],
    ["while a save that took the text runs and then writes it", "saved"],
  ] as const)("typed into before the editor read it whole is taken from the file when the read comes %s; a kill after it loses no word", async (_name, save) => {
    vi.useFakeTimers();
    const { program, disk, one, html, sent, read } = await opened({ readLater: true });
    const writes = vi.spyOn(program.port, "write");
    one.type("s1", typed(html, 1));
    one.type("s1", typed(html, 2));
    if (save !== "none") one.persistence.setState({ isSaving: true });
    await vi.advanceTimersByTimeAsync(LONG_JOURNAL_WAIT_MS / 2);
    read();
    await vi.advanceTimersByTimeAsync(100);
    if (save === "failed") one.persistence.setState({ isSaving: false, saveError: "Read-only file system" });
    if (save === "saved") {
      disk.set("s1", typed(html, 2));
      one.persistence.setState({ isSaving: false, lastSavedAt: "after the read" });
    }
    one.type("s1", typed(html, 3));
    await vi.advanceTimersByTimeAsync(2 * LONG_JOURNAL_WAIT_MS);
    vi.useRealTimers();
    expect(writes).not.toHaveBeenCalled();
    expect(sent.chars).toBeLessThan(html.length / 20);
    const entry = program.journals.get(PROJECT)!.get("scene:s1")!;
    expect(entry.source!.file).toBe(lines.join("\n"));
    // One change for each of the two stretches typed before the read, one for the write after it.
    expect(entry.source!.changes).toHaveLength(3);
    one.stop();
    const second = page(program, new Map(disk));
    expect(await second.recovery.resume()).toBe(true);
    expect(second.editor.getState().scenes[0]!.content).toBe(typed(html, 3));
  });

  it("as a section is journaled from its file too, and a page after a kill restores each word", async () => {
    const text = lines.join("\n");
    const file = `${PROJECT}/content/frontMatter/preface.md`;
    const program = fakeProgram(new Map([[file, text]]));
    const html = sceneHtml(text);
    const disk = new Map([["f1", html]]);
    const one = page(program, disk);
    one.recovery.sceneFileRead(PROJECT, "f1", file, text, html, "section");
    one.recovery.editorOpened("section", "f1", html, () => html);
    await one.persistence.getState().reopenProject(PROJECT);
    const writes = vi.spyOn(program.port, "write");
    for (let n = 1; n <= 3; n++) {
      one.recovery.record("section", "f1", typed(html, n));
      await flush();
    }
    await vi.waitFor(() => expect(program.journals.get(PROJECT)?.get("section:f1")?.source?.changes.length).toBe(3));
    expect(writes).not.toHaveBeenCalled();
    expect(program.journals.get(PROJECT)!.get("section:f1")!.source!.file).toBe(text);
    one.stop();
    const second = page(program, new Map(disk));
    expect(await second.recovery.resume()).toBe(true);
    expect(second.editor.getState().frontMatter[0]!.content).toBe(typed(html, 3));
  });

  it("replayed after a kill goes on by change from the journal's text, and a second kill loses no word", async () => {
    const { program, disk, one, html } = await opened();
    one.type("s1", typed(html, 3));
    await vi.waitFor(() => expect(program.journals.get(PROJECT)?.get("scene:s1")?.source?.changes.length).toBe(1));
    one.stop();
    // The next page replays and saves the text; its editor opens that text, not the file's build.
    const second = page(program, disk);
    second.recovery.sceneFileRead(PROJECT, "s1", FILE, lines.join("\n"), html);
    expect(await second.recovery.resume()).toBe(true);
    expect(disk.get("s1")).toBe(typed(html, 3));
    second.recovery.editorOpened("scene", "s1", typed(html, 3), () => typed(html, 3));
    const sent = countSent(program);
    vi.useFakeTimers();
    for (let n = 4; n <= 6; n++) second.type("s1", typed(html, n));
    await vi.advanceTimersByTimeAsync(LONG_JOURNAL_WAIT_MS + 100);
    vi.useRealTimers();
    expect(sent.chars).toBeLessThan(html.length / 20);
    expect(program.keys(PROJECT)).toEqual(["scene:s1"]);
    second.stop();
    const third = page(program, new Map(disk));
    expect(await third.recovery.resume()).toBe(true);
    expect(third.editor.getState().scenes[0]!.content).toBe(typed(html, 6));
  });

  it.each([
    ["whose file another program changed since the open", { changedOnDisk: true }],
    ["that the editor opened as another text than its file's", { editorOpenedOther: true }],
    ["typed into while the editor's read of it never comes", { readLater: true }],
  ])("%s goes whole, the newest text", async (_name, options) => {
    vi.useFakeTimers();
    const { program, one, html } = await opened(options);
    one.type("s1", typed(html, 1));
    one.type("s1", typed(html, 2));
    await vi.advanceTimersByTimeAsync(LONG_JOURNAL_WAIT_MS + 100);
    vi.useRealTimers();
    expect(program.journals.get(PROJECT)!.get("scene:s1")!.source).toBeUndefined();
    expect(program.text(PROJECT, "scene:s1")).toBe(typed(html, 2));
  });

  it.each([
    ["set aside, out of reach of later typing and saves", false],
    ["left in the journal when it cannot be set aside", true],
  ])("that its file no longer builds is kept and the author told, nothing of it put in: %s", async (_name, keepingFails) => {
    const { program, disk, one, html } = await opened();
    one.type("s1", typed(html, 3));
    await vi.waitFor(() => expect(program.journals.get(PROJECT)?.get("scene:s1")?.source?.changes.length).toBe(1));
    one.stop();
    const held = structuredClone(program.journals.get(PROJECT)!.get("scene:s1")!);
    if (keepingFails) program.failKeeping();
    // A build that differs by one character from the one the changes were made to.
    const second = page(program, new Map(disk), { sceneHtml: (file) => sceneHtml(file).replace("Snow 7 ", "Snow 7!") });
    await second.recovery.resume();
    expect(second.editor.getState().scenes[0]!.content).toBe(html);
    expect(useRecoveryNotice.getState().text).toMatch(/could not be restored exactly; it was kept as it is/);
    if (keepingFails) {
      expect(program.keys(PROJECT)).toEqual(["scene:s1"]);
      expect(program.kept).toEqual([]);
      return;
    }
    expect(useRecoveryNotice.getState().text).toContain(`kept as it is in “${PROJECT}.kept.jsonl”`);
    expect(program.kept).toEqual([{ key: "scene:s1", ...held }]);
    // The author types in that scene and saves: what was kept stays as it was.
    vi.useFakeTimers();
    second.type("s1", typed(html, 4));
    await vi.advanceTimersByTimeAsync(LONG_JOURNAL_WAIT_MS + 100);
    vi.useRealTimers();
    expect(program.keys(PROJECT)).toEqual(["scene:s1"]);
    await second.persistence.getState().save("all");
    await flush();
    expect(program.keys(PROJECT)).toEqual([]);
    expect(program.kept).toEqual([{ key: "scene:s1", ...held }]);
  });
});
