import { describe, expect, it } from "vitest";
import { filterCreativeWritingFalsePositives } from "./creativeWritingFilter";
import { checkGrammar, htmlToPlainText } from "./grammar";
import { generateIssueId, mergeAndDedup, normalizeIssue, type ProofreadIssue } from "./taxonomy";

const issue = (over: Partial<ProofreadIssue>): ProofreadIssue =>
  normalizeIssue({ layer: "grammar", category: "passive-voice", message: "m", span: "x", ...over }) as ProofreadIssue;
const none = new Set<string>();

describe("merging the layers", () => {
  it("shows the ten most confident of twelve errors and five of eleven suggestions", () => {
    const errors = Array.from({ length: 12 }, (_, i) => issue({ id: `e${i}`, severity: "error", confidence: i / 12 }));
    const suggestions = Array.from({ length: 11 }, (_, i) => issue({ id: `s${i}`, severity: "suggestion", confidence: 0.1 }));
    const shown = mergeAndDedup([], errors, suggestions, none, none, none);
    expect(shown.filter((i) => i.severity === "error").map((i) => i.id)).toEqual(["e11", "e10", "e9", "e8", "e7", "e6", "e5", "e4", "e3", "e2"]);
    expect(shown.filter((i) => i.severity === "suggestion").map((i) => i.id)).toEqual(["s0", "s1", "s2", "s3", "s4"]);
  });

  it("drops a grammar issue under a style issue", () => {
    const style = issue({ id: "style", layer: "style", category: "cliche", rangeStart: 15, rangeEnd: 30 });
    const under = issue({ id: "under", rangeStart: 10, rangeEnd: 20 });
    const beside = issue({ id: "beside", rangeStart: 30, rangeEnd: 35 });
    expect(mergeAndDedup([], [under, beside], [style], none, none, none).map((i) => i.id)).toEqual(["beside", "style"]);
  });

  it("hides dismissed, ignored, fixed and hidden-category issues and unknown severities", () => {
    const list = ["a", "b", "c", "d"].map((id) => issue({ id, rule: `r-${id}`, severity: "warning" }));
    const high = issue({ id: "high", severity: "high" });
    const hiddenCat = issue({ id: "q", category: "quotes", severity: "warning" });
    const shown = mergeAndDedup([], [...list, high, hiddenCat], [], new Set(["a"]), new Set(["r-b"]), new Set(["c"]), ["quotes"]);
    expect(shown.map((i) => i.id)).toEqual(["d"]);
  });

  it("numbers ids like stored ones", () => {
    expect(generateIssueId("grammar", "r", "x")).toMatch(/^pr--?[0-9a-z]+$/);
    expect(generateIssueId("grammar", "r", "x", 0)).not.toBe(generateIssueId("grammar", "r", "x"));
  });
});

describe("local grammar checks", () => {
  const find = async (text: string, category: string) => (await checkGrammar(text)).filter((i) => i.category === category);

  it.each([
    ["She said the the word twice.", "repeated-words", "the the", "the"],
    ["A apple fell from the tree.", "indefinite-article", "A", "An"],
    ["He ate a apple slowly.", "indefinite-article", "a", "an"],
    ["She bought an car yesterday.", "indefinite-article", "an", "a"],
    ["It ended.  Then it began again.", "sentence-spacing", "  ", " "],
  ])("%j gives a %s warning on %j fixed to %j", async (text, category, span, fix) => {
    const [found, ...rest] = await find(text, category);
    expect(rest).toEqual([]);
    expect(found).toMatchObject({ span, replacement: fix, severity: "warning", layer: "grammar" });
    expect(text.slice(found!.rangeStart!, found!.rangeEnd!)).toBe(span);
  });

  it.each([
    ["It ended with the. The end came.", "repeated-words"],
    ["An hour passed before a unicorn came.", "indefinite-article"],
    ["Short.", "repeated-words"],
  ])("%j gives no %s warning", async (text, category) => {
    expect(await find(text, category)).toEqual([]);
  });

  it("flags passive participles, straight quotes and missing apostrophes", async () => {
    const text = 'The window was broken by "someone" who dont care.';
    const issues = await checkGrammar(text);
    expect(issues.map((i) => [i.category, i.span, i.rule])).toEqual([
      ["passive-voice", "broken", "passive:broken"],
      ["quotes", '"', "quotes:quote"],
      ["quotes", '"', "quotes:quote"],
      ["contractions", "dont", "contractions:missing-apostrophe"],
    ]);
  });

  it.each([
    // text, the flagged marks
    ["\u201cShe said \u2018no\u2019 to me,\u201d he wrote.", ""],
    ["\u201cShe said \u201cno\u201d to me,\u201d he wrote.", "\u201c\u201d"],
    ["\u2018Hello,\u2019 she said.", "\u2018\u2019"],
    ["\u201cA \u2018b \u201cc\u201d b\u2019 a.\u201d Then more.", ""],
    ["\u201cA \u2018b \u2018c\u2019 b\u2019 a.\u201d Then more.", "\u2018\u2019"],
    ["\u201cThe dogs\u2019 bowls aren\u2019t full,\u201d Mara said.", ""],
  ])("%j flags the quotation marks of the wrong kind for their nesting level: %j", async (text, marks) => {
    const issues = (await checkGrammar(text)).filter((i) => i.category === "quotes");
    expect(issues.map((i) => i.span).join("")).toBe(marks);
    for (const i of issues) expect([i.rule, text.slice(i.rangeStart!, i.rangeEnd!)]).toEqual(["quotes:quote", i.span]);
  });

  it("flags a long, complex sentence in narration but not in dialogue", async () => {
    const sentence = "Notwithstanding considerable institutional reluctance, the administrative committee ultimately authorized comprehensive organizational restructuring initiatives immediately.";
    const narration = await checkGrammar(`Mara waited. ${sentence}`);
    const plain = `Mara waited. \u201c${sentence}\u201d`;
    const spoken = await checkGrammar(plain);
    expect(narration.filter((i) => i.category === "readability")).toHaveLength(1);
    expect(spoken.filter((i) => i.category === "readability")).toHaveLength(1);
    expect(filterCreativeWritingFalsePositives(spoken, plain).filter((i) => i.category === "readability")).toEqual([]);
  });

  it("keeps passive issues on a participle alone", async () => {
    const text = "The vase was broken in the night.";
    const issues = await checkGrammar(text);
    expect(filterCreativeWritingFalsePositives(issues, text).map((i) => i.category)).toEqual(["passive-voice"]);
  });

  it("ignores texts under ten characters and joins paragraphs without separators", async () => {
    expect(await checkGrammar("the the x")).toEqual([]);
    expect(htmlToPlainText("<p>One <b>two</b></p><p>Three</p>")).toBe("One twoThree");
  });
});

describe("reading the AI style reply", () => {
  it("reads a fenced reply, drops other categories and empty spans, numbers from 0", async () => {
    const { readStyleReply } = await import("./styleAnalysis");
    const reply = "```json\n" + JSON.stringify({ issues: [
      { category: "grammar", span: "x" },
      { category: "cliche", span: "" },
      { category: "cliche", span: "dark and stormy", confidence: "high", replacement: "rain-loud", rangeStart: 4, rangeEnd: 19 },
    ] }) + "\n```";
    const read = readStyleReply(reply);
    expect(read).toMatchObject({ ok: true, issues: [{ id: generateIssueId("style", "cliche", "dark and stormy", 0), confidence: 0.5, severity: "suggestion", replacement: "rain-loud", replacements: ["rain-loud"], rule: "cliche" }] });
    expect(read.issues).toHaveLength(1);
  });

  it("fails on prose with a preview of at most 400 characters and an ellipsis", async () => {
    const { readStyleReply } = await import("./styleAnalysis");
    const prose = "I think   this scene is lovely. ".repeat(40);
    const read = readStyleReply(prose);
    expect(read.ok).toBe(false);
    const error = (read as { error: string }).error;
    const [head, preview] = error.split("\n\nModel response preview: ");
    expect(head).toMatch(/^The AI model returned a response that couldn't be parsed as structured output\./);
    expect(preview!.endsWith("…")).toBe(true);
    expect(preview!.length).toBe(401);
    expect(preview).not.toContain("  ");
  });
});
