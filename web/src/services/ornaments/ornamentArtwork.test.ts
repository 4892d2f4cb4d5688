import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { getOrnamentCatalogue } from "@proselane/shared/models/ornamentCatalogue.mjs";
import { renderOrnamentSvg, writeOrnamentFiles } from "../../../scripts/gen-ornaments.mjs";
import { inkCoverage, rasterizeSvg } from "./svgRaster";

const catalogue = getOrnamentCatalogue();

/** Whether a PNG holds any inked pixel: its unpacked rows are not all zero past the filter bytes. */
function pngHasInk(png: Buffer): boolean {
  const width = png.readUInt32BE(16);
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[png[25]!] ?? 4;
  const chunks: Buffer[] = [];
  for (let at = 8; at < png.length; ) {
    const length = png.readUInt32BE(at);
    if (png.toString("latin1", at + 4, at + 8) === "IDAT") chunks.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(chunks));
  const stride = width * channels + 1;
  for (let i = 0; i < raw.length; i += 1) if (i % stride !== 0 && raw[i] !== 0) return true;
  return false;
}
const files = catalogue.map((entry) => ({ id: entry.id, svg: renderOrnamentSvg(entry) }));

// Each check reads all 4,163 drawings; a loaded machine needs more than the default time.
describe("catalogue artwork", { timeout: 300_000 }, () => {
  it("is the same on every run", () => {
    const again = catalogue.slice(0, 200).map((entry) => renderOrnamentSvg(entry));
    expect(again).toEqual(files.slice(0, 200).map((f) => f.svg));
  });

  it("keeps the root conventions the renderer relies on", () => {
    let sized = 0;
    let bare = 0;
    let matrix = 0;
    let wide = 0;
    for (const { id, svg } of files) {
      const doc = new DOMParser().parseFromString(svg, "image/svg+xml");
      const root = doc.documentElement;
      expect(root.nodeName.toLowerCase(), id).toBe("svg");
      expect(root.getAttribute("xmlns"), id).toBe("http://www.w3.org/2000/svg");
      expect(root.getAttribute("fill"), id).toBe("currentColor");
      const [x, y, w, h] = root.getAttribute("viewBox")!.split(" ").map(Number);
      expect([x, y], id).toEqual([0, 0]);
      const ratio = w! / h!;
      expect(ratio, id).toBeGreaterThanOrEqual(0.77);
      expect(ratio, id).toBeLessThanOrEqual(10.7);
      if (ratio > 1.5) wide += 1;
      if (root.getAttribute("width") === "48" && root.getAttribute("height") === "48") sized += 1;
      else {
        expect(root.hasAttribute("width") || root.hasAttribute("height"), id).toBe(false);
        expect(svg.startsWith("<?xml "), id).toBe(true);
        bare += 1;
      }
      if (/<path transform="matrix\(0\.1 0 0 -0\.1 /.test(svg)) matrix += 1;
      else expect(svg, id).toContain('<g transform="translate(0,100) scale(0.1,-0.1)">');
      expect(svg, id).not.toMatch(/stroke|style=|#[0-9a-f]{3}|rgb\(/i);
      expect([...svg.matchAll(/fill="([^"]*)"/g)].map((m) => m[1]), id).toEqual(["currentColor"]);
    }
    expect([sized, bare, matrix]).toEqual([4147, 16, 3]);
    expect(wide).toBeGreaterThan(2000);
  });

  it("draws something in every file and stays inside the canvas", () => {
    const blank: string[] = [];
    for (const { id, svg } of files) {
      const raster = rasterizeSvg(svg, 24);
      const inked = raster.pixels.reduce((sum, p) => sum + p, 0);
      if (inked < 12 || inkCoverage(raster) > 0.9) blank.push(`${id} ${inked}`);
      const [left, top, right, bottom] = raster.bounds;
      if (left < -0.5 || top < -0.5 || right > raster.width + 0.5 || bottom > raster.height + 0.5) blank.push(`${id} outside`);
    }
    expect(blank).toEqual([]);
  });

  it("writes one file per id, blanks in ids included", () => {
    const dir = mkdtempSync(join(tmpdir(), "ornaments-"));
    try {
      expect(writeOrnamentFiles(dir)).toBe(4163);
      const names = readdirSync(dir);
      expect(names).toHaveLength(4163);
      const id = catalogue.find((e) => e.id.startsWith("forest animals-"))!.id;
      expect(readFileSync(join(dir, `${id}.svg`), "utf8")).toBe(files.find((f) => f.id === id)!.svg);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it("draws the ids the design documents name", () => {
    for (const id of ["forest animals-007", "bears-3-012", "horror-005a", "NewYears-014"]) {
      expect(files.find((f) => f.id === id)?.svg, id).toMatch(/^<(\?xml|svg)/);
    }
  });

  // A fixed sample (every 17th file): the structural checks
  // above already read every file; a real renderer on all 4,163 would take minutes.
  it("renders a sample of the files with rsvg-convert to non-blank images", () => {
    const rsvg = spawnSync("rsvg-convert", ["--version"]).status === 0;
    if (!rsvg) throw new Error("rsvg-convert is not installed (Debian package librsvg2-bin); this check needs it");
    const dir = mkdtempSync(join(tmpdir(), "ornaments-rsvg-"));
    try {
      const failed: string[] = [];
      for (const [index, { id, svg }] of files.entries()) {
        if (index % 17 !== 0) continue;
        const path = join(dir, `${index}.svg`);
        writeFileSync(path, svg);
        const png = execFileSync("rsvg-convert", ["-h", "24", "-f", "png", path]);
        if (!pngHasInk(png)) failed.push(id);
      }
      expect(failed).toEqual([]);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }, 300_000);
});
