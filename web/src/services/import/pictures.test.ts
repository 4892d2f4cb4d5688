// The pictures a manuscript refers to, through the import of real files: Markdown beside its
// pictures, and Word and EPUB files made by pandoc at test time; then the project written.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import JSZip from "jszip";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { createFakeFs } from "../project/fakeFs";
import { createFileSystem, getAssetUrl } from "../project/fileSystem";
import { markdownCodec } from "../project/markdown";
import { writeProjectFromRecords } from "../project/persistence";
import type { IngestFs } from "./ingest";
import { importManuscriptFiles } from "./importService";
import { PICTURE_FOLDER, resolvedPath } from "./pictures";

// A 1×1 PNG and a 1×1 GIF, each a whole picture.
const PNG = Uint8Array.from(atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="), (c) => c.charCodeAt(0));
const GIF = Uint8Array.from(atob("R0lGODlhAQABAAAAACwAAAAAAQABAAA="), (c) => c.charCodeAt(0));

// As the shell reads pictures: the file's bytes wherever the path names.
const nodeFs: IngestFs = {
  readFile: async (p) => new Uint8Array(readFileSync(p)),
  readPicture: async (_manuscript, p) => new Uint8Array(readFileSync(p)),
};

let dir = "";
beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "proselane-pictures-"));
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const write = (name: string, data: string | Uint8Array) => {
  const path = join(dir, name);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, data);
  return path;
};

const sources = (html: string) => [...html.matchAll(/<img\b[^>]*\ssrc="([^"]*)"/g)].map((m) => m[1]);

function pandoc(args: string[]): void {
  try {
    execFileSync("pandoc", args, { cwd: dir, stdio: ["ignore", "ignore", "pipe"] });
  } catch (error) {
    const missing = (error as NodeJS.ErrnoException).code === "ENOENT";
    throw new Error(missing ? "pandoc is not installed (Debian package pandoc); it makes the Word and EPUB fixtures" : `pandoc failed: ${String(error)}`);
  }
}

describe("pictures of a Markdown manuscript", () => {
  beforeAll(() => {
    write("book/images/map.png", PNG);
    write("book/images/old/map.png", GIF);
    write("book/images/notes.png", "not a picture at all");
    write("cover.png", PNG);
  });

  it.each([
    ["beside it", "![The map](images/map.png)", ["assets/images/map.png"], []],
    ["in Markdown and HTML, once", '![](images/map.png)\n\n<img src="./images/map.png" alt="again">', ["assets/images/map.png"], []],
    ["with spaces and escapes", "![](<images/map.png>) ![](images/%6Dap.png)", ["assets/images/map.png"], []],
    ["by a reference", "![The map][coast]\n\n[coast]: images/map.png \"The coast\"\n[site]: https://example.org/", ["assets/images/map.png"], []],
    ["by its absolute path", "![]($DIR/book/images/map.png)", ["assets/images/map.png"], []],
    ["by the address a scene of this program holds", "![](asset://localhost$ASSET)", ["assets/images/map.png"], []],
    ["by a file address", "![](file://$DIR/book/images/map.png)", ["assets/images/map.png"], []],
    ["two of one name", "![](images/map.png)\n\n![](images/old/map.png)", ["assets/images/map.png", "assets/images/map-2.gif"], []],
    ["outside its folder", "![](../cover.png)", ["assets/images/cover.png"], ["The picture \u201c../cover.png\u201d in \u201cnovel.md\u201d was copied from outside the manuscript's folder: $DIR/cover.png."]],
    ["not found", "![](images/gone.png)", [], ["The picture \u201cimages/gone.png\u201d in \u201cnovel.md\u201d is not in the project: it was not found."]],
    ["no picture", "![](images/notes.png)", [], ["The picture \u201cimages/notes.png\u201d in \u201cnovel.md\u201d is not in the project: it is no PNG, JPEG, GIF, WebP or SVG picture."]],
    [
      "on the web",
      "![](https://example.org/map.png)",
      [],
      ["The picture \u201chttps://example.org/map.png\u201d in \u201cnovel.md\u201d is not in the project: it is a web address, and the import fetches nothing from the network."],
    ],
    ["written into the text", `![](data:image/png;base64,${btoa(String.fromCharCode(...PNG))})`, ["assets/images/picture.png"], []],
    ["written into the text, but no picture", `![](data:image/png;base64,${btoa("plain words")})`, [], ["A picture written into the text of \u201cnovel.md\u201d is not in the project: it is no PNG, JPEG, GIF, WebP or SVG picture."]],
  ])("%s", async (_case, markdown, stored, warnings) => {
    const asset = `${dir}/book/images/map.png`.split("/").map(encodeURIComponent).join("/");
    const path = write("book/novel.md", `# Chapter 1\n\nThe coast.\n\n${markdown.replace(/\$ASSET/g, asset).replace(/\$DIR/g, dir)}\n`);
    const result = await importManuscriptFiles([path], nodeFs);
    expect((result.pictures ?? []).map((p) => p.path)).toEqual(stored);
    const html = result.scenes.map((s) => s.content).join("");
    for (const place of stored) expect(sources(html)).toContain(place);
    expect(result.warnings.filter((w) => /^(The|A) picture/.test(w))).toEqual(warnings.map((w) => w.replace(/\$DIR/g, dir)));
    if (stored.length === 0) expect(sources(html).some((s) => s!.startsWith(PICTURE_FOLDER))).toBe(false);
  });

  it("keeps the bytes of each picture, and a text without pictures has none", async () => {
    const result = await importManuscriptFiles([write("book/two.md", "# Chapter 1\n\n![](images/map.png) ![](images/old/map.png)")], nodeFs);
    expect(result.pictures!.map((p) => [...p.bytes])).toEqual([[...PNG], [...GIF]]);
    const plain = await importManuscriptFiles([write("book/plain.md", "# Chapter 1\n\nNo pictures.")], nodeFs);
    expect(plain.pictures).toBeUndefined();
  });

  it("gives pictures of several files names no two share", async () => {
    write("other/map.png", GIF);
    const a = write("book/a.md", "# Chapter 1\n\n![](images/map.png)");
    const b = write("other/b.md", "# Chapter 2\n\n![](map.png)\n\n![](./map.png)");
    const result = await importManuscriptFiles([a, b], nodeFs);
    // The second holds a GIF under a PNG's name: it is stored as what it is.
    expect(result.pictures!.map((p) => p.path)).toEqual(["assets/images/map.png", "assets/images/map-2.gif"]);
  });

  it.each([
    ["../../../etc/x/evil.png", "assets/images/evil.png"],
    ["images/..%2F..%2Fescape.png", "assets/images/2f-2fescape.png"],
    ["images/.hidden.png", "assets/images/hidden.png"],
    ["images/Map of the Coast (1).PNG", "assets/images/map-of-the-coast-1.png"],
    ["images/ünïcode.png", "assets/images/ncode.png"],
    ["images/....png", "assets/images/picture.png"],
  ])("a picture named %s goes to %s inside the project", async (name, stored) => {
    const reference = name.replace(/ /g, "%20");
    const read: IngestFs = { ...nodeFs, readPicture: async () => PNG };
    const result = await importManuscriptFiles([write("book/unsafe.md", `# Chapter 1\n\n![](${reference})`)], read);
    expect(result.pictures!.map((p) => p.path)).toEqual([stored]);
  });

  it("resolves dot segments without climbing above the start", () => {
    expect([resolvedPath("/a/b/./c/../d.png"), resolvedPath("a/../../x.png"), resolvedPath("/../x")]).toEqual(["/a/b/d.png", null, null]);
  });
});

describe("pictures held by a Word document or an EPUB book", () => {
  beforeAll(() => {
    write("pandoc/map.png", PNG);
    write("pandoc/story.md", "# Chapter 1: The Quay\n\nGulls.\n\n![The map](map.png)\n\nMore gulls.\n");
  });

  it("takes a Word document's embedded picture", async () => {
    pandoc(["pandoc/story.md", "--resource-path=pandoc", "-o", "story.docx"]);
    const result = await importManuscriptFiles([join(dir, "story.docx")], nodeFs);
    expect(result.pictures!.map((p) => [p.path, [...p.bytes]])).toEqual([["assets/images/picture.png", [...PNG]]]);
    expect(sources(result.scenes[0]!.content)).toEqual(["assets/images/picture.png"]);
    expect(result.warnings.filter((w) => /^(The|A) picture/.test(w))).toEqual([]);
  });

  it("takes an EPUB's picture from its container, and names one the container lacks", async () => {
    pandoc(["pandoc/story.md", "--resource-path=pandoc", "-o", "story.epub"]);
    const ok = await importManuscriptFiles([join(dir, "story.epub")], nodeFs);
    // Named as the container names it.
    expect(ok.pictures!.map((p) => [p.path, [...p.bytes]])).toEqual([[expect.stringMatching(/^assets\/images\/[a-z0-9-]+\.png$/), [...PNG]]]);
    const html = ok.scenes.map((s) => s.content).join("");
    expect(sources(html)).toEqual([ok.pictures![0]!.path]);

    const zip = await JSZip.loadAsync(readFileSync(join(dir, "story.epub")));
    for (const name of Object.keys(zip.files)) if (name.endsWith(".png")) zip.remove(name);
    const path = write("lacking.epub", await zip.generateAsync({ type: "uint8array" }));
    const lacking = await importManuscriptFiles([path], nodeFs);
    expect(lacking.pictures).toBeUndefined();
    expect(lacking.warnings.filter((w) => w.startsWith("The picture"))).toEqual([
      expect.stringMatching(/^The picture \u201c[^\u201d]*\.png\u201d in \u201clacking\.epub\u201d is not in the project: it is not in the EPUB\.$/),
    ]);
  });
});

describe("pictures of an EPUB's pages", () => {
  it("takes each from the container, an SVG cover's picture too, and names the one it lacks", async () => {
    const zip = new JSZip();
    zip.file("mimetype", "application/epub+zip");
    zip.file("META-INF/container.xml", '<container><rootfiles><rootfile full-path="OPS/book.opf"/></rootfiles></container>');
    zip.file(
      "OPS/book.opf",
      '<package xmlns="http://www.idpf.org/2007/opf"><manifest><item id="c" href="text/cover.xhtml"/><item id="o" href="text/one.xhtml"/></manifest>' +
        '<spine><itemref idref="c"/><itemref idref="o"/></spine></package>',
    );
    zip.file(
      "OPS/text/cover.xhtml",
      '<html><body><svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 1 1"><image width="1" height="1" xlink:href="../images/cover.gif"/></svg></body></html>',
    );
    zip.file("OPS/text/one.xhtml", '<html><body><h1>Chapter 1: The Quay</h1><p>Gulls.</p><p><img src="../images/Quay%20Map.png" alt="Quay"/></p><p><img src="../images/gone.png"/></p></body></html>');
    zip.file("OPS/images/cover.gif", GIF);
    zip.file("OPS/images/Quay Map.png", PNG);
    const result = await importManuscriptFiles([write("pages.epub", await zip.generateAsync({ type: "uint8array" }))], nodeFs);
    expect(result.pictures!.map((p) => [p.path, p.bytes.length])).toEqual([
      ["assets/images/cover.gif", GIF.length],
      ["assets/images/quay-map.png", PNG.length],
    ]);
    const html = [...result.frontMatter, ...result.scenes].map((s) => s.content).join("");
    expect(sources(html)).toEqual(expect.arrayContaining(["assets/images/cover.gif", "assets/images/quay-map.png", "../images/gone.png"]));
    expect(result.warnings.filter((w) => /^(The|A) picture/.test(w))).toEqual([
      "The picture \u201c../images/gone.png\u201d in \u201cpages.epub\u201d is not in the project: it is not in the EPUB.",
    ]);
  });
});

describe("a project made from an import with pictures", () => {
  it("holds the pictures in assets/images and its scenes show them from there", async () => {
    write("made/images/map.png", PNG);
    const result = await importManuscriptFiles([write("made/novel.md", "# Chapter 1\n\n![The map](images/map.png)\n\n![](images/gone.png)")], nodeFs);
    const fake = createFakeFs();
    const fs = createFileSystem(fake);
    await fs.createProjectDirectory("/b/novel");
    const written = await writeProjectFromRecords(fs, markdownCodec, "/b/novel", "Novel", result);
    expect([...fake.files.get("/b/novel/assets/images/map.png")!]).toEqual([...PNG]);
    const address = getAssetUrl("/b/novel", "assets/images/map.png");
    expect(sources(written.scenes[0]!.content)).toEqual([address, "images/gone.png"]);
    const scene = [...fake.files.entries()].find(([p]) => p.endsWith(".md") && p.includes("content/body"))!;
    // On disk relative to the project folder.
    expect(new TextDecoder().decode(scene[1])).toContain("![The map](assets/images/map.png)");
  });
});
