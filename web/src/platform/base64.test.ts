import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHostkit, installFakeHostkit, uninstallFakeHostkit } from "../test/fakeHostkit";
import { readFile, writeFile } from ".";
import { PIECE_CHARS } from "./bridge";
import { serveFileReads } from "./fakeFileReads";

let host: FakeHostkit;

// Index of the first byte that differs (-1 when equal); cheaper than a deep equality on big arrays.
function firstDifference(a: Uint8Array, b: Uint8Array): number {
  for (let i = 0; i < Math.max(a.length, b.length); i++) if (a[i] !== b[i]) return i;
  return -1;
}

beforeEach(() => {
  host = installFakeHostkit();
});

afterEach(() => {
  uninstallFakeHostkit();
});

describe("bytes over the channel", () => {
  it("sends write_file data as standard base64", async () => {
    await writeFile("/p/a.bin", new Uint8Array([0, 1, 127, 128, 255, 0xc3, 0xa9]));
    expect(host.calls[0]).toStrictEqual({
      name: "plugin:fs|write_file",
      args: { path: "/p/a.bin", data: "AAF/gP/DqQ==" },
    });
  });

  it("decodes read_file's base64 answer", async () => {
    host.respond("plugin:fs|read_file", () => ({ data: "AAF/gP/DqQ==", size: 7, version: "1" }));
    expect(Array.from(await readFile("/p/a.bin"))).toEqual([0, 1, 127, 128, 255, 0xc3, 0xa9]);
  });

  it.each([
    ["empty", new Uint8Array()],
    ["non-ASCII text", new TextEncoder().encode("Café — ünïcødé 📖 «»")],
    ["every byte value", Uint8Array.from({ length: 256 }, (_, i) => i)],
    // Longer than one encoding chunk, to cross the chunk border.
    ["a large file", Uint8Array.from({ length: 100_003 }, (_, i) => (i * 7919) & 0xff)],
  ])("round-trips %s", async (_label, bytes) => {
    let stored = "";
    host.respond("plugin:fs|write_file", (args) => {
      stored = args.data as string;
      return null;
    });
    await writeFile("/p/f", bytes, { append: true });
    expect(stored).toMatch(/^[A-Za-z0-9+/]*={0,2}$/);
    serveFileReads(host, new Map([["/p/f", Uint8Array.from(atob(stored), (c) => c.charCodeAt(0))]]));
    const back = await readFile("/p/f");
    expect(back).toBeInstanceOf(Uint8Array);
    expect(firstDifference(back, bytes)).toBe(-1);
  });
});

describe("a long read_file answer", () => {
  // Past several slices, ending with each padding.
  it.each([0, 1, 2])("is decoded a slice at a time, the bytes whole (%i bytes over a multiple of 3)", async (over) => {
    const bytes = Uint8Array.from({ length: 3 * PIECE_CHARS + 3 * 1000 + over }, (_, i) => (i * 7919 + (i >> 9)) & 0xff);
    serveFileReads(host, new Map([["/p/long.bin", bytes]]));
    const decoded = vi.spyOn(globalThis, "atob");
    const back = await readFile("/p/long.bin");
    const longest = Math.max(...decoded.mock.calls.map(([t]) => t.length));
    decoded.mockRestore();
    expect(longest).toBeLessThanOrEqual(PIECE_CHARS);
    expect(back.length).toBe(bytes.length);
    expect(firstDifference(back, bytes)).toBe(-1);
  });
});
