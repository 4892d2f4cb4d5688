// The opening of a chapter in the Word document: the treatment goes to the first paragraph with
// text, and the drop cap's letter stays in that paragraph's text.
import { describe, expect, it } from "vitest";
import { Document } from "docx";
import { docxParts } from "../../../workers/docxPackProtocol";
import { htmlToDocxParagraphs } from "./body";

const BODY = { font: "Georgia", size: 22, lineSpacing: 360, firstLineIndent: 360, justify: true };
const DROP_CAP = { dropCapEnabled: true, textTransformType: "smallCaps", textTransformScope: "firstPhrase", indentSuppression: true };

/** The body paragraphs of the document as python-docx reads them: the text of their own runs, and whether they hold a drop-cap box. */
function paragraphs(html: string, fpStyle: Record<string, unknown> = DROP_CAP) {
  const doc = new Document({ sections: [{ children: htmlToDocxParagraphs(html, BODY, { fpStyle: fpStyle as never }) }] });
  const xml = String(new Map(docxParts(doc)).get("word/document.xml"));
  const body = xml.slice(xml.indexOf("<w:body>"));
  const out: { text: string; box: string; indent: string | null }[] = [];
  for (const p of body.match(/<w:p>[\s\S]*?<\/w:p>(?=<w:p>|<w:p\/>|<w:sectPr)|<w:p\/>/g) ?? []) {
    const boxes = p.match(/<w:txbxContent>[\s\S]*?<\/w:txbxContent>/g) ?? [];
    const own = p.replace(/<mc:AlternateContent>[\s\S]*?<\/mc:AlternateContent>|<w:drawing>[\s\S]*?<\/w:drawing>|<w:pict>[\s\S]*?<\/w:pict>/g, "");
    const texts = (s: string) => [...s.matchAll(/<w:t(?:\s[^>]*)?>([^<]*)<\/w:t>/g)].map((m) => m[1]).join("");
    out.push({ text: texts(own), box: boxes.map(texts).join(""), indent: /<w:ind [^>]*w:firstLine="(\d+)"/.exec(own)?.[1] ?? null });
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
    expect(out.map((p) => p.box)).toEqual(["", "\u201cW", ""]);
    // The letter stays in the paragraph's text, which reads whole.
    expect(out[1]!.text).toBe("\u201cWhole days went by,\u201d she said.");
    expect(out[1]!.indent).toBe("0");
    expect(out[2]!.indent).toBe("360");
  });

  it("keeps the drop cap's letter in the paragraph's text, hidden behind the box", () => {
    const doc = new Document({ sections: [{ children: htmlToDocxParagraphs("<p>The end.</p>", BODY, { fpStyle: DROP_CAP as never }) }] });
    const xml = String(new Map(docxParts(doc)).get("word/document.xml"));
    expect(xml).toMatch(/<w:r><w:rPr>(?:(?!<\/w:rPr>).)*<w:vanish\/>(?:(?!<\/w:rPr>).)*<\/w:rPr><w:t xml:space="preserve">T<\/w:t><\/w:r>/);
  });

  it("gives a scene's lead-in to its first paragraph with text", () => {
    const out = paragraphs("<p>First.</p><hr><p></p><p>Later, the rain.</p>", { textTransformType: "smallCaps", textTransformScope: "firstPhrase" });
    expect(out.map((p) => p.text)).toEqual(["First.", "***", "", "Later, the rain."]);
  });
});
