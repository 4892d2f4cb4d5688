// The opening of a chapter in the Word document: the treatment goes to the first paragraph with
// text; the drop cap is a paragraph of its own in a drop-cap frame, the rest of the word after it.
import { describe, expect, it } from "vitest";
import { Document } from "docx";
import { docxParts } from "../../../workers/docxPackProtocol";
import { htmlToDocxParagraphs } from "./body";
import { joinDocxDropCaps } from "../../import/ingest";

const BODY = { font: "Georgia", size: 22, lineSpacing: 360, firstLineIndent: 360, justify: true };
const DROP_CAP = { dropCapEnabled: true, textTransformType: "smallCaps", textTransformScope: "firstPhrase", indentSuppression: true };

/** The body paragraphs of the document as python-docx reads them: the text of their runs, whether they are a drop-cap frame, and their first-line indent. */
function paragraphs(html: string, fpStyle: Record<string, unknown> = DROP_CAP, read = (xml: string) => xml) {
  const doc = new Document({ sections: [{ children: htmlToDocxParagraphs(html, BODY, { fpStyle: fpStyle as never }) }] });
  const xml = read(String(new Map(docxParts(doc)).get("word/document.xml")));
  const body = xml.slice(xml.indexOf("<w:body>"));
  const out: { text: string; cap: boolean; indent: string | null }[] = [];
  for (const p of body.match(/<w:p>[\s\S]*?<\/w:p>(?=<w:p>|<w:p\/>|<w:sectPr)|<w:p\/>/g) ?? []) {
    const text = [...p.matchAll(/<w:t(?:\s[^>]*)?>([^<]*)<\/w:t>/g)].map((m) => m[1]).join("");
    out.push({ text, cap: /<w:framePr [^>]*w:dropCap="drop"/.test(p), indent: /<w:ind [^>]*w:firstLine="(\d+)"/.exec(p)?.[1] ?? null });
  }
  return out;
}

describe("a chapter's opening in the Word document", () => {
  it.each([
    ["an empty paragraph", "<p></p>"],
    ["a paragraph of a line break", "<p><br></p>"],
    ["blank text", "<p>  </p>"],
  ])("passes over %s and gives the drop cap to the first paragraph with text", (_name, empty) => {
    const out = paragraphs(`${empty}<p>\u201cWhole days went by,\u201d she said.</p><p>Then night.</p>`);
    expect(out.map((p) => p.cap)).toEqual([false, true, false, false]);
    // The letter with its quotation mark, then the rest of the word.
    expect(out.slice(1).map((p) => p.text)).toEqual(["\u201cW", "hole days went by,\u201d she said.", "Then night."]);
    expect(out[2]!.indent).toBe("0");
    expect(out[3]!.indent).toBe("360");
  });

  it.each([
    ["a one-word paragraph", "<p>Rain.</p><p>It fell all week.</p>", ["R", "ain.", "It fell all week."]],
    ["a long first word", "<p>Notwithstanding the rain.</p>", ["N", "otwithstanding the rain."]],
    ["a letter beyond the basic plane", "<p>\u{1D4D0}bc def.</p>", ["\u{1D4D0}", "bc def."]],
  ])("sets the drop cap of %s in its frame, the text after it", (_name, html, texts) => {
    const out = paragraphs(html);
    expect(out.map((p) => p.text)).toEqual(texts);
    expect(out.map((p) => p.cap)).toEqual(texts.map((_, i) => i === 0));
  });

  it("reads back, through this program's Word import, with each first word whole", () => {
    const out = paragraphs("<p>Rain.</p><p>It fell all week.</p>", DROP_CAP, (xml) => joinDocxDropCaps(xml) ?? xml);
    expect(out.map((p) => p.text)).toEqual(["Rain.", "It fell all week."]);
    expect(out.some((p) => p.cap)).toBe(false);
  });

  it.each([
    ["a letter alone", "<p>I</p><p>Then.</p>", ["I", "Then."]],
    ["a quotation mark alone", "<p>\u201c</p>", ["\u201c"]],
  ])("sets %s with nothing after it as an ordinary paragraph", (_name, html, texts) => {
    const out = paragraphs(html);
    expect(out.map((p) => p.text)).toEqual(texts);
    expect(out.some((p) => p.cap)).toBe(false);
  });

  it("gives a scene's lead-in to its first paragraph with text", () => {
    const out = paragraphs("<p>First.</p><hr><p></p><p>Later, the rain.</p>", { textTransformType: "smallCaps", textTransformScope: "firstPhrase" });
    expect(out.map((p) => p.text)).toEqual(["First.", "***", "", "Later, the rain."]);
  });
});
