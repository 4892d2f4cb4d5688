import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createStyleTemplate } from "@proselane/shared/models/styleTemplate.js";
import type { StyleOrnament } from "@proselane/shared/models/styleOrnamentRef.js";
import { useOrnamentStore } from "../../stores/ornamentStore";
import { currentBookDesign } from "../../stores/bookExport";
import { useStyleStore } from "../../stores/styleStore";
import type { ResolvedStyle } from "@proselane/shared/models/styleDefinition.js";
import type { BookDesign } from "./types";
import {
  diffFromBaseline,
  dropCapFloat,
  generateOpeningSceneCSS,
  generateCornerOrnamentHtml,
  generateOrnamentHtml,
  generatePreviewStylesheet,
  generateStylesheet,
  generateTargetCSS,
  resolvedToCSS,
  resolvedToInlineStyle,
  scaleFontSize,
} from "./styleCss";

const store = () => useStyleStore.getState();

const ORNAMENTS: StyleOrnament[] = [
  { id: "star", name: "Star", type: "unicode", value: "\u2042", previewText: null, defaultSize: 1 },
  { id: "quote", name: 'The "Q"', type: "image", value: "assets/ornaments/q.png", previewText: "Q", defaultSize: 1 },
  { id: "leaf", name: "Leaf", type: "svg", value: '<svg width="48" height="24" viewBox="0 0 48 24"><path d="M0 0"/></svg>', previewText: "~", defaultSize: 1 },
];

/** The rule text of one selector in a sheet, or undefined. */
function ruleOf(css: string, selector: string): string | undefined {
  const at = css.indexOf(`\n${selector} {`) >= 0 ? css.indexOf(`\n${selector} {`) + 1 : css.startsWith(`${selector} {`) ? 0 : -1;
  if (at < 0) return undefined;
  return css.slice(at, css.indexOf("}", at) + 1);
}

beforeEach(() => {
  store().clearTemplates();
  useOrnamentStore.setState({ customOrnaments: ORNAMENTS } as never);
});
afterEach(() => useOrnamentStore.setState({ customOrnaments: [] }));

describe("the paragraph rule", () => {
  it.each([
    ["the built-in design", null, null, ["margin-top: 0;", "text-indent: 18pt;", "margin-bottom: 0pt;"]],
    ["a spacing of 6pt", "paragraphSpacing", "6pt", ["margin-top: 0;", "margin-bottom: 6pt;"]],
    ["a top margin of its own", "marginTop", "4pt", ["margin-top: 4pt;"]],
  ])("sets the gap between paragraphs whole with %s", (_name, field, value, expected) => {
    if (field) store().setOverride("paragraph", "spacing", field, value);
    for (const target of ["ebook", "print"] as const) {
      const p = ruleOf(generateStylesheet(currentBookDesign(), target), "p")!;
      for (const line of expected) expect(p).toContain(line);
      expect(p.match(/margin-top/g)).toHaveLength(1);
    }
  });
});

describe("declarations", () => {
  it("writes the fields in order with the fallback chain, and paragraph spacing as a second margin-bottom", () => {
    const resolved = store().resolveTarget("paragraph");
    resolved.typography.fontFamily = "Garamond";
    resolved.spacing.marginBottom = "4pt";
    expect(resolvedToCSS(resolved)).toBe(
      [
        "  font-family: Garamond, 'EB Garamond', Georgia, serif",
        "  font-size: 11pt",
        "  line-height: 1.5",
        "  margin-bottom: 4pt",
        "  text-indent: 18pt",
        "  margin-bottom: 0pt",
        "  text-align: justify;",
      ].join(";\n"),
    );
    // The previews draw the faces the book PDF sets the font in.
    expect(resolvedToInlineStyle(resolved)).toMatchObject({
      fontFamily: "'Garamond', 'EB Garamond 12', 'Georgia', 'TeX Gyre Schola', serif",
      marginBottom: "0pt",
      textIndent: "18pt",
    });
    expect(resolvedToInlineStyle(null)).toEqual({});
  });

  it("gives no rule to a target without set values", () => {
    store().loadTemplates([createStyleTemplate("Empty", "", { id: "empty" })], "empty", null);
    const css = generateStylesheet(currentBookDesign(), "print");
    expect(ruleOf(css, "p")).toContain("widows: 2");
    expect(ruleOf(css, "h2")).toBeUndefined();
    expect(css).not.toContain(".half-title-page h1 {");
    expect(css).toContain("font-family: Georgia, 'Times New Roman', serif");
  });
});

describe("generateStylesheet", () => {
  it("leaves the paragraph font to the first paragraph until the author sets one there", () => {
    const selector = "h1 + p,\nh2 + p";
    const firstRule = () => generateStylesheet(currentBookDesign(), "print").split("\n\n").find((r) => r.startsWith(selector))!;
    expect(firstRule()).not.toContain("font-family");
    expect(firstRule()).toContain("font-size: 11pt");
    store().setOverride("first_paragraph", "typography", "fontFamily", "Palatino");
    expect(firstRule()).toContain("font-family: Palatino, 'Palatino Linotype', 'Book Antiqua', serif");
  });

  it.each([
    ["18pt", "0.75", "font-size: 13.5pt"],
    ["1.5em", "0.75", "font-size: 1.13em"],
    ["18pt", "1", "font-size: 18pt"],
    ["18pt", "abc", "font-size: 18pt"],
  ])("scales a stacked title of %s by %s", (size, scale, expected) => {
    store().setOverride("chapter_title", "typography", "fontSize", size);
    store().setOverride("chapter_title", "chapterHeading", "stackedTitleScale", scale);
    const rule = ruleOf(generateStylesheet(currentBookDesign()), ".stacked-heading-title")!;
    expect(rule.split("\n").slice(-6, -1).join("\n")).toBe(
      ["  text-indent: 0;", "  margin-top: 6pt;", `  ${expected};`, "  margin-bottom: 0;", "  page-break-after: avoid;"].join("\n"),
    );
  });

  it("leaves the font size out of a stacked title without one, and scales part titles by 0.75", () => {
    expect(scaleFontSize("24pt", 0.75)).toBe("18pt");
    expect(ruleOf(generateStylesheet(currentBookDesign()), ".stacked-part-title")).toContain("font-size: 18pt;\n  font-weight: normal");
    store().loadTemplates([createStyleTemplate("Empty", "", { id: "empty" })], "empty", null);
    store().setOverride("chapter_title", "alignment", "textAlign", "left");
    expect(ruleOf(generateStylesheet(currentBookDesign()), ".stacked-heading-title")).not.toMatch(/font-size/);
  });

  it.each([
    ["an unresolved ornament keeps the stars", "no-such", null, '"\\2726   \\2726   \\2726"', "0.75em"],
    ["a text ornament at size 1.5", "star", 1.5, '"\u2042"', "1.125em"],
    ["artwork shows its preview text", "quote", null, '"Q"', "0.75em"],
  ])("scene break: %s", (_name, ornament, size, content, fontSize) => {
    store().setOverride("scene_break", "ornamentation", "ornament", ornament);
    store().setOverride("scene_break", "ornamentation", "ornamentSize", size);
    const rule = ruleOf(generateStylesheet(currentBookDesign()), "hr::after")!;
    expect(rule).toContain(`content: ${content};`);
    expect(rule).toContain(`font-size: ${fontSize};`);
  });

  it("writes running heads as margin boxes with the page counter and escaped quotes", () => {
    store().setOverride("running_footer", "runningContent", "leftPage", "Page %page_number%");
    store().setOverride("running_header", "runningContent", "rightPage", 'The "End"');
    const css = generateStylesheet(currentBookDesign(), "print");
    expect(css).toContain('  @bottom-left { content: "Page " counter(page) ""; font-family: serif; font-size: 9pt }');
    expect(css).toContain('  @top-right { content: "The \\"End\\""; font-family: serif; font-size: 9pt; font-style: normal; text-transform: uppercase; letter-spacing: 0.05em }');
    expect(css).toContain('/* Running headers/footers */\n@page {\n  @top-left { content: "%title%";');
  });

  it.each([
    ["false", "  widows: 2;\n  orphans: 2;\n  hyphens: none;"],
    [true, "  widows: 2;\n  orphans: 2;\n  hyphens: auto;\n  -webkit-hyphens: auto;"],
    [null, "  widows: 2;\n  orphans: 2;"],
  ])("print typography with hyphenation %s", (hyphenation, body) => {
    store().setOverride("paragraph", "printTypography", "hyphenation", hyphenation);
    expect(generateStylesheet(currentBookDesign())).toContain(`/* Print typography */\np {\n${body}\n}`);
  });

  it.each([
    ["bottom", "ebook", "padding-top: 70vh"],
    ["bottom", "print", "padding-top: 55%"],
    ["top", "ebook", "padding-top: 2em"],
    ["top", null, "padding-top: 10%"],
    ["sideways", "ebook", "padding-top: 70vh"],
    ["sideways", "print", "padding-top: 30%"],
    [null, "ebook", "justify-content: center"],
  ] as const)("positions a dedication aligned %s for %s", (align, context, expected) => {
    store().setOverride("dedication", "alignment", "verticalAlign", align);
    const css = generateStylesheet(currentBookDesign(), context);
    expect(css.slice(css.lastIndexOf("\n.dedication {"))).toContain(expected);
  });

  it("adds the ebook overrides only for ebook, and opening-scene rules from Classic", () => {
    expect(generateStylesheet(currentBookDesign(), "ebook")).toContain("/* Ebook overrides */");
    expect(generateStylesheet(currentBookDesign(), "print")).not.toContain("/* Ebook overrides */");
    const css = generateStylesheet(currentBookDesign(), "print");
    expect(css).toContain(
      "/* Opening scene treatments */\n.opening-paragraph::first-letter {\n  float: left;\n  font-size: 5.329em;\n  line-height: 0.84;\n  margin: 0;\n  padding-right: 0.1em;\n  font-weight: bold;\n  font-family: Georgia, serif;\n}",
    );
    expect(css).toContain(".opening-transform {\n  font-variant: small-caps;\n}");
    expect(css).toContain(".opening-paragraph,\n.scene-opening {\n  text-indent: 0 !important;\n}");
    expect(css).toContain("blockquote p.attribution {\n  font-size: 0.9em;\n  font-style: normal;\n  text-align: right;\n  margin-top: 6pt;\n  text-indent: 0;\n}");
  });
});

describe("inline headings", () => {
  it.each([
    ["print", () => generateStylesheet(currentBookDesign(), "print"), ".inline-heading"],
    ["ebook", () => generateStylesheet(currentBookDesign(), "ebook"), ".inline-heading"],
    ["preview", () => generatePreviewStylesheet(currentBookDesign(), "print", ".p"), ".p .inline-heading"],
  ])("wrap a long title in the %s sheet instead of cutting it", (_name, sheet, selector) => {
    const css = sheet();
    const rule = ruleOf(css, selector);
    expect(rule).toContain("white-space: normal;");
    // No other rule of the sheet keeps headings on one line or hides what overflows.
    expect(css).not.toMatch(/white-space:\s*nowrap|text-overflow/);
  });
});

describe("generatePreviewStylesheet", () => {
  it("scopes every rule and drops page rules, nav rules and page breaks", () => {
    const css = generatePreviewStylesheet(currentBookDesign(), "print", ".style-preview-content");
    expect(css).not.toMatch(/@page|page-break-|\/\*/);
    expect(css).not.toMatch(/(^|\s)nav[\s,{]/);
    expect(css.startsWith(".style-preview-content {\n  font-family: 'Georgia', 'TeX Gyre Schola', 'Times New Roman', 'TeX Gyre Termes', serif;\n  font-size: 1em;\n  line-height: 1.5;\n}")).toBe(true);
    expect(css).toContain(".style-preview-content .notes h1,\n.style-preview-content .authors-note h1 {");
    expect(css).toContain(".style-preview-content h1 + p,\n.style-preview-content h2 + p,");
    for (const block of css.split("\n\n")) expect(block.startsWith(".style-preview-content")).toBe(true);
    expect(css).not.toContain(".style-preview-content h1:first-child");
    expect(generatePreviewStylesheet(currentBookDesign()).startsWith(".manuscript-preview .ProseMirror {")).toBe(true);
  });

  it("draws the fonts in the faces the book PDF sets them in, the EPUB keeping the catalogue's chains", () => {
    store().setOverride("paragraph", "typography", "fontFamily", "Garamond");
    store().setOverride("first_paragraph", "openingScene", "dropCapEnabled", true);
    store().setOverride("first_paragraph", "openingScene", "dropCapFont", "Palatino");
    const preview = generatePreviewStylesheet(currentBookDesign(), "print");
    expect(preview).toContain("font-family: 'Garamond', 'EB Garamond 12', 'Georgia', 'TeX Gyre Schola', serif;");
    expect(preview).toContain("font-family: 'Palatino', 'TeX Gyre Pagella', 'Palatino Linotype', 'Book Antiqua', serif;");
    expect(preview).not.toMatch(/font-family: [^;]*'EB Garamond'/);
    const epub = generateStylesheet(currentBookDesign(), "ebook");
    expect(epub).toContain("font-family: Garamond, 'EB Garamond', Georgia, serif;");
    expect(epub).not.toContain("EB Garamond 12");
    // A passage marked in a font is drawn in the same faces.
    expect(preview).toContain(
      `.manuscript-preview .ProseMirror [data-font-family="Garamond"] {\n  font-family: 'Garamond', 'EB Garamond 12', 'Georgia', 'TeX Gyre Schola', serif !important;\n}`,
    );
  });
});

describe("ornament HTML", () => {
  it.each([
    ["a text ornament at scale 1", ["star"], '<div class="ornament">\u2042</div>'],
    ["a scaled, spaced text ornament", ["star", 2, "8pt", ORNAMENTS, null, null, "above"], '<div class="ornament" style="margin-bottom: 8pt; font-size: 2em;">\u2042</div>'],
    ["a flipped text ornament", ["star", null, null, ORNAMENTS, null, "0.5em", null, true, true], '<div class="ornament" style="margin-inline: 0.5em; transform: scaleX(-1) scaleY(-1);">\u2042</div>'],
    ["an SVG at 1.5", ["leaf", 1.5], '<div class="ornament"><svg width="72" height="36" viewBox="0 0 48 24"><path d="M0 0"/></svg></div>'],
    [
      "an image with a quoted name",
      ["quote", 1.25, "4pt", ORNAMENTS, { quote: "images/q.png" }],
      '<div class="ornament" style="margin: 4pt 0"><img src="images/q.png" alt="The &quot;Q&quot;" style="height: 1.88em; width: auto; max-width: 100%" /></div>',
    ],
    ["an unknown id", ["nothing"], ""],
  ])("%s", (_name, args, expected) => {
    const [id, size = null, spacing = null, ornaments = ORNAMENTS, ...rest] = args as Parameters<typeof generateOrnamentHtml>;
    expect(generateOrnamentHtml(id, size, spacing, ornaments, ...rest)).toBe(expected);
  });

  it("draws four corners with their flips", () => {
    const html = generateCornerOrnamentHtml("star", 1, ORNAMENTS);
    expect(html.split("\n    ")).toEqual([
      '<div class="corner-ornament corner-tl"><div class="ornament">\u2042</div></div>',
      '<div class="corner-ornament corner-tr"><div class="ornament" style=" transform: scaleX(-1);">\u2042</div></div>',
      '<div class="corner-ornament corner-bl"><div class="ornament" style=" transform: scaleY(-1);">\u2042</div></div>',
      '<div class="corner-ornament corner-br"><div class="ornament" style=" transform: scaleX(-1) scaleY(-1);">\u2042</div></div>',
    ]);
    expect(generateCornerOrnamentHtml(null, 1, ORNAMENTS)).toBe("");
  });
});

describe("one target's CSS", () => {
  it.each([
    ["a target with one selector", "paragraph", "p"],
    ["a target with a list of selectors", "copyright_page", [".copyright p", ".copyright h6"]],
    ["a target with one selector text of two", "endnotes", ".notes h1, .authors-note h1"],
    ["a page-layout target without an entry", "running_header", ".running_header"],
  ])("%s", (_name, target, selector) => {
    const out = generateTargetCSS(currentBookDesign(), target, "print");
    expect(out.selector).toEqual(selector);
    expect(out.css).toBe(resolvedToCSS(store().resolveTarget(target, "print")));
  });

  it("resolves the target in the export context it is given", () => {
    const contexts: unknown[] = [];
    const design: BookDesign = {
      ...currentBookDesign(),
      resolve(target, context) {
        contexts.push(context);
        return store().resolveTarget(target, context);
      },
    };
    generateTargetCSS(design, "h2", "ebook");
    generateTargetCSS(design, "h2");
    expect(contexts).toEqual(["ebook", null]);
    expect(generateTargetCSS(currentBookDesign(), "paragraph").css).toContain("  text-indent: 18pt;\n");
  });
});

describe("diffFromBaseline", () => {
  const style = (groups: Record<string, unknown>) => groups as unknown as ResolvedStyle;
  const ornamentation = { ornament: "star" };
  const resolved = style({
    typography: { fontSize: "12pt", fontStyle: "italic", fontWeight: null, letterSpacing: undefined },
    spacing: { marginTop: "6pt" },
    ornamentation,
  });

  it.each([
    ["keeps only the keys that differ and are given", style({ typography: { fontSize: "11pt", fontStyle: "italic", fontWeight: "bold" }, spacing: { marginTop: "6pt" }, alignment: { textAlign: "left" } }), { typography: { fontSize: "12pt" }, spacing: {} }],
    ["keeps a group whole that the baseline lacks", style({ spacing: { marginTop: "6pt" } }), { typography: resolved.typography, spacing: {} }],
  ])("%s", (_name, baseline, expected) => {
    const out = diffFromBaseline(resolved, baseline) as unknown as Record<string, unknown>;
    expect(out).not.toBe(resolved);
    for (const [group, keys] of Object.entries(expected)) expect(out[group]).toEqual(keys);
    // A group the resolved style lacks stays missing; the other groups are the same objects.
    expect("alignment" in out).toBe(false);
    expect(out.ornamentation).toBe(ornamentation);
  });

  it.each([
    ["no baseline", resolved, null],
    ["no resolved style", null, resolved],
  ])("returns the resolved style itself with %s", (_name, a, b) => {
    expect(diffFromBaseline(a, b)).toBe(a);
  });
});

describe("the drop cap's float", () => {
  it.each([
    [2, 1.5],
    [3, 1.5],
    [4, 1.5],
    [3, 1.2],
    [3, 2],
  ])("of %i lines at line height %s: the capital spans them, and its box holds them and no more", (lines, lineHeight) => {
    const { fontSize, lineHeight: own } = dropCapFloat(lines, lineHeight);
    const size = parseFloat(fontSize);
    // A capital 0.693 of its size, from the first line's capital height to line N's baseline.
    expect(size * 0.693).toBeCloseTo((lines - 1) * lineHeight + 0.693, 2);
    const box = size * Number(own);
    expect(box).toBeGreaterThan((lines - 1) * lineHeight);
    expect(box).toBeLessThanOrEqual(lines * lineHeight);
  });

  it("takes the opening paragraph's unitless line height, else the body's", () => {
    const css = (lineHeight?: string) => generateOpeningSceneCSS({ dropCapEnabled: true, dropCapLines: 2 } as never, lineHeight);
    expect(css("2")).toContain(`font-size: ${dropCapFloat(2, 2).fontSize};`);
    for (const other of [undefined, "18pt", "normal"]) expect(css(other)).toContain(`font-size: ${dropCapFloat(2, 1.5).fontSize};`);
  });
});
