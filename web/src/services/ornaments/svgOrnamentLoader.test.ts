import { afterEach, describe, expect, it, vi } from "vitest";
import { BUILTIN_ORNAMENTS, resolveOrnament } from "@proselane/shared/models/ornamentLibrary.js";
import { getCachedSvg, isLazyLoadOrnament, loadOrnamentSvg, resetOrnamentSvgCache } from "./svgOrnamentLoader";

const catalogueEntry = BUILTIN_ORNAMENTS.find((o) => o.id.startsWith("forest animals-"))!;
const SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 120 100"/>';

/** A fetch answering from a table of paths; counts the requests per path. */
function fakeFetch(answers: Record<string, { status: number; body?: string }>) {
  const calls: string[] = [];
  const fetch = vi.fn(async (input: RequestInfo | URL) => {
    const path = String(input);
    calls.push(path);
    const answer = answers[path];
    if (!answer) throw new TypeError("network error");
    return new Response(answer.body ?? "", { status: answer.status });
  });
  vi.stubGlobal("fetch", fetch);
  return { calls, answers };
}

afterEach(() => resetOrnamentSvgCache());

describe("artwork loader", () => {
  it("treats only vector ornaments without markup as fetched by id", () => {
    expect(isLazyLoadOrnament(catalogueEntry)).toBe(true);
    expect(isLazyLoadOrnament(resolveOrnament("svg-lotus"))).toBe(false);
    expect(isLazyLoadOrnament(resolveOrnament("min-dot"))).toBe(false);
    expect(isLazyLoadOrnament(null)).toBe(false);
  });

  it("answers inline markup and non-vector ornaments without a request", async () => {
    const { calls } = fakeFetch({});
    expect(await loadOrnamentSvg(resolveOrnament("svg-lotus"))).toBe(resolveOrnament("svg-lotus")!.value);
    expect(await loadOrnamentSvg(resolveOrnament("min-dot"))).toBeNull();
    expect(await loadOrnamentSvg(null)).toBeNull();
    expect(calls).toEqual([]);
  });

  it("shares one request between concurrent callers and caches the text", async () => {
    const path = `/ornaments/${catalogueEntry.id}.svg`;
    const { calls } = fakeFetch({ [path]: { status: 200, body: SVG } });
    const [a, b] = await Promise.all([loadOrnamentSvg(catalogueEntry), loadOrnamentSvg(catalogueEntry)]);
    expect(a).toBe(SVG);
    expect(b).toBe(SVG);
    expect(calls).toEqual([path]);
    expect(getCachedSvg(catalogueEntry.id)).toBe(SVG);
    expect(await loadOrnamentSvg(catalogueEntry)).toBe(SVG);
    expect(calls).toHaveLength(1);
  });

  it("does not remember a failure: the next load asks again", async () => {
    const path = `/ornaments/${catalogueEntry.id}.svg`;
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { calls, answers } = fakeFetch({ [path]: { status: 404 } });
    expect(await loadOrnamentSvg(catalogueEntry)).toBeNull();
    expect(getCachedSvg(catalogueEntry.id)).toBeNull();
    expect(warn).toHaveBeenCalledWith(`Failed to load ornament SVG "${catalogueEntry.id}":`, expect.any(Error));
    expect(String(warn.mock.calls[0]![1])).toContain(`HTTP 404 for ${path}`);
    answers[path] = { status: 200, body: SVG };
    expect(await loadOrnamentSvg(catalogueEntry)).toBe(SVG);
    expect(calls).toEqual([path, path]);
  });

  it("survives a network error", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    fakeFetch({});
    expect(await loadOrnamentSvg(catalogueEntry)).toBeNull();
  });
});
