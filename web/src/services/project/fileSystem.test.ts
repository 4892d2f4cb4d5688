import { describe, expect, it } from "vitest";

import { createFakeFs } from "./fakeFs";
import { createFileSystem, normalizePath } from "./fileSystem";

const P = "/books/novel";
const text = (bytes: Uint8Array | undefined) => (bytes ? new TextDecoder().decode(bytes) : undefined);

function setup() {
  const fake = createFakeFs();
  fake.dirs.add("/books").add(P);
  return { fake, fs: createFileSystem(fake) };
}

describe("normalizePath", () => {
  it.each<[unknown, unknown]>([
    ["C:\\Books\\Novel\\", "C:/Books/Novel"],
    ["/a/b//", "/a/b"],
    ["", ""],
    [null, null],
    [undefined, undefined],
    [7, 7],
  ])("normalizePath(%j) = %j", (input, output) => expect(normalizePath(input)).toBe(output));
});

describe("atomic writes", () => {
  it("creates missing parent folders and leaves no temporary", async () => {
    const { fake, fs } = setup();
    await fs.writeFile(P, "reference/characters/ann.json", "{}");
    expect(text(fake.files.get(`${P}/reference/characters/ann.json`))).toBe("{}");
    expect([...fake.files.keys()]).toStrictEqual([`${P}/reference/characters/ann.json`]);
  });

  it("writes each file with one call of the plug-in", async () => {
    const { fake, fs } = setup();
    await fs.writeFile(P, "content/body/one/a.md", "1");
    await fs.writeFile(P, "content/body/one/a.md", "2");
    await fs.writeBinaryFile(P, "assets/a.png", new Uint8Array([1]));
    await fs.writeProjectJson(P, { id: "p" });
    expect(fake.calls).toStrictEqual([
      { op: "writeTextFileAtomic", path: `${P}/content/body/one/a.md` },
      { op: "writeTextFileAtomic", path: `${P}/content/body/one/a.md` },
      { op: "writeFileAtomic", path: `${P}/assets/a.png` },
      { op: "writeTextFileAtomic", path: `${P}/project.json` },
    ]);
    expect(text(fake.files.get(`${P}/content/body/one/a.md`))).toBe("2");
  });

  it.each(["writeFile", "rename"])("a failing %s keeps the old file and removes the temporary", async (failing) => {
    const { fake, fs } = setup();
    await fs.writeFile(P, "a.md", "old");
    fake.fault = (op) => {
      if (op === failing) throw new Error("disk full");
    };
    await expect(fs.writeFile(P, "a.md", "new")).rejects.toThrow("disk full");
    expect([...fake.files.keys()]).toStrictEqual([`${P}/a.md`]);
    expect(text(fake.files.get(`${P}/a.md`))).toBe("old");
  });

  it("writes project.json pretty and without trailing newline", async () => {
    const { fake, fs } = setup();
    await fs.writeProjectJson(P, { id: "p", title: "T" });
    expect(text(fake.files.get(`${P}/project.json`))).toBe('{\n  "id": "p",\n  "title": "T"\n}');
    expect(await fs.readProjectJson(P)).toStrictEqual({ id: "p", title: "T" });
  });
});

describe("listing", () => {
  it("lists a missing folder as empty and splits files from folders", async () => {
    const { fs } = setup();
    expect(await fs.listDirectory(P, "content/body")).toStrictEqual([]);
    await fs.writeFile(P, "content/body/one/_meta.yaml", "id: c");
    await fs.writeFile(P, "content/body/x.md", "");
    expect(await fs.listSubdirectories(P, "content/body")).toStrictEqual(["one"]);
    expect(await fs.listDirectory(P, "content/body")).toStrictEqual(["x.md"]);
  });

  it("raises other listing errors", async () => {
    const { fake, fs } = setup();
    fake.fault = (op) => {
      if (op === "readDir") throw new Error("Permission denied");
    };
    await expect(fs.listDirectory(P, "content")).rejects.toThrow("Permission denied");
  });
});

describe("transactions", () => {
  it("removes the marker after success and keeps it after a failure", async () => {
    const { fake, fs } = setup();
    expect(await fs.withTransaction(P, { operation: "deleteChapter", chapterIdSuffix: "abc123" }, async () => 5)).toBe(5);
    expect(fake.files.has(`${P}/proselane-txn.json`)).toBe(false);

    await expect(
      fs.withTransaction(P, { operation: "deletePart", partIdSuffix: "xyz" }, async () => {
        throw new Error("boom");
      }),
    ).rejects.toThrow("boom");
    const marker = await fs.readInterruptedTransaction(P);
    expect(marker).toMatchObject({ operation: "deletePart", partIdSuffix: "xyz" });
    expect(Object.keys(marker ?? {})[0]).toBe("startedAt");
    await fs.clearInterruptedTransaction(P);
    expect(await fs.readInterruptedTransaction(P)).toBeNull();
  });

  it("runs without a marker when no project is open", async () => {
    const { fake, fs } = setup();
    expect(await fs.withTransaction(null, { operation: "x" }, async () => "ok")).toBe("ok");
    expect(fake.files.size).toBe(0);
  });

  it("reads an unreadable marker as null", async () => {
    const { fs } = setup();
    await fs.writeFile(P, "proselane-txn.json", "{ not json");
    expect(await fs.readInterruptedTransaction(P)).toBeNull();
  });
});

describe("cleanupStaleTempFiles", () => {
  it("deletes temporaries in the root and scanned folders only", async () => {
    const { fake, fs } = setup();
    const paths = [
      "project.json.pl-tmp-3-abc",
      "content/body/one/001--untitled.md.pl-tmp-7-k3j9qz",
      "content/body/one/001--untitled.md",
      "content/body/.hidden/x.pl-tmp",
      "assets/covers/a.png.pl-tmp-1-a",
      "knowledge/chat/c.json.pl-tmp",
    ];
    for (const p of paths) await fs.writeFile(P, p, "");
    expect(await fs.cleanupStaleTempFiles(P)).toBe(3);
    const left = [...fake.files.keys()].map((k) => k.slice(P.length + 1)).sort();
    expect(left).toStrictEqual([
      "assets/covers/a.png.pl-tmp-1-a",
      "content/body/.hidden/x.pl-tmp",
      "content/body/one/001--untitled.md",
    ]);
  });
  it("reads the chapter folders side by side, not one round trip after another", async () => {
    const fake = createFakeFs();
    fake.dirs.add("/books").add(P);
    const fs = createFileSystem(fake);
    for (let i = 0; i < 12; i++) await fs.writeFile(P, `content/body/ch-${i}/s.md.pl-tmp`, "");
    let open = 0;
    let most = 0;
    const readDir = fake.readDir.bind(fake);
    fake.readDir = async (path: string) => {
      most = Math.max(most, ++open);
      await new Promise((r) => setTimeout(r, 1));
      open--;
      return readDir(path);
    };
    expect(await fs.cleanupStaleTempFiles(P)).toBe(12);
    expect(most).toBeGreaterThanOrEqual(12);
  });
});

describe("copyDirectoryRecursive", () => {
  it("copies bytes, hidden entries and sub-folders", async () => {
    const { fake, fs } = setup();
    await fs.writeBinaryFile(P, "assets/a.bin", new Uint8Array([0, 255, 10]));
    await fs.writeFile(P, ".hidden", "h");
    await fs.copyDirectoryRecursive(P, "/books/copy");
    expect([...(fake.files.get("/books/copy/assets/a.bin") ?? [])]).toStrictEqual([0, 255, 10]);
    expect(text(fake.files.get("/books/copy/.hidden"))).toBe("h");
  });
});
