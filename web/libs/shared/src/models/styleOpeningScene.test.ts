import { describe, expect, it } from "vitest";
import type { OpeningSceneGroup } from "./styleDefinition";
import { applyOpeningSceneToHtml, applySceneOpeningToHtml, applyTextTransform, resolveTransformType } from "./styleOpeningScene";

const group = (fields: Partial<OpeningSceneGroup>): Partial<OpeningSceneGroup> => fields;
const classic = group({ dropCapEnabled: true, textTransformType: "smallCaps", textTransformScope: "firstPhrase", indentSuppression: true });
const leadIn = group({ textTransformType: "smallCaps", textTransformScope: "firstPhrase" });
const span = (inner: string) => `<span class="opening-transform">${inner}</span>`;

describe("chapter and scene openings", () => {
  it("gives the chapter opening the drop cap alone and the scene opening the small capitals", () => {
    const html = "<p>It rained, and then it stopped.</p><hr class=\"scene-break\"><p>It rained, and then it stopped.</p><p>Later.</p>";
    expect(applyOpeningSceneToHtml(html, classic)).toBe(
      `<p class="opening-paragraph">It rained, and then it stopped.</p><hr class="scene-break"><p class="scene-opening">${span("It rained")}, and then it stopped.</p><p>Later.</p>`,
    );
  });

  it.each([
    ["a leading em dash", "<p>\u2014Run, she said.</p>", '<p class="scene-opening">\u2014Run, she said.</p>'],
    ["a leading comma", "<p>, and so.</p>", '<p class="scene-opening">, and so.</p>'],
    ["no delimiter at all", "<p>Nothing stops this</p>", `<p class="scene-opening">${span("Nothing stops this")}</p>`],
    ["a sentence end before a comma", "<p>Run. Now, go</p>", `<p class="scene-opening">${span("Run.")} Now, go</p>`],
    ["a full stop inside a word", "<p>Mr.Smith waved, once.</p>", `<p class="scene-opening">${span("Mr.Smith waved")}, once.</p>`],
    [
      "leading emphasis",
      "<p><em>Hello</em> there, friend</p>",
      `<p class="scene-opening">${span("<em>Hello</em> there")}, friend</p>`,
    ],
    ["a wholly emphasised paragraph", "<p><em>It was late, she said</em></p>", `<p class="scene-opening"><em>${span("It was late")}, she said</em></p>`],
    [
      "a character reference",
      "<p>Salt &amp; pepper came first, then</p>",
      `<p class="scene-opening">${span("Salt &amp; pepper came first")}, then</p>`,
    ],
    [
      "an em dash written as a reference",
      "<p>Wait&mdash;there</p>",
      `<p class="scene-opening">${span("Wait")}&mdash;there</p>`,
    ],
    [
      "emphasis that crosses the split",
      "<p>A <em>bold, brave</em> start</p>",
      `<p class="scene-opening">${span("A ")}<em>${span("bold")}, brave</em> start</p>`,
    ],
    ["an existing class", '<p class="x">Go, now</p>', `<p class="x scene-opening">${span("Go")}, now</p>`],
    ["attributes without a class", '<p data-id="7">Go, now</p>', `<p data-id="7" class="scene-opening">${span("Go")}, now</p>`],
  ])("treats a scene opening with %s", (_name, html, expected) => {
    expect(applySceneOpeningToHtml(html, leadIn)).toBe(expected);
  });

  it.each([
    ["firstNWords", 3, "<p>One two</p>", span("One two")],
    ["firstNWords", 3, "<p>One two three four</p>", `${span("One two three")} four`],
    ["firstNWords", 0, "<p>One two three four</p>", `${span("One two three")} four`],
    ["firstNWords", null, "<p>One two three four</p>", `${span("One two three")} four`],
    ["firstNWords", 2, "<p>  One two three</p>", `${span("  One two")} three`],
    ["firstWord", 3, "<p>Once upon</p>", `${span("Once")} upon`],
    ["firstWord", 3, "<p> Once upon</p>", " Once upon"],
    ["elsewhere", 3, "<p>Once upon</p>", "Once upon"],
  ])("splits %s (count %d) of %s", (scope, count, html, content) => {
    const g = group({ textTransformType: "allCaps", textTransformScope: scope, textTransformWordCount: count });
    expect(applySceneOpeningToHtml(html, g)).toBe(`<p class="scene-opening">${content}</p>`);
  });

  it("treats the first paragraph after a scene header, and leaves a piece without a paragraph alone", () => {
    const header = '<div class="scene-header"><p class="scene-header-title">Dawn</p></div>';
    const html = `<p>Start, here</p><hr><div class="ornament-block"></div><hr>  ${header}\n<p>After, all</p>`;
    expect(applyOpeningSceneToHtml(html, leadIn)).toBe(
      `<p class="opening-paragraph">${span("Start")}, here</p><hr><div class="ornament-block"></div><hr>  ${header}\n<p class="scene-opening">${span("After")}, all</p>`,
    );
  });

  it("gives no paragraph the chapter class when the first piece has none", () => {
    const html = '<div class="ornament-block"></div><hr/><p>Then, this</p>';
    expect(applyOpeningSceneToHtml(html, classic)).toBe(`<div class="ornament-block"></div><hr/><p class="scene-opening">${span("Then")}, this</p>`);
  });

  it.each([
    ["an empty paragraph", "<p></p>"],
    ["a paragraph of blanks and a line break", "<p> &nbsp;<br></p>"],
    ["a paragraph holding only a picture", '<p><img src="a.png"></p>'],
  ])("passes over %s to the first paragraph with text", (_name, empty) => {
    expect(applyOpeningSceneToHtml(`${empty}<p>\u201cWhole days, she said.</p><hr><p></p><p>Later, the rain</p>`, leadIn)).toBe(
      `${empty}<p class="opening-paragraph">${span("\u201cWhole days")}, she said.</p><hr><p></p><p class="scene-opening">${span("Later")}, the rain</p>`,
    );
    expect(applyOpeningSceneToHtml(`${empty}<p>Whole days</p>`, classic)).toBe(`${empty}<p class="opening-paragraph">Whole days</p>`);
  });

  it("does not take other tags beginning with p for a paragraph", () => {
    expect(applySceneOpeningToHtml("<pre>x, y</pre><p>Go, now</p>", leadIn)).toBe(`<pre>x, y</pre><p class="scene-opening">${span("Go")}, now</p>`);
  });

  it("returns the HTML unchanged without an active treatment", () => {
    const html = "<p>It rained, and then.</p>";
    expect(applyOpeningSceneToHtml(html, null)).toBe(html);
    expect(applyOpeningSceneToHtml(html, group({ textTransformType: "none" }))).toBe(html);
    expect(applyOpeningSceneToHtml("", classic)).toBe("");
    expect(applySceneOpeningToHtml(html, group({ dropCapEnabled: true }))).toBe(html);
    expect(applyOpeningSceneToHtml(html, group({ indentSuppression: true }))).toBe('<p class="opening-paragraph">It rained, and then.</p>');
  });
});

describe("applyTextTransform and resolveTransformType", () => {
  it.each([
    ["Hello, world.", "smallCaps", "firstPhrase", 3, "Hello", ", world.", "font-variant: small-caps"],
    ["One two three four", "allCaps", "firstNWords", 3, "One two three", " four", "text-transform: uppercase"],
    [" One two", "allCaps", "firstNWords", 3, "", " One two", ""],
    ["One two three four", "allCaps", "firstNWords", 0, "One two three", " four", "text-transform: uppercase"],
    ["Word", "none", "firstWord", 3, "", "Word", ""],
    [",x", "smallCaps", "firstPhrase", 3, "", ",x", ""],
    ["", "smallCaps", "firstPhrase", 3, "", "", ""],
  ])("splits %j", (text, type, scope, count, transformed, rest, css) => {
    expect(applyTextTransform(text, type, scope, count)).toEqual({ transformed, rest, transformCSS: css });
  });

  it("gives a chapter opening no lead-in while an initial letter is on", () => {
    expect(resolveTransformType(classic, false)).toBe("none");
    expect(resolveTransformType(classic, true)).toBe("smallCaps");
    expect(resolveTransformType(leadIn, false)).toBe("smallCaps");
    expect(resolveTransformType(null, true)).toBe("none");
    expect(resolveTransformType(group({ textTransformType: "" }), true)).toBe("none");
  });
});
