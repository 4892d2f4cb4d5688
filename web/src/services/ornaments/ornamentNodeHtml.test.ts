import { describe, expect, it } from "vitest";
import { formatOrnamentSize, ornamentBlockHtml, ornamentInlineHtml, readOrnamentNodeAttributes } from "./ornamentNodeHtml";

const element = (html: string) => {
  const doc = new DOMParser().parseFromString(`<body>${html}</body>`, "text/html");
  return doc.body.firstElementChild!;
};

describe("ornament node HTML", () => {
  it.each([
    [1, "1"],
    [1.5, "1.5"],
    [0.75, "0.75"],
    [null, "1"],
    [undefined, "1"],
  ])("writes size %s as %s", (size, text) => {
    expect(formatOrnamentSize(size)).toBe(text);
  });

  it("writes the alignment of a block only when it is not centre", () => {
    expect(ornamentBlockHtml({ ornamentId: "min-dot", ornamentSize: 1.5, align: "left" })).toBe(
      '<div class="ornament-block" data-ornament-id="min-dot" data-ornament-size="1.5" data-ornament-align="left"></div>',
    );
    expect(ornamentBlockHtml({ ornamentId: "min-dot", ornamentSize: 1, align: "center" })).toBe(
      '<div class="ornament-block" data-ornament-id="min-dot" data-ornament-size="1"></div>',
    );
    expect(ornamentInlineHtml({ ornamentId: 'a"b', ornamentSize: 0.75 })).toBe(
      '<span class="ornament-inline" data-ornament-id="a&quot;b" data-ornament-size="0.75"></span>',
    );
  });

  it.each([
    ['<div class="ornament-block" data-ornament-id="x" data-ornament-size="0"></div>', { ornamentId: "x", ornamentSize: 1, align: "center" }],
    ['<div class="ornament-block" data-ornament-id="x" data-ornament-size="abc"></div>', { ornamentId: "x", ornamentSize: 1, align: "center" }],
    ['<div class="ornament-block" data-ornament-id="x" data-ornament-size="1.5" data-ornament-align="right"></div>', { ornamentId: "x", ornamentSize: 1.5, align: "right" }],
    ['<div class="ornament-block" data-ornament-id="x" ornamentid="y" ornamentsize="2" data-ornament-size="1"></div>', { ornamentId: "y", ornamentSize: 2, align: "center" }],
    ['<span class="ornament-inline" data-ornament-id="deleted-id" data-ornament-size="0.5"></span>', { ornamentId: "deleted-id", ornamentSize: 0.5 }],
    ['<span class="ornament-inline" data-ornament-size="1"></span>', null],
    ['<div class="ornament-block"></div>', null],
    ['<p class="ornament-block" data-ornament-id="x"></p>', null],
  ])("reads %s", (html, expected) => {
    expect(readOrnamentNodeAttributes(element(html))).toEqual(expected);
  });

  it("reads back what it writes", () => {
    const attrs = { ornamentId: "forest animals-007", ornamentSize: 1.25, align: "left" as const };
    expect(readOrnamentNodeAttributes(element(ornamentBlockHtml(attrs)))).toEqual(attrs);
  });
});
