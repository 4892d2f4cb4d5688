// Paragraphs of plain runs written straight as XML are byte for byte what the docx builder
// writes for the same paragraph, for every property the body text sets; and the document of a
// whole book is the same whichever way its paragraphs are written.
import { Document, type IParagraphOptions, Paragraph } from "docx";
import { describe, expect, it } from "vitest";
import { docxParts } from "../../../workers/docxPackProtocol";
import { PlainRun, RawParagraph, builderRun, withRawParagraphs } from "./rawParagraph";

const bodyOf = (children: Paragraph[]) => {
  const files = docxParts(new Document({ sections: [{ children }] }));
  const xml = files.find(([path]) => path === "word/document.xml")![1] as string;
  return xml.slice(xml.indexOf("<w:body>"), xml.indexOf("<w:sectPr"));
};

const STYLES: Record<string, unknown>[] = [
  {},
  { font: "Georgia", size: 22 },
  { font: "EB Garamond", size: 23, italics: true },
  { font: "Georgia", size: 22, bold: true, italics: true, underline: {}, strike: true },
  { size: 18, superScript: true },
  { size: 18, subScript: true, font: "Libre Baskerville" },
  { font: "Georgia", size: 22, smallCaps: true },
  { font: "Georgia", size: 22, allCaps: true, characterSpacing: 40 },
  { font: "A \"quoted\" & <odd> 'face'", vanish: true },
];
const PARAGRAPHS: Record<string, unknown>[] = [
  {},
  { alignment: "both", spacing: { line: 360, lineRule: "auto" }, indent: { firstLine: 360 } },
  { alignment: "center", spacing: { line: 276, lineRule: "auto", before: 240, after: 120 }, indent: { firstLine: 0 } },
  { alignment: "right", spacing: { before: 120 }, indent: { firstLine: 0, left: 720 } },
  { indent: { left: 720 } },
];
const TEXTS = ["Snow fell on the pass.", "", " lead and trail ", "& < > \" ' \u0001\u0008\t\u000b tabs, \u00e9\u2014\u4e2d\ud83d\ude00", "\uE000x.1\uE001"];

describe("paragraphs written straight as XML", () => {
  it("are what the builder writes, for every run and paragraph property the body sets", () => {
    const cases: { options: Record<string, unknown>; runs: PlainRun[] }[] = [];
    for (const options of PARAGRAPHS)
      for (const [i, style] of STYLES.entries()) {
        const runs = TEXTS.map((text, k) => new PlainRun(STYLES[(i + k) % STYLES.length]!, text));
        runs.push(new PlainRun(style, null), new PlainRun(style, "after the break"));
        cases.push({ options, runs });
      }
    const raw = bodyOf(cases.map((c) => new RawParagraph(c.options, c.runs)));
    const built = bodyOf(cases.map((c) => new Paragraph({ ...c.options, children: c.runs.map(builderRun) } as IParagraphOptions)));
    expect(raw).not.toContain("\uE000x.1\uE001</w:t></w:r></w:p><w:p><w:r><w:t");
    expect(raw).toBe(built);
    expect(raw.length).toBeGreaterThan(10000);
  });

  it("keep the properties of the section they end", () => {
    const sections = (make: (text: string) => Paragraph) => {
      const files = docxParts(new Document({ sections: [{ children: [make("one"), make("two")] }, { children: [make("three")] }, { children: [make("four")] }] }));
      return files.find(([path]) => path === "word/document.xml")![1] as string;
    };
    const options: Record<string, unknown> = { alignment: "both", indent: { firstLine: 360 } };
    const style = { font: "Georgia", size: 22 };
    const raw = sections((text) => new RawParagraph(options, [new PlainRun(style, text)]));
    const built = sections((text) => new Paragraph({ ...options, children: [builderRun(new PlainRun(style, text))] } as IParagraphOptions));
    expect(raw.match(/<w:sectPr\b/g)?.length).toBe(3);
    expect(raw.replace(/w14:paraId="[^"]*"/g, "")).toBe(built.replace(/w14:paraId="[^"]*"/g, ""));
  });

  it("fall back to the builder's own paragraph when made into XML some other way", () => {
    const run = new PlainRun({ font: "Georgia", bold: true }, "Bold words");
    const options: Record<string, unknown> = { alignment: "center" };
    const direct = new RawParagraph(options, [run]).prepForXml({ stack: [] } as never);
    expect(JSON.stringify(direct)).toBe(JSON.stringify(new Paragraph({ ...options, children: [builderRun(run)] } as IParagraphOptions).prepForXml({ stack: [] } as never)));
    // Markers of another making, or text that looks like one, are left alone.
    const files = withRawParagraphs(() => [["word/document.xml", "<w:p><w:r><w:t xml:space=\"preserve\">\uE000abc.0\uE001</w:t></w:r></w:p>"] as [string, string]]);
    expect(files[0]![1]).toContain("\uE000abc.0\uE001");
  });
});
