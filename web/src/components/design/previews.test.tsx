import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useEditorStore } from "../../stores/editorStore";
import { useLocationStore } from "../../stores/locationStore";
import { useStyleStore } from "../../stores/styleStore";
import { ManuscriptPreview } from "./ManuscriptPreview";
import { fillOrnamentNodes } from "./ornamentNodes";
import { SectionPreview, titlePageRoles } from "./SectionPreview";

const chapter = (id: string, partId: string | null, title: string, chapterType = "chapter") => ({ id, partId, title, chapterType, ornamentOverrides: null });
const scene = (id: string, chapterId: string, order: number, content: string, locationId: string | null = null) => ({
  id,
  chapterId,
  order,
  content,
  title: "",
  locationId,
  timelineDate: null,
  timelineLabel: null,
  chapterSubtitle: null,
  headerVisibility: null,
});

beforeEach(() => useStyleStore.getState().clearTemplates());
afterEach(() => {
  cleanup();
  useEditorStore.setState({ parts: [], chapters: [], scenes: [], frontMatter: [], backMatter: [], activeChapterId: null, activeSectionId: null } as never);
});

describe("ornament nodes", () => {
  const ornaments = [
    { id: "mine", name: "Mine", type: "unicode" as const, value: "\u2766", previewText: "\u2766", tags: [], defaultSize: 1, defaultSpacingAbove: "0pt", defaultSpacingBelow: "0pt" },
    {
      id: "leaf",
      name: "Leaf",
      type: "svg" as const,
      value: '<svg width="40" height="20" viewBox="0 0 40 20"><path fill="#123456" stroke="none" d="M0 0" onclick="alert(1)"/></svg>',
      previewText: "~",
      tags: [],
      defaultSize: 1,
      defaultSpacingAbove: "0pt",
      defaultSpacingBelow: "0pt",
    },
  ];
  it.each([
    ["no size", '<div class="ornament-block" data-ornament-id="mine"></div>', "font-size: 1em"],
    ["size 0", '<div class="ornament-block" data-ornament-id="mine" data-ornament-size="0"></div>', "font-size: 1em"],
    ["size 2", '<span class="ornament-inline" data-ornament-id="mine" data-ornament-size="2"></span>', "font-size: 2em"],
  ])("draws a text ornament with %s", (_name, html, size) => {
    const out = fillOrnamentNodes(html, ornaments, () => {});
    expect(out).toContain(size);
    expect(out).toContain("\u2766");
  });

  it("inlines SVG scaled, recoloured and without handlers, and leaves unknown ids alone", () => {
    const out = fillOrnamentNodes('<div class="ornament-block" data-ornament-id="leaf" data-ornament-size="1.5"></div><div class="ornament-block" data-ornament-id="nope"></div>', ornaments, () => {});
    expect(out).toContain('width="60"');
    expect(out).toContain('height="30"');
    expect(out).toContain('fill="currentColor"');
    expect(out).toContain('stroke="none"');
    expect(out).not.toContain("onclick");
    expect(out).toContain('<div class="ornament-block" data-ornament-id="nope"></div>');
  });

  it.each([
    ["a sized root", '<svg width="40" height="20"><rect width="8" height="4"/></svg>', 'width="80" height="40"><rect width="8" height="4">'],
    ["a root without a size", '<svg viewBox="0 0 40 20"><rect width="8" height="4"/></svg>', 'viewBox="0 0 40 20"><rect width="8" height="4">'],
  ])("scales the drawing of %s, never its shapes", (_name, svg, drawn) => {
    const node = '<div class="ornament-block" data-ornament-id="box" data-ornament-size="2"></div>';
    const box = { ...ornaments[1]!, id: "box", value: svg };
    expect(fillOrnamentNodes(node, [box], () => {})).toContain(drawn);
  });
});

describe("ManuscriptPreview", () => {
  function show(partTitles: string[], activeChapterId: string) {
    useLocationStore.getState().loadLocations([{ id: "l1", name: "Port Ellery" }]);
    useEditorStore.setState({
      parts: partTitles.map((title, i) => ({ id: `p${i + 1}`, title })),
      chapters: [chapter("c1", "p1", "Arrival"), chapter("c2", "p1", "Letters"), chapter("c3", partTitles.length > 1 ? "p2" : "p1", "Return")],
      scenes: [
        scene("s1", "c1", 0, "<p>It rained, and then it stopped.</p>", "l1"),
        scene("s2", "c1", 1, "<p>Later, the sun.</p>", "l1"),
        scene("s3", "c3", 0, "<p>Home, at last.</p>"),
      ],
      activeChapterId,
      activeSceneId: null,
    } as never);
    return render(<ManuscriptPreview />);
  }

  it("shows a part heading only above the first chapter of a part when there are several parts", () => {
    const first = show(["Book One", "Part Two"], "c3");
    expect(first.container.querySelector("h2")?.textContent).toBe("Part Two");
    expect(first.container.querySelector(".stacked-part-title")).toBeNull();
    cleanup();
    expect(show(["Book One", "Part Two"], "c2").container.querySelector("h2")).toBeNull();
    cleanup();
    expect(show(["Book One"], "c1").container.querySelector("h2")).toBeNull();
  });

  it.each([
    ["harbour/north quay", "Harbour/North Quay"],
    ["the mill (old)", "The Mill (old)"],
    ["PORT ELLERY", "Port Ellery"],
    ["McAllister's", "McAllister's"],
  ])("writes the location %j as the book export does: %j", (name, shown) => {
    useLocationStore.getState().loadLocations([{ id: "l9", name }]);
    useEditorStore.setState({ parts: [], chapters: [chapter("c1", null, "Arrival")], scenes: [scene("s1", "c1", 0, "<p>Rain.</p>", "l9")], activeChapterId: "c1", activeSceneId: null } as never);
    const { container } = render(<ManuscriptPreview />);
    expect(container.querySelector(".scene-header-location")?.textContent).toBe(shown);
  });

  it("parses the scene HTML again when the text changes, not when the design does", () => {
    const parse = vi.spyOn(DOMParser.prototype, "parseFromString");
    useEditorStore.setState({
      parts: [],
      chapters: [chapter("c1", null, "Arrival")],
      scenes: [scene("s1", "c1", 0, '<p>Rain.</p><div class="ornament-block" data-ornament-id="classic-fleuron"></div>')],
      activeChapterId: "c1",
      activeSceneId: null,
    } as never);
    const { container } = render(<ManuscriptPreview />);
    const parsed = parse.mock.calls.length;
    act(() => useStyleStore.getState().setOverride("first_paragraph", "openingScene", "dropCapEnabled", true));
    expect(parse.mock.calls.length).toBe(parsed);
    act(() => useEditorStore.setState({ scenes: [scene("s1", "c1", 0, '<p>Snow.</p><div class="ornament-block" data-ornament-id="classic-fleuron"></div>')] } as never));
    expect(parse.mock.calls.length).toBeGreaterThan(parsed);
    expect(container.querySelector(".ornament-block")?.textContent).toBe("\u2767");
    parse.mockRestore();
  });

  it("draws heading, scene break, deduplicated header and the opening treatments", () => {
    const { container } = show(["Only"], "c1");
    expect(container.querySelector("h1")?.textContent).toBe("Chapter 1: Arrival");
    const scenes = container.querySelectorAll("[data-scene-id]");
    expect(scenes).toHaveLength(2);
    expect(scenes[0]!.querySelector(".scene-header-location")?.textContent).toBe("Port Ellery");
    expect(scenes[1]!.querySelector(".scene-header")).toBeNull();
    expect(scenes[1]!.querySelector(".scene-break")).not.toBeNull();
    expect(scenes[0]!.querySelector("p.opening-paragraph .opening-transform")).toBeNull();
    expect(scenes[1]!.querySelector("p.scene-opening .opening-transform")?.textContent).toBe("Later");
    expect(container.querySelector("style")?.textContent).toContain(".manuscript-preview .ProseMirror p {");
  });
});

describe("SectionPreview", () => {
  it.each([
    [["The Harbour", "by", "Eleanor Vance"], ["title", "byline", "author"]],
    [["The Harbour", "Eleanor Vance"], ["title", "author"]],
    [["The Harbour", "A Novel", "Eleanor Vance"], ["title", "subtitle", "author"]],
    [["The Harbour", "By"], ["title", "byline"]],
    [["The Harbour"], ["title"]],
  ])("gives %j the roles %j", (texts, roles) => expect(titlePageRoles(texts)).toEqual(roles));

  it.each([
    [{ sectionBody: "right" }, "right"],
    [{ alignment: "center" }, "center"],
    [{}, "center"],
  ])("sets a headed section's body in its section-body style, aligned by %j: %s", (given: { sectionBody?: string; alignment?: string }, align) => {
    useStyleStore.getState().setOverride("foreword", "sectionBody", "fontSize", "13pt");
    if (given.sectionBody) useStyleStore.getState().setOverride("foreword", "sectionBody", "textAlign", given.sectionBody);
    if (given.alignment) useStyleStore.getState().setOverride("foreword", "alignment", "textAlign", given.alignment);
    useStyleStore.getState().setOverride("paragraph", "alignment", "textAlign", "justify");
    useEditorStore.setState({ frontMatter: [{ id: "f", type: "foreword", category: "front", content: "<p>Before all.</p>" }], activeSectionId: "f" } as never);
    const { container } = render(<SectionPreview />);
    expect(container.querySelector("h1")?.textContent).toBe("Foreword");
    const body = container.querySelector(".section-body") as HTMLElement;
    expect([body.style.fontSize, body.style.textIndent, body.style.textAlign]).toEqual(["13pt", "", align]);
  });

  it.each([
    ["<p>The Harbour</p><p>by</p><p>Eleanor Vance</p>", "0.25em"],
    ["<p>The Harbour</p><p>Eleanor Vance</p>", "2em"],
  ])("sets the author of %j at %s below the line above", (content, margin) => {
    useEditorStore.setState({ frontMatter: [{ id: "t", type: "title-page", category: "front", content }], activeSectionId: "t" } as never);
    const { container } = render(<SectionPreview />);
    expect((container.querySelector("[data-role='author']") as HTMLElement).style.marginTop).toBe(margin);
  });

  it("lays out a title page section by its roles", () => {
    useEditorStore.setState({
      frontMatter: [{ id: "t", type: "title-page", category: "front", content: "<p>The Harbour</p><p> </p><p>by</p><p>Eleanor Vance</p>" }],
      activeSectionId: "t",
    } as never);
    const { container } = render(<SectionPreview />);
    expect(Array.from(container.querySelectorAll("[data-role]")).map((el) => el.getAttribute("data-role"))).toEqual(["title", "byline", "author"]);
    expect((container.querySelector("[data-role='title']") as HTMLElement).style.marginTop).toBe("0px");
  });
});
