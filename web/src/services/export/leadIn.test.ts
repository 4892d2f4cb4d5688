// The lead-in after a scene break ("firstPhrase") is cut at the same place by the EPUB (and the
// previews, which share its HTML treatment), by the DOCX runs and by the plain-text split.
import { describe, expect, it } from "vitest";
import { Document } from "docx";
import { applyOpeningSceneToHtml, applyTextTransform } from "@proselane/shared/models/styleOpeningScene.js";
import { docxParts } from "../../workers/docxPackProtocol";
import { htmlToDocxParagraphs } from "./docx/body";
import { parseHtmlBody } from "./xhtml";

const group = { dropCapEnabled: true, textTransformType: "smallCaps", textTransformScope: "firstPhrase", indentSuppression: true } as const;

// Paragraph after a scene break (HTML) → the words set as the lead-in.
const CASES: [string, string][] = [
  ["It rained, and then it stopped.", "It rained"],
  ["Run. Now, go", "Run."],
  ["The sea had no end and the boat had no name and nobody on board spoke of either. Then morning came.", "The sea had no end and the boat had no name and nobody on board spoke of either."],
  ["She waited; nothing came.", "She waited"],
  ["One thing was certain: the tide", "One thing was certain"],
  ["Wait\u2014no, not yet", "Wait"],
  ["Is it over? Yes, it is.", "Is it over?"],
  ["Nobody ever came back from the island", "Nobody ever came back from the island"],
  ["3.5 miles out, the boat turned", "3.5 miles out"],
  ["<em>Hello</em> there, friend", "Hello there"],
  ["<em>It was late, she said</em>", "It was late"],
  ["Salt &amp; pepper came first, then", "Salt & pepper came first"],
  ["\u2014Not now, she said.", ""],
];

const chapter = (scene: string) => `<p>The first paragraph, with a drop cap.</p><hr class="scene-break"><p>${scene}</p>`;

/** The text inside the lead-in spans of the EPUB/preview treatment. */
function htmlLeadIn(scene: string): string {
  const body = parseHtmlBody(applyOpeningSceneToHtml(chapter(scene), group));
  return Array.from(body.querySelectorAll("span.opening-transform"), (s) => s.textContent).join("");
}

/** The text of the small-capital runs of the DOCX paragraphs. */
function docxLeadIn(scene: string): string {
  const paragraphs = htmlToDocxParagraphs(chapter(scene), { font: "Georgia", size: 24, lineSpacing: 360, firstLineIndent: 360, justify: true }, { fpStyle: { ...group } });
  const xml = String(new Map(docxParts(new Document({ sections: [{ children: paragraphs }] }))).get("word/document.xml"));
  let out = "";
  for (const run of xml.match(/<w:r>[\s\S]*?<\/w:r>/g) ?? []) {
    if (!run.includes("<w:smallCaps/>")) continue;
    for (const t of run.matchAll(/<w:t[^>]*>([^<]*)<\/w:t>/g)) out += t[1]!.replace(/&amp;/g, "&");
  }
  return out;
}

const plainLeadIn = (scene: string) => applyTextTransform(parseHtmlBody(scene).textContent ?? "", "smallCaps", "firstPhrase").transformed;

describe("the lead-in of a scene opening", () => {
  it.each(CASES)("%j leads in with %j in the EPUB, the DOCX and the plain split", (scene, leadIn) => {
    expect(htmlLeadIn(scene)).toBe(leadIn);
    expect(docxLeadIn(scene)).toBe(leadIn);
    expect(plainLeadIn(scene)).toBe(leadIn);
  });

  it.each(CASES)("%j keeps every character, the phrase's ending mark included, in the EPUB and the DOCX", (scene) => {
    const whole = parseHtmlBody(scene).textContent ?? "";
    const epub = parseHtmlBody(applyOpeningSceneToHtml(chapter(scene), group)).querySelectorAll("p")[1]!.textContent;
    expect(epub).toBe(whole);
    const paragraphs = htmlToDocxParagraphs(chapter(scene), { font: "Georgia", size: 24 }, { fpStyle: { ...group } });
    const xml = String(new Map(docxParts(new Document({ sections: [{ children: paragraphs }] }))).get("word/document.xml"));
    const last = xml.slice(xml.lastIndexOf("<w:p>"));
    expect([...last.matchAll(/<w:t[^>]*>([^<]*)<\/w:t>/g)].map((m) => m[1]!.replace(/&amp;/g, "&")).join("")).toBe(whole);
  });

  it("sets three words in a lead-in when the count is 0 or unset", () => {
    const words = (count: number | null) => {
      const g = { textTransformType: "smallCaps", textTransformScope: "firstNWords", textTransformWordCount: count } as const;
      const html = parseHtmlBody(applyOpeningSceneToHtml("<p>One two three four</p>", g as never));
      const paragraphs = htmlToDocxParagraphs("<p>One two three four</p>", { size: 24 }, { fpStyle: { ...g } as never });
      const xml = String(new Map(docxParts(new Document({ sections: [{ children: paragraphs }] }))).get("word/document.xml"));
      const caps = [...xml.matchAll(/<w:r><w:rPr>(?:(?!<\/w:r>).)*?<w:smallCaps\/>(?:(?!<\/w:r>).)*?<w:t[^>]*>([^<]*)<\/w:t>/g)].map((m) => m[1]).join("");
      return [html.querySelector("span.opening-transform")?.textContent ?? "", caps, applyTextTransform("One two three four", "smallCaps", "firstNWords", count).transformed];
    };
    expect(words(0)).toEqual(["One two three", "One two three", "One two three"]);
    expect(words(null)).toEqual(["One two three", "One two three", "One two three"]);
    expect(words(2)).toEqual(["One two", "One two", "One two"]);
  });

  it("keeps the chapter's first paragraph to its drop cap", () => {
    expect(applyOpeningSceneToHtml(chapter("x, y"), group)).toContain('<p class="opening-paragraph">The first paragraph, with a drop cap.</p>');
  });
});
