// A small book for the export tests: two parts, chapters with scene headers and breaks, a
// block quote with attribution, a list, a title page, an image ornament and a text ornament.
import type { ExportRequest } from "../services/export/types";
import { currentBookDesign } from "../stores/bookExport";

/** A 4 × 4 red PNG. */
export const PNG_BYTES = Uint8Array.from(
  atob(
    "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEUlEQVR4nGP4z8CAB+GTG8HSALfKY52fTcuYAAAAAElFTkSuQmCC",
  ),
  (c) => c.charCodeAt(0),
);

export const IMAGE_ORNAMENT = {
  id: "img-test01",
  name: 'Leaf "mark"',
  type: "image" as const,
  value: "assets/ornaments/img-test01.png",
  previewText: "❦",
  tags: [],
  defaultSize: 1,
  defaultSpacingAbove: "8pt",
  defaultSpacingBelow: "8pt",
};

export function testBookRequest(overrides: Partial<ExportRequest> = {}): ExportRequest {
  return {
    title: "The Long Road",
    subtitle: "",
    author: "Sam Q Writer",
    trimSize: "us-letter",
    facingPages: false,
    parts: [
      { id: "p1", title: "Part One", order: 0, headingLabel: "Part One", headingTitle: "", headingLayout: "stacked", headingSeparator: "" },
      { id: "p2", title: "Part Two The Return", order: 1, headingLabel: "Part Two", headingTitle: "The Return", headingLayout: "stacked", headingSeparator: "" },
    ],
    chapters: [
      {
        id: "c1",
        partId: "p1",
        title: "Chapter 1: The Harbour",
        headingLabel: "Chapter 1",
        headingTitle: "The Harbour",
        headingLayout: "inline",
        headingSeparator: ":",
        headingTitlePage: "off",
        subtitle: "In Which We Begin",
        ornamentOverrides: null,
        content:
          '<div class="scene-header"><p class="scene-header-title">Dawn</p><p class="scene-header-location">Salt &amp; Pepper Inn</p></div>' +
          "<p>The tide came in&nbsp;slowly, and <em>nobody</em> noticed.</p><p>Then the <strong>bell</strong> rang.<br>Twice.</p>" +
          '<div class="ornament-block" data-ornament-id="img-test01" data-ornament-size="1"></div>' +
          '<hr class="scene-break"><p>Later that night the fog rolled in.</p>' +
          "<blockquote><p>All that is gold does not glitter.</p><p>\u2014 J. R. R. Tolkien</p></blockquote>" +
          "<ol><li>First thing</li><li>Second thing</li></ol><ul><li>Loose item</li></ul>",
      },
      {
        id: "c2",
        partId: "p2",
        title: "Chapter 2: Storm",
        headingLabel: "Chapter 2",
        headingTitle: "Storm",
        headingLayout: "stacked",
        headingSeparator: "",
        headingTitlePage: "off",
        subtitle: "",
        ornamentOverrides: null,
        content:
          '<p>Rain. <span class="ornament-inline" data-ornament-id="min-dot" data-ornament-size="1.5"></span> More rain.</p>' +
          "<h2>A Heading</h2><p>Words & more words < less.</p>",
      },
      {
        id: "c3",
        partId: null,
        title: "Epilogue",
        headingLabel: "Epilogue",
        headingTitle: "",
        headingLayout: "inline",
        headingSeparator: "",
        headingTitlePage: "off",
        subtitle: "",
        ornamentOverrides: null,
        content: "<p>The end.</p>",
      },
    ],
    frontMatter: [
      {
        id: "f1",
        type: "title-page",
        label: "Title Page",
        order: 0,
        content: '<p style="text-align:center">THE LONG ROAD</p><p>by Sam Q Writer</p><p style="color:red">For my parents</p>',
      },
      { id: "f2", type: "dedication", label: "Dedication", order: 1, content: "<p>For everyone.</p>" },
    ],
    backMatter: [{ id: "b1", type: "about-author", label: "About the Author", order: 0, content: "<p>Sam lives by the sea.</p>" }],
    design: currentBookDesign(),
    ...overrides,
  };
}
