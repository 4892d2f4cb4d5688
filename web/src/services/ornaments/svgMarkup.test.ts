import { describe, expect, it } from "vitest";
import { resolveOrnament } from "@proselane/shared/models/ornamentLibrary.js";
import { prepareOrnamentSvg, sanitizeSvgMarkup, thumbnailSvg } from "./svgMarkup";

const svg = (w: number, h: number) => `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}" fill="currentColor"><path d="M0 0h1v1z"/></svg>`;

describe("preparing markup", () => {
  it.each([
    [48, 48, 1.5, 'width="72"'],
    [120, 24, 0.5, 'width="60"'],
    [120, 24, 1, 'width="120"'],
  ])("scales width %i (height %i) by %f and drops the height", (w, h, scale, width) => {
    const out = prepareOrnamentSvg(svg(w, h), scale);
    expect(out).toContain(width);
    expect(out).not.toMatch(/\sheight=/);
    expect(out.startsWith('<svg style="display:inline-block" ')).toBe(true);
  });

  it("leaves a file without width and height unsized", () => {
    const bare = '<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 5"><path d="M0 0"/></svg>';
    expect(prepareOrnamentSvg(bare, 2)).toBe(bare.replace("<svg ", '<svg style="display:inline-block" '));
  });

  it("paints the eclipse's white disc in the text colour", () => {
    const out = prepareOrnamentSvg(resolveOrnament("svg-eclipse")!.value!, 1);
    expect(out).not.toContain("white");
    expect([...out.matchAll(/(?:fill|stroke)="([^"]*)"/g)].every((m) => m[1] === "currentColor" || m[1] === "none")).toBe(true);
  });

  it("does not touch stroke-width when sizing", () => {
    const out = prepareOrnamentSvg(resolveOrnament("scifi-grid")!.value!, 2);
    expect(out).toContain('width="160"');
    expect(out).toContain('stroke-width="1"');
  });

  it("sets or inserts both sizes of a thumbnail", () => {
    expect(thumbnailSvg(svg(120, 24), 28)).toContain('width="28" height="28"');
    const bare = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 5"></svg>';
    const out = thumbnailSvg(bare, 18);
    expect(out).toMatch(/width="18"/);
    expect(out).toMatch(/height="18"/);
  });

  it("removes scripts and event handlers from project markup", () => {
    const hostile = '<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)" viewBox="0 0 4 4"><script>alert(2)</script><a href="javascript:alert(3)"><circle r="1"/></a><path onclick="x()" d="M0 0h4v4z"/><use href="http://evil/x.svg#a"/></svg>';
    const clean = sanitizeSvgMarkup(hostile);
    expect(clean).not.toMatch(/onload|onclick|<script|javascript:|<a|evil/i);
    expect(sanitizeSvgMarkup("<div>not svg</div>")).toBe("");
    expect(clean).toContain("<path");
    expect(clean).toContain('viewBox="0 0 4 4"');
  });
});
