import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeHostkit, installFakeHostkit, uninstallFakeHostkit } from "../test/fakeHostkit";
import { READ_STRETCH_BYTES, READ_STRETCH_TRIES, readFile } from "./fs";
import { serveFileReads } from "./fakeFileReads";

let host: FakeHostkit;

beforeEach(() => {
  host = installFakeHostkit();
});

afterEach(() => {
  uninstallFakeHostkit();
});

const bytesOf = (length: number, seed = 0) => Uint8Array.from({ length }, (_, i) => (i * 7919 + seed + (i >> 9)) & 0xff);
const same = (a: Uint8Array, b: Uint8Array) => a.length === b.length && a.every((v, i) => v === b[i]);

describe("a file read in stretches", () => {
  it.each([
    ["empty", 0],
    ["short", 1000],
    ["exactly one stretch", READ_STRETCH_BYTES],
    ["one byte over a stretch", READ_STRETCH_BYTES + 1],
    ["a long scene", 5 * 1024 * 1024 + 7],
  ])("%s: asked a stretch at a time from where the last ended, the bytes whole", async (_label, size) => {
    const bytes = bytesOf(size);
    const served = serveFileReads(host, new Map([["/p/scene.md", bytes]]));
    const back = await readFile("/p/scene.md");
    expect(same(back, bytes)).toBe(true);
    const stretches = Math.max(1, Math.ceil(size / READ_STRETCH_BYTES));
    expect(served.reads).toEqual(Array.from({ length: stretches }, (_, i) => ({ path: "/p/scene.md", offset: i * READ_STRETCH_BYTES, length: READ_STRETCH_BYTES })));
  });

  it("is read again from its start when it is replaced between stretches, never with the bytes of both", async () => {
    const before = bytesOf(2 * READ_STRETCH_BYTES + 10, 1);
    const after = bytesOf(2 * READ_STRETCH_BYTES + 20, 2);
    const served = serveFileReads(host, new Map([["/p/scene.md", before]]));
    served.beforeRead = (read) => {
      // A save replaces the file after its first stretch was read.
      if (served.reads.length === 2) {
        served.files.set(read.path, after);
        served.versions.set(read.path, "2");
      }
    };
    const back = await readFile("/p/scene.md");
    expect(same(back, after)).toBe(true);
    expect(served.reads.map((r) => r.offset)).toEqual([0, READ_STRETCH_BYTES, 0, READ_STRETCH_BYTES, 2 * READ_STRETCH_BYTES]);
  });

  it("is read whole in one answer when it changes at every try", async () => {
    let bytes = bytesOf(2 * READ_STRETCH_BYTES, 3);
    const served = serveFileReads(host, new Map([["/p/log.txt", bytes]]));
    served.beforeRead = (read) => {
      if (read.offset === 0 || read.offset === undefined) return;
      bytes = bytesOf(bytes.length + 1, 3);
      served.files.set(read.path, bytes);
      served.versions.set(read.path, String(bytes.length));
    };
    const back = await readFile("/p/log.txt");
    expect(same(back, bytes)).toBe(true);
    expect(served.reads.filter((r) => r.offset === 0)).toHaveLength(READ_STRETCH_TRIES);
    expect(served.reads.at(-1)).toEqual({ path: "/p/log.txt", offset: undefined, length: undefined });
  });

  it("fails as the program's read fails", async () => {
    serveFileReads(host, new Map());
    await expect(readFile("/p/missing.md")).rejects.toMatch("No such file or directory");
  });
});
