import { Lexer, Marked } from "marked";
import { describe, expect, it } from "vitest";

import * as markdownModule from "./markdown";
import { GuardedPattern, MASK_GUARDS, blockGroups, convertAhead, htmlToMarkdownAfresh, htmlToMarkdown, htmlToMarkdownByGroups, markdownPieces, topLevelBlocks, markdownToHtml, markdownToRawHtml, sanitizeHtml } from "./markdown";
import { createSceneRecord } from "./manuscript";
import { fileToScene, parseChapterFile, serializeSceneFile } from "./sceneFiles";
import { markdownCodec } from "./markdown";
import { applySplices, knownSplices } from "../../utils/textSplice";

const roundTrip = (html: string) => markdownToHtml(htmlToMarkdown(html));

describe("scene HTML through Markdown and back", () => {
  it.each([
    ["emphasis and strong", "<p>She <em>ran</em> and <strong>ran</strong>.</p>"],
    ["blank paragraphs between text", "<p>One</p><p></p><p></p><p>Two</p>"],
    ["centred paragraph", '<p style="text-align: center">The End</p>'],
    ["right-aligned heading", '<h2 style="text-align: right">Coda</h2>'],
    ["block ornament", '<div class="ornament-block" data-ornament-id="fleuron-3" data-ornament-size="1.5" data-ornament-align="left"></div><p>After</p>'],
    ["inline ornament keeps the blanks around it", '<p>a <span class="ornament-inline" data-ornament-id="star" data-ornament-size="1"></span> b</p>'],
    ["comment anchor", '<p>x <span class="comment-highlight" data-comment-id="c-1">noted <em>here</em></span> y</p>'],
    ["underline and strike", "<p><u>under</u> and <s>struck</s></p>"],
    ["font-family span", '<p><span data-font-family="Georgia" style="font-family: Georgia">g</span></p>'],
    ["resized image", '<img src="assets/images/a.png" data-width-percent="50" style="width: 50%"><p>x</p>'],
    ["scene break", "<p>Before</p><hr><p>After</p>"],
    ["text that reads as markup", "<p>1 &lt;b&gt; &amp;copy; *not* _em_ # no</p>"],
    ["lists and quotes", "<ul><li><p>one</p></li><li><p>two</p></li></ul><blockquote><p>q</p></blockquote>"],
  ])("%s", (_name, html) => {
    expect(roundTrip(html)).toBe(html);
  });

  it("a left-aligned paragraph loses only its style", () => {
    expect(roundTrip('<p style="text-align: left">Plain</p>')).toBe("<p>Plain</p>");
  });

  it("an empty document has an empty body", () => {
    expect(htmlToMarkdown("<p></p>")).toBe("");
    expect(markdownToHtml("")).toBe("");
  });

  // The removal of scripts and handlers is checked in the real web view (tests/e2e): the
  // test DOM here does not run the sanitiser's node walk faithfully.
  it("keeps the editor's attributes when sanitising", () => {
    const html = '<a href="https://x.test" target="_blank" rel="noopener noreferrer nofollow">l</a>';
    expect(sanitizeHtml(html)).toBe(html);
  });
});

describe("long scene HTML as Markdown, group by group", () => {
  const BLOCKS = [
    "<p>She <em>ran</em> and <strong>ran</strong>.</p>",
    "<p></p>",
    '<p style="text-align: center">The End</p>',
    '<h2 style="text-align: right">Coda</h2>',
    "<h1>Part</h1>",
    '<div class="ornament-block" data-ornament-id="fleuron-3" data-ornament-size="1.5"></div>',
    '<p>a <span class="ornament-inline" data-ornament-id="star" data-ornament-size="1"></span> b</p>',
    '<p>x <span class="comment-highlight" data-comment-id="c-1">noted <em>here</em></span> y</p>',
    "<p><u>under</u> and <s>struck</s></p>",
    '<img src="assets/images/a.png" alt="a &gt; b" title="x>y" data-width-percent="50" style="width: 50%">',
    '<img src="assets/images/b.png">',
    '<img src="assets/images/c.png">',
    "<p>1. not a list, # not a heading, - not an item, &lt;b&gt; &amp;copy;</p>",
    "<ul><li><p>one</p></li><li><p>two</p><ul><li><p>deeper</p></li></ul></li></ul>",
    '<ol start="3"><li><p>three</p></li></ol>',
    "<ol><li><p>one again</p></li></ol>",
    "<blockquote><p>q</p><blockquote><p>qq</p></blockquote></blockquote>",
    '<pre><code class="language-js">let a = 1;\n\nlet b = 2;</code></pre>',
    "<p>line<br>break</p>",
    '<p><a href="https://example.com" target="_blank" rel="noopener noreferrer nofollow">link</a> and <code>code</code></p>',
  ];
  // Every block beside every other, in an order that repeats only after a long while.
  const text = (n: number, seed: number) =>
    Array.from({ length: n }, (_, i) => `${BLOCKS[(i * 7 + seed * (i >> 3)) % BLOCKS.length]!.replace("ran", `ran ${i}`)}`).join("");

  it.each([1, 2, 3, 4])("is the Markdown of the whole text (order %i)", (seed) => {
    const html = text(600, seed);
    expect(blockGroups(topLevelBlocks(html)!).length).toBeGreaterThan(5);
    expect(htmlToMarkdownByGroups(html)).toBe(htmlToMarkdown(html));
  });

  it("after an edit, a paragraph added and one taken out, is still the whole text's", () => {
    const html = text(900, 5);
    htmlToMarkdownByGroups(html);
    const edited = html.replace("ran 400", "ran four hundred times").replace("<p></p>", "").replace("<h1>Part</h1>", "<h1>Part</h1><p>New paragraph.</p>");
    expect(htmlToMarkdownByGroups(edited)).toBe(htmlToMarkdown(edited));
  });

  it("records at each conversion the splices that make it from the text before, wherever the edits fall", () => {
    const start = topLevelBlocks(text(3000, 7))!;
    const edits: [string, (b: string[]) => string[]][] = [
      ["a letter in the middle", (b) => b.map((x, i) => (i === 1500 ? x.replace("</", "q</") : x))],
      ["blocks added at the end", (b) => [...b, ...start.slice(0, 40)]],
      ["the last blocks taken out", (b) => b.slice(0, -90)],
      ["the first blocks taken out", (b) => b.slice(70)],
      ["blocks put before the first", (b) => ["<h1>Prologue</h1>", "<p># first, 1. second</p>", ...b]],
      ["the first and the last block changed", (b) => ["<p>- changed first</p>", ...b.slice(1, -1), "<p>&gt; changed last</p>"]],
      ["a block changed every 400", (b) => b.map((x, i) => (i % 400 === 3 ? `<p>edit ${i}</p>` : x))],
      ["a long stretch pasted", (b) => [...b.slice(0, 100), ...start.slice(0, 1500).map((x) => x.replace("</", " pasted</")), ...b.slice(100)]],
      ["the same text", (b) => b.slice()],
      // Nothing kept: no splices known, the text is compared whole when sent.
      ["all but two blocks replaced", (b) => [b[0]!, b.at(-1)!, ...start.slice(0, 2000).map((x) => x.replace("</", " new</"))]],
    ];
    let blocks = start;
    let last = htmlToMarkdownByGroups(blocks.join(""));
    for (const [name, edit] of edits) {
      blocks = edit(blocks);
      const html = blocks.join("");
      const markdown = htmlToMarkdownByGroups(html);
      expect(markdown, name).toBe(htmlToMarkdownAfresh(html));
      const splices = knownSplices(last, markdown);
      if (name.startsWith("all but two")) expect(splices, name).toBeNull();
      else expect(applySplices(last, splices!), name).toBe(markdown);
      last = markdown;
    }
  });

  it("records splices that make each text from the last after random edits of its blocks", () => {
    const pool = topLevelBlocks(text(3000, 9))!;
    let seed = 17;
    const random = (n: number) => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 8) % n;
    let blocks = pool.slice(0, 1800);
    let last = htmlToMarkdownByGroups(blocks.join(""));
    let known = 0;
    for (let round = 0; round < 20; round++) {
      // One to three edits: blocks changed, taken out or put in, anywhere, the ends among them.
      for (let k = 1 + random(3); k > 0; k--) {
        const at = [0, blocks.length - 1, random(blocks.length)][random(3)]!;
        const kind = random(3);
        if (kind === 0) blocks = blocks.map((x, i) => (i === at ? x.replace("</", ` r${round}</`) : x));
        else if (kind === 1) blocks = [...blocks.slice(0, at), ...blocks.slice(at + 1 + random(120))];
        else blocks = [...blocks.slice(0, at), ...pool.slice(random(2000), 2000 + random(1000)).slice(0, 1 + random(150)), ...blocks.slice(at)];
      }
      const html = blocks.join("");
      const markdown = htmlToMarkdownByGroups(html);
      expect(markdown, `round ${round}`).toBe(htmlToMarkdownAfresh(html));
      const splices = knownSplices(last, markdown);
      if (splices) expect(applySplices(last, splices), `round ${round}`).toBe(markdown);
      known += splices ? 1 : 0;
      last = markdown;
    }
    expect(known).toBeGreaterThan(15);
  });

  it("cuts a long text into groups of at most 64 blocks, and only between blocks set apart", () => {
    const blocks = Array.from({ length: 1000 }, (_, i) => (i % 10 === 9 ? '<img src="x.png">' : `<p>Paragraph ${i}.</p>`));
    const groups = blockGroups(blocks);
    expect(groups.join("")).toBe(blocks.join(""));
    expect(groups.length).toBeGreaterThan(1000 / 64);
    for (const g of groups) expect(g.match(/<(p|img)[\s>]/g)!.length).toBeLessThanOrEqual(64);
    for (const g of groups.slice(0, -1)) expect(g.endsWith("</p>")).toBe(true);
  });

  it("converted ahead in slices, the next conversion of the text converts nothing and gives the same Markdown", async () => {
    const html = text(3000, 6);
    expect(html.length).toBeGreaterThan(64 * 1024);
    const before = markdownModule.groupsConverted;
    await convertAhead(html, 1);
    const ahead = markdownModule.groupsConverted;
    expect(ahead - before).toBeGreaterThan(5);
    expect(htmlToMarkdown(html)).toBe(htmlToMarkdownAfresh(html));
    expect(markdownModule.groupsConverted).toBe(ahead);
  });

  it("text outside any block is converted whole", () => {
    expect(htmlToMarkdownByGroups("loose <em>text</em><p>and a paragraph</p>")).toBe(htmlToMarkdown("loose <em>text</em><p>and a paragraph</p>"));
  });
});

describe("Markdown read as HTML", () => {
  // The reader skips the setext-heading rule where it cannot match; it must read every text as
  // the standard reader does.
  const standard = new Marked({ gfm: true, breaks: false, async: false });
  const expected = (md: string) => (standard.parse(md) as string).trim().replace(/>\n+</g, "><");

  it.each([
    ["underlined with =", "Title\n==="],
    ["underlined with -", "Title\n---\n\nText"],
    ["two-line heading", "Long\ntitle\n  ===  \nafter"],
    ["underline indented four", "Title\n    ==="],
    ["underline after a blank line is a rule", "Text\n\n---\n\nMore"],
    ["underline in the second paragraph", "One\n\nTwo\n---"],
    ["underline at the very end", "Title\n-"],
    ["blank line of spaces", "Text\n   \n==="],
    ["text and a list item", "Text\n- item\n---"],
    ["plain prose", "She ran. *Fast*, and then\nslower.\n\n---\n\n“Done,” he said."],
    ["CRLF line ends", "Title\r\n===\r\n\r\nText"],
    // The guarded link and code masks and the punctuation rule.
    ["emphasis beside a link", "*a* [link *b*](https://x.test) *c*"],
    ["emphasis beside code", "*a* `code *b*` *c* ``two ` ticks``"],
    ["a star inside code", "*a `x* y`*"],
    ["emphasis beside a tag", "*a* <span data-x=\"*\">b*</span> *c*"],
    ["escaped stars", "*a* \\*not\\* *c* \\` `*`"],
    ["link after emphasis and reference", "_a_ [x][r] *b* [y](z)\n\n[r]: https://r.test"],
    ["a mask over several paragraphs", "*a* `x`\n\n*b* [l](u)\n\n*c* <u>d</u> *e*"],
  ])("%s", (_name, md) => {
    expect(markdownToRawHtml(md)).toBe(expected(md));
  });
});

describe("long Markdown read in pieces", () => {
  const standard = new Marked({ gfm: true, breaks: false, async: false });
  const expected = (md: string) => (standard.parse(md) as string).trim().replace(/>\n+</g, "><");
  const prose = (i: number) => `“Line ${i},” she said. *Rain* fell on the **orchard** and [nobody](https://x.test) came.`;
  const repeat = (block: (i: number) => string, n = 300) => Array.from({ length: n }, (_, i) => block(i)).join("\n\n");

  it.each([
    ["plain prose", (i: number) => prose(i)],
    ["a list whose items go on after blank lines", (i: number) => `- item ${i}\n\n  more of item ${i}\n\n${prose(i)}`],
    ["an ordered list that goes on after a blank line", (i: number) => `${i + 1}. first ${i}\n\n${i + 2}. second\n\n${prose(i)}`],
    ["a quote and a lazy line", (i: number) => `> quoted ${i}\nlazy ${i}\n\n${prose(i)}`],
    ["a fence with blank lines and prose inside", (i: number) => `\`\`\`\ncode ${i}\n\nPlain inside the fence\n\n\`\`\`\n\n${prose(i)}`],
    ["a comment over blank lines", (i: number) => `<!-- note ${i}\n\nStill the note\n\n-->\n\n${prose(i)}`],
    ["raw pre over blank lines", (i: number) => `<pre>\nkept ${i}\n\nKept too\n</pre>\n\n${prose(i)}`],
    ["aligned raw paragraphs", (i: number) => `<p style="text-align: center">Centred ${i}</p>\n\n${prose(i)}\n\n---`],
    ["a table", (i: number) => `| a | b |\n| - | - |\n| ${i} | x |\n\n${prose(i)}`],
    ["indented code", (i: number) => `    code ${i}\n\n    more code\n\n${prose(i)}`],
    ["setext headings", (i: number) => `Heading ${i}\n===\n\n${prose(i)}\n\nSub\n---`],
    ["CRLF line ends", (i: number) => `${prose(i)}\r\n\r\n${prose(i + 1)}`],
  ])("%s", (_name, block) => {
    const md = repeat(block);
    expect(md.length).toBeGreaterThan(16_384);
    expect(markdownToRawHtml(md)).toBe(expected(md));
  });

  it("cuts long prose into pieces of a few kilobytes, and a text with reference definitions not at all", () => {
    const md = repeat(prose, 400);
    expect(markdownPieces(md).length).toBeGreaterThan(4);
    expect(markdownPieces(md).join("\n")).toBe(md);
    expect(markdownPieces(`${md}\n\n[r]: https://r.test`)).toHaveLength(1);
  });
});

describe("the guarded inline patterns", () => {
  // Each guarded pattern finds what the pattern alone finds, through exec loops, matchAll and replace.
  const texts = [
    "plain words only", "*a* [link *b*](https://x.test) *c*", "`code` and ``two ` ticks``", "a <span x=\"1\">b</span>",
    "esc \\* and \\` and \\[", "[a] then `b` then <c> then [d](e)", "[x][r] and ![img](p.png)", "trailing [",
  ];
  const rules = (Lexer.rules.inline as unknown as Record<string, Record<string, RegExp>>).gfm!;
  it.each(Object.entries(MASK_GUARDS))("%s", (name, guard) => {
    const plain = rules[name]!;
    const guarded = new GuardedPattern(plain, guard);
    const found = (re: RegExp, t: string) => [...t.matchAll(re)].map((m) => [m.index, ...m]);
    const looped = (re: RegExp, t: string) => {
      const out: unknown[] = [];
      re.lastIndex = 0;
      for (let m = re.exec(t); m; m = re.exec(t)) out.push([m.index, re.lastIndex, m[0]]);
      return [out, re.lastIndex];
    };
    for (const t of texts) {
      expect(found(guarded, t)).toEqual(found(plain, t));
      expect(looped(guarded, t)).toEqual(looped(plain, t));
      expect(t.replace(guarded, (m) => `<${m}>`)).toBe(t.replace(plain, (m) => `<${m}>`));
    }
  });
});

describe("scene file", () => {
  it('is "---", the header, "---", a blank line, the body and a newline, and reads back', () => {
    const scene = createSceneRecord({
      id: "s1",
      chapterId: "c1",
      title: "Dawn",
      content: '<p>Light <em>came</em>.</p><hr><div class="ornament-block" data-ornament-id="o" data-ornament-size="1"></div>',
      wordCount: 2,
    });
    const text = serializeSceneFile(scene, markdownCodec);
    expect(text).toMatch(/^---\nid: s1\ntitle: Dawn\n[\s\S]*\n---\n\nLight \*came\*\.\n\n---\n\n<div class="ornament-block"[^\n]*><\/div>\n$/);
    const back = fileToScene(parseChapterFile(text), "001--dawn.md", "c1", 0, markdownCodec);
    expect(back.content).toBe(scene.content);
    expect(back.title).toBe("Dawn");
  });

  it("an empty scene ends with the closing line and two line feeds", () => {
    const text = serializeSceneFile(createSceneRecord({ id: "s", content: "<p></p>" }), markdownCodec);
    expect(text.endsWith("---\n\n\n")).toBe(true);
  });
});
