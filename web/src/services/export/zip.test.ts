// The ZIP writer over the platform's deflate: what it writes reads back whole through a ZIP
// reader that checks every entry's CRC, names in UTF-8 included, and its CRC is the standard one.
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import JSZip from "jszip";
import { describe, expect, it } from "vitest";
import { crc32, nativeDeflate, zipDeflated } from "./zip";

describe("the ZIP writer", () => {
  it("computes the standard CRC-32", () => {
    expect(crc32(new TextEncoder().encode("123456789"))).toBe(0xcbf43926);
    expect(crc32(new Uint8Array())).toBe(0);
  });

  it("writes entries that a checking reader takes back whole, in their order", async () => {
    expect(nativeDeflate()).toBe(true);
    const long = "<w:p><w:r><w:t>Snow fell on the pass.</w:t></w:r></w:p>".repeat(20000);
    const binary = Uint8Array.from({ length: 70000 }, (_, i) => (i * 7919) % 251);
    const entries: [string, string | Uint8Array][] = [
      ["[Content_Types].xml", "<Types/>"],
      ["word/document.xml", long],
      ["word/media/image1.png", binary],
      ["word/empty.xml", ""],
      ["word/caf\u00e9 \u2014 \u4e2d.xml", "\u00e9\u2014\u4e2d"],
    ];
    const bytes = await zipDeflated(entries, new Date(2026, 0, 2, 3, 4, 6));
    expect(bytes.length).toBeLessThan(long.length / 20);
    const zip = await JSZip.loadAsync(bytes, { checkCRC32: true });
    expect(Object.keys(zip.files)).toEqual(entries.map(([name]) => name));
    expect(await zip.file("word/document.xml")!.async("string")).toBe(long);
    expect(await zip.file("word/media/image1.png")!.async("uint8array")).toEqual(binary);
    expect(await zip.file("word/empty.xml")!.async("string")).toBe("");
    expect(await zip.file("word/caf\u00e9 \u2014 \u4e2d.xml")!.async("string")).toBe("\u00e9\u2014\u4e2d");
    const date = zip.file("[Content_Types].xml")!.date;
    expect([date.getFullYear(), date.getMonth(), date.getDate(), date.getHours(), date.getMinutes(), date.getSeconds()]).toEqual([2026, 0, 2, 3, 4, 6]);

    // Python's zipfile reads and tests every entry too.
    const file = path.join(mkdtempSync(path.join(os.tmpdir(), "zip-writer-")), "out.zip");
    writeFileSync(file, bytes);
    const report = execFileSync("/usr/bin/python3", ["-c", "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); print(z.testzip()); print(len(z.read('word/document.xml')))", file], { encoding: "utf8" });
    expect(report).toBe(`None\n${long.length}\n`);
  });
});
