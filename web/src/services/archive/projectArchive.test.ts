import { createHash } from "node:crypto";
import JSZip from "jszip";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createFakeFs, type FakeFs } from "../project/fakeFs";
import { createFileSystem } from "../project/fileSystem";
import { archiveSlug, backupTimestamp, createProjectArchive } from "./projectArchive";
import { withDeclaredSize, zipOf } from "./zipFixtures";
import { MB } from "./zipLimits";
import { TYPING_IDLE_MS, noteTypedKey } from "../../utils/typingGap";
import * as platformFs from "../../platform/fs";
import { READ_STRETCH_BYTES } from "../../platform/fs";
import { serveFileReads } from "../../platform/fakeFileReads";
import { type FakeHostkit, installFakeHostkit, uninstallFakeHostkit } from "../../test/fakeHostkit";

const enc = new TextEncoder();
const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0xff, 0xfe, 0x80, 0x00]);

let fake: FakeFs;
let clock: Date;
let dialogAnswers: (string | null)[];
const archive = () =>
  createProjectArchive({
    api: fake,
    fs: createFileSystem(fake),
    now: () => clock,
    dialogs: {
      open: (async () => dialogAnswers.shift() ?? null) as never,
      save: async () => dialogAnswers.shift() ?? null,
    },
  });

function put(path: string, data: string | Uint8Array) {
  fake.dirs.add(path.slice(0, path.lastIndexOf("/")));
  for (let d = path.slice(0, path.lastIndexOf("/")); d !== ""; d = d.slice(0, d.lastIndexOf("/"))) fake.dirs.add(d);
  fake.files.set(path, typeof data === "string" ? enc.encode(data) : data);
}

function makeProject(root: string, id: string) {
  put(`${root}/project.json`, JSON.stringify({ id, title: "Novel" }));
  put(`${root}/content/body/chapter/001--scene.md`, "---\nid: s\n---\n\nText\n");
  put(`${root}/assets/covers/final-cover.png`, PNG);
  put(`${root}/.DS_Store`, "junk");
  put(`${root}/.git/config`, "junk");
  fake.dirs.add(`${root}/styles`);
}

beforeEach(() => {
  fake = createFakeFs();
  clock = new Date(Date.UTC(2024, 2, 5, 14, 22, 10));
  dialogAnswers = [];
  makeProject("/home/w/novel", "projectA");
});

describe("archives", () => {
  it("packs the folder at the root, skipping hidden entries, with fixed dates", async () => {
    const zip = await JSZip.loadAsync(await archive().createArchiveBytes("/home/w/novel"));
    const names = Object.keys(zip.files).sort();
    expect(names).toEqual([
      "assets/",
      "assets/covers/",
      "assets/covers/final-cover.png",
      "content/",
      "content/body/",
      "content/body/chapter/",
      "content/body/chapter/001--scene.md",
      "project.json",
      "styles/",
    ]);
    expect(zip.file("project.json")!.date.toISOString()).toBe("2000-01-01T00:00:00.000Z");
  });

  it("gives identical archives for an unchanged folder", async () => {
    const a = await archive().createArchiveBytes("/home/w/novel");
    const b = await archive().createArchiveBytes("/home/w/novel");
    expect(b).toEqual(a);
  });

  it("restores binary files byte for byte", async () => {
    const bytes = await archive().createArchiveBytes("/home/w/novel");
    const dest = await archive().restoreArchiveBytes(bytes, "/home/w/restored");
    expect(dest).toBe("/home/w/restored");
    expect(fake.files.get("/home/w/restored/assets/covers/final-cover.png")).toEqual(PNG);
    expect(new TextDecoder().decode(fake.files.get("/home/w/restored/project.json"))).toContain("projectA");
    expect(fake.dirs.has("/home/w/restored/styles")).toBe(true);
    expect(fake.files.has("/home/w/restored/.DS_Store")).toBe(false);
    await expect(archive().restoreArchiveBytes(bytes, "/home/w/restored")).rejects.toThrow("already exists");
  });

  it("puts a cloud copy back into its own folder: the archive's files replace, the others stay", async () => {
    const bytes = await archive().createArchiveBytes("/home/w/novel");
    await archive().restoreArchiveBytes(bytes, "/home/w/back");
    fake.files.set("/home/w/back/project.json", new TextEncoder().encode('{"id":"changed"}'));
    fake.files.set("/home/w/back/notes-only-here.txt", new TextEncoder().encode("mine"));
    expect(await archive().restoreArchiveBytes(bytes, "/home/w/back", { overExisting: true })).toBe("/home/w/back");
    expect(new TextDecoder().decode(fake.files.get("/home/w/back/project.json"))).toContain("projectA");
    expect(new TextDecoder().decode(fake.files.get("/home/w/back/notes-only-here.txt"))).toBe("mine");
  });

  it("skips entries that would leave the destination", async () => {
    const zip = new JSZip();
    zip.file("project.json", "{}");
    zip.file("../evil.txt", "x");
    zip.file("a/../../evil2.txt", "x");
    zip.file("/abs.txt", "x");
    await archive().restoreArchiveBytes(await zip.generateAsync({ type: "uint8array" }), "/home/w/r");
    expect([...fake.files.keys()].filter((p) => p.includes("evil") || p.includes("abs"))).toEqual([]);
    expect(fake.files.has("/home/w/r/project.json")).toBe(true);
  });

  it.each([
    [
      "an entry declared larger than 256 MB",
      async () => withDeclaredSize(await zipOf({ "project.json": "{}", "assets/big.png": "x" }), "assets/big.png", 300 * MB),
      "“r” cannot be read: its file “assets/big.png” unpacks to more than the 256 MB one file may be.",
      false,
    ],
    [
      "an entry that unpacks to more than its header says",
      async () => withDeclaredSize(await zipOf({ "project.json": "{}", "assets/big.png": new Uint8Array(2 * MB) }), "assets/big.png", 100),
      "“r” is damaged: its file “assets/big.png” holds more data than its header says, so it was not read.",
      true,
    ],
    ["bytes that are no ZIP file", async () => enc.encode("not a zip"), "This archive is damaged or not a ZIP file: “r”.", false],
  ])("refuses %s", async (_name, make, message, started) => {
    await expect(archive().restoreArchiveBytes(await make(), "/home/w/r")).rejects.toThrow(message);
    // Sizes are checked before anything is written; a lying entry is stopped where it lies.
    expect(fake.dirs.has("/home/w/r")).toBe(started);
    expect(fake.files.has("/home/w/r/assets/big.png")).toBe(false);
  });

  it("restores a chosen archive into a folder named after it, never over an existing one", async () => {
    fake.files.set("/dl/Novel.ZIP", await archive().createArchiveBytes("/home/w/novel"));
    fake.dirs.add("/dl");
    fake.dirs.add("/books");
    dialogAnswers = ["/dl/Novel.ZIP", "/books"];
    expect(await archive().restoreProjectArchive()).toBe("/books/Novel");
    dialogAnswers = ["/dl/Novel.ZIP", "/books"];
    await expect(archive().restoreProjectArchive()).rejects.toThrow('A folder named "Novel" already exists at this location.');
  });

  it("exports to the chosen path and offers the slug as the name", async () => {
    let offered: unknown;
    const a = createProjectArchive({
      api: fake,
      fs: createFileSystem(fake),
      dialogs: { open: (async () => null) as never, save: async (o) => ((offered = o?.defaultPath), "/home/w/out.zip") },
    });
    expect(await a.downloadProjectArchive({ projectPath: "/home/w/novel", projectTitle: "Café Noir" })).toBe("/home/w/out.zip");
    expect(offered).toBe("caf-noir.zip");
    expect(fake.files.has("/home/w/out.zip")).toBe(true);
  });

  it.each([
    ["Café Noir", "caf-noir"],
    ["  The   Long Road! ", "the-long-road"],
    ["未来", ""],
  ])("archiveSlug(%j)", (title, slug) => expect(archiveSlug(title)).toBe(slug));

  it("stamps backups in UTC", () => expect(backupTimestamp(clock)).toBe("2024-03-05_14-22-10"));
});

describe("automatic backups", () => {
  const backups = () => [...fake.files.keys()].filter((p) => p.startsWith("/bk/")).sort();
  const backupOf = (path: string, title: string) =>
    archive().createAutoBackup({ projectPath: path, projectTitle: title, backupDir: "/bk", maxBackups: 3 });

  it("keeps the newest backups up to the limit", async () => {
    const made: string[] = [];
    for (let i = 0; i < 4; i++) {
      clock = new Date(Date.UTC(2024, 2, 5, 14, 22, 10 + i));
      const r = await backupOf("/home/w/novel", "Novel");
      expect(r.ok).toBe(true);
      if (r.ok) made.push(r.path);
    }
    expect(backups()).toEqual(made.slice(1));
    expect(made[0]).toMatch(/^\/bk\/novel_backup_2024-03-05_14-22-10_[0-9a-z]+\.zip$/);
  });

  it("counts each project's backups apart, even under one title", async () => {
    makeProject("/home/w/other", "projectB");
    for (let i = 0; i < 3; i++) {
      clock = new Date(Date.UTC(2024, 2, 5, 10, 0, i));
      await backupOf("/home/w/other", "Novel");
    }
    for (let i = 0; i < 5; i++) {
      clock = new Date(Date.UTC(2024, 2, 5, 11, 0, i));
      await backupOf("/home/w/novel", "Novel");
    }
    const all = backups();
    const early = all.filter((p) => p.includes("_10-00-"));
    const late = all.filter((p) => p.includes("_11-00-"));
    expect(early).toHaveLength(3);
    expect(late).toHaveLength(3);
    expect(late.every((p) => p > "/bk/novel_backup_2024-03-05_11-00-01")).toBe(true);
  });

  it("reads the project's files in gaps of the typing, and packs them all", async () => {
    const reads = () => fake.calls.filter((c) => c.op === "readFile");
    const whole = await backupOf("/home/w/novel", "Novel");
    const first = whole.ok ? fake.files.get(whole.path) : undefined;
    fake.calls.length = 0;
    vi.useFakeTimers();
    try {
      noteTypedKey();
      clock = new Date(Date.UTC(2024, 2, 5, 14, 23, 0));
      const backup = backupOf("/home/w/novel", "Novel");
      await vi.advanceTimersByTimeAsync(TYPING_IDLE_MS / 2);
      expect(reads()).toEqual([]);
      await vi.advanceTimersByTimeAsync(TYPING_IDLE_MS);
      const r = await backup;
      expect(r.ok).toBe(true);
      if (r.ok) expect(fake.files.get(r.path)).toEqual(first);
    } finally {
      vi.useRealTimers();
    }
    expect(reads().map((c) => c.path)).toEqual(["/home/w/novel/assets/covers/final-cover.png", "/home/w/novel/content/body/chapter/001--scene.md", "/home/w/novel/project.json"]);
  });

  it("reports a failed write without raising", async () => {
    fake.fault = (op) => {
      if (op === "writeFile") throw new Error("disk full");
    };
    const r = await backupOf("/home/w/novel", "Novel");
    expect(r).toEqual({ ok: false, error: "disk full" });
  });
});

describe("an archive packed from the program's reads", () => {
  // A fixture project whose scene is read in several stretches: its archive's bytes are those of
  // the project read whole, file by file (the digest was taken so).
  const ARCHIVE_SHA256 = "67d0600bed74f3182d5daf3378b3a33a507ba81cced63d4bcfd796036e5ad3c7";
  let host: FakeHostkit;
  beforeEach(() => {
    host = installFakeHostkit();
  });
  afterEach(() => uninstallFakeHostkit());

  it("holds every byte of the files as they were read whole", async () => {
    const words = ["Snow", "fell", "on", "the", "café", "—", "“quiet”", "ünïcødé", "📖", "harbour.\n\n"];
    const scene = enc.encode(`---\nid: long\n---\n\n${Array.from({ length: 260_000 }, (_, i) => words[(i * 7) % words.length]).join(" ")}`);
    expect(scene.length).toBeGreaterThan(2 * READ_STRETCH_BYTES);
    const files = new Map<string, Uint8Array>([
      ["/home/w/long/project.json", enc.encode(JSON.stringify({ id: "long", title: "Long" }))],
      ["/home/w/long/content/body/one/001--long.md", scene],
      ["/home/w/long/content/body/one/_meta.yaml", enc.encode("title: One\n")],
      ["/home/w/long/assets/covers/cover.png", PNG],
    ]);
    const served = serveFileReads(host, files);
    const bytes = await createProjectArchive({ api: platformFs, fs: createFileSystem(platformFs) }).createArchiveBytes("/home/w/long");
    expect(served.reads.filter((r) => r.path.endsWith("001--long.md")).length).toBe(Math.ceil(scene.length / READ_STRETCH_BYTES));
    expect(createHash("sha256").update(bytes).digest("hex")).toBe(ARCHIVE_SHA256);
  });
});
