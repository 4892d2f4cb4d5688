// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { afterEach, describe, expect, it, vi } from "vitest";
import { replaceDocument } from "./editorDocument";
import { createEditorExtensions } from "./editorExtensions";
import { HeightCache, WINDOWED_MIN_BLOCKS, windowedDocumentKey } from "./windowedDocument";
import { PLACEHOLDER, heightsOf, pageBlocks } from "./windowedViews";

// The page laid out as a column, in the editor's order: each placeholder as tall as its inline
// height, each real block as tall as its lines of text in the column's width, under a scroller of
// SCREEN_PX whose scroll is `scrolled`.
const SCREEN_PX = 800;
const realHeight = (block: Element, width: number) => 20 * Math.ceil(((block.textContent?.length ?? 0) * 8) / width) + 10;

let editor: Editor | null = null;
let scroller: HTMLElement | null = null;
let frames: FrameRequestCallback[] = [];
afterEach(() => {
  editor?.destroy();
  editor = null;
  scroller?.remove();
  scroller = null;
  frames = [];
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const rect = (top: number, height: number) =>
  ({ top, bottom: top + height, height, left: 0, right: 600, width: 600, x: 0, y: top, toJSON: () => ({}) }) as DOMRect;

/** A windowed scene of `n` paragraphs in a scroller, its layout modelled; answers the editor and the model's controls. */
function openScene(n: number, shortFrom = n) {
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
  vi.stubGlobal("cancelAnimationFrame", () => {});
  scroller = document.createElement("div");
  scroller.style.overflowY = "auto";
  document.body.appendChild(scroller);
  const element = document.createElement("div");
  scroller.appendChild(element);
  let scrolled = 0;
  Object.defineProperty(scroller, "scrollTop", { get: () => scrolled, set: (v: number) => void (scrolled = v) });
  editor = new Editor({ element, extensions: createEditorExtensions().filter((e) => e.name !== "spellCheckHighlight"), content: "" });
  const html = Array.from({ length: n }, (_, i) => (i >= shortFrom ? `<p>${i}.</p>` : `<p>Paragraph ${i} of the long scene, ${"and a word more ".repeat(1 + (i % 7))}.</p>`)).join("");
  replaceDocument(editor, html);
  const dom = editor.view.dom;
  let width = 600;
  Object.defineProperty(dom, "clientWidth", { get: () => width });
  // The tops of the blocks, laid out again when the page's blocks or their heights may have moved.
  let tops = new Map<Element, [number, number]>();
  let laidOut = false;
  const layOut = () => {
    tops = new Map();
    let y = 0;
    for (const child of Array.from(dom.children)) {
      const h = child.hasAttribute(PLACEHOLDER) ? parseFloat((child as HTMLElement).style.height) || 0 : realHeight(child, width);
      tops.set(child, [y, h]);
      y += h;
    }
    laidOut = true;
  };
  const box = vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    if (this === scroller) return rect(0, SCREEN_PX);
    if (!laidOut) layOut();
    const [top, height] = tops.get(this) ?? [0, 0];
    return rect(top - scrolled, height);
  });
  const heightReads = vi.spyOn(HeightCache.prototype, "heightOf");
  /** The frames asked for, run until none is asked for, with the page laid out again before each. */
  const runFrames = () => {
    for (let i = 0; i < 10 && frames.length > 0; i++) {
      const now = frames;
      frames = [];
      laidOut = false;
      for (const callback of now) callback(0);
    }
  };
  const scrollTo = (y: number) => {
    scrolled = y;
    scroller!.dispatchEvent(new Event("scroll"));
    runFrames();
  };
  const counts = () => ({ boxes: box.mock.calls.length, heights: heightReads.mock.calls.length });
  const reset = () => {
    box.mockClear();
    heightReads.mockClear();
  };
  const setWidth = (w: number) => {
    width = w;
    scroller!.dispatchEvent(new Event("scroll"));
    runFrames();
  };
  return { editor, scrollTo, runFrames, counts, reset, setWidth, topOf: (el: Element) => (layOut(), tops.get(el)![0]) };
}

/** Every placeholder of the page holds the height the cache gives its block. */
function placeholdersSized(ed: Editor): boolean {
  const heights = heightsOf(ed.view);
  return pageBlocks(ed.view).every((b) => !b.dom.hasAttribute(PLACEHOLDER) || b.dom.style.height === `${Math.round(heights.heightOf(b.node))}px`);
}

describe("the window's watcher after a scroll", () => {
  it("looks at the blocks in view, not at every block, however long the scene", () => {
    const seen: Record<number, { boxes: number; heights: number }> = {};
    for (const n of [WINDOWED_MIN_BLOCKS, 2 * WINDOWED_MIN_BLOCKS]) {
      const scene = openScene(n);
      scene.runFrames();
      // Scrolled to the middle, then a screen on: the second scroll's run alone is counted.
      const middle = scene.topOf(scene.editor.view.dom.children[n >> 1]!);
      scene.scrollTo(middle);
      scene.reset();
      scene.scrollTo(middle + SCREEN_PX);
      seen[n] = scene.counts();
      // The blocks in view are drawn, and the view's top block is the one at the scroll.
      const view = windowedDocumentKey.getState(scene.editor.state)!.viewport!;
      const blocks = pageBlocks(scene.editor.view);
      const atTop = blocks.findIndex((b) => { const r = b.dom.getBoundingClientRect(); return r.bottom > 0; });
      expect(view.from).toBeLessThanOrEqual(blocks[atTop]!.offset);
      expect(view.to).toBeGreaterThan(blocks[atTop]!.offset);
      expect(placeholdersSized(scene.editor)).toBe(true);
      editor!.destroy();
      editor = null;
      vi.restoreAllMocks();
    }
    // A search's few looks and the blocks of a few screens, where each block of the scene was
    // looked at before (half of them for the view's top block, all of them for their heights).
    for (const n of Object.keys(seen)) {
      expect(seen[Number(n)]!.boxes, `boxes at ${n} blocks`).toBeLessThan(400);
      expect(seen[Number(n)]!.heights, `heights at ${n} blocks`).toBeLessThan(400);
    }
  }, 120_000);

  it("sizes every placeholder again when the estimate or the width moves, and after edits", () => {
    // The last quarter of short paragraphs, taller for their characters: shown, they move the estimate.
    const n = WINDOWED_MIN_BLOCKS + 1000;
    const scene = openScene(n, n - n / 4);
    const ed = scene.editor;
    scene.runFrames();
    const steps: [string, () => void][] = [
      ["a scroll to the middle", () => scene.scrollTo(scene.topOf(ed.view.dom.children[n >> 1]!))],
      ["a letter typed there", () => {
        // The last block drawn, in the view the scroll came to.
        const block = pageBlocks(ed.view).filter((b) => !b.dom.hasAttribute(PLACEHOLDER)).at(-1)!;
        ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, block.offset + 1)).insertText("x"));
        scene.runFrames();
      }],
      // Two scrolls: the blocks drawn at the first are measured at the second.
      ["a scroll to the end", () => {
        scene.scrollTo(scene.topOf(ed.view.dom.lastElementChild!));
        scene.scrollTo(scene.topOf(ed.view.dom.lastElementChild!) - SCREEN_PX);
      }],
      ["a narrower column", () => scene.setWidth(420)],
      ["a scroll back to the start", () => scene.scrollTo(0)],
      ["the wide column again", () => scene.setWidth(600)],
    ];
    // A block never shown: its placeholder's height is the estimate's.
    const far = () => pageBlocks(ed.view)[n >> 2]!.dom.style.height;
    const heights: string[] = [];
    for (const [what, step] of steps) {
      step();
      expect(placeholdersSized(ed), what).toBe(true);
      heights.push(far());
    }
    // The short blocks shown moved the estimate of a far placeholder, and the new width made it anew.
    expect(parseFloat(heights[2]!)).toBeGreaterThan(parseFloat(heights[1]!));
    expect(heights[3]).not.toBe(heights[2]);
  }, 60_000);
});
