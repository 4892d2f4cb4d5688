// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { normalizeIssue, type ProofreadIssue } from "../services/proofread/taxonomy";
import { useEditorStore } from "../stores/editorStore";
import { useProofreadStore } from "../stores/proofreadStore";
import { ProofreadHighlight, proofreadHighlightKey } from "./ProofreadHighlight";
import { applyAllFixes, applyProofreadFix, findSpanInDoc } from "./proofreadPositions";

let editor: Editor | null = null;
const make = (content: string) => (editor = new Editor({ element: document.createElement("div"), extensions: [StarterKit, ProofreadHighlight], content }));
const issue = (over: Record<string, unknown>) => normalizeIssue({ layer: "style", category: "cliche", message: "Cliché", severity: "warning", ...over }) as ProofreadIssue;

beforeEach(() => useEditorStore.setState({ proofreadOpen: true }));
afterEach(() => {
  editor?.destroy();
  editor = null;
  useProofreadStore.setState({ allIssues: [] });
});

function underlined(): string[] {
  editor!.view.dispatch(editor!.state.tr.setMeta(proofreadHighlightKey, true));
  return proofreadHighlightKey.getState(editor!.state)!.set.find().map((d) => editor!.state.doc.textBetween(d.from, d.to, "\n"));
}

describe("underlines", () => {
  it("find the span when the offsets point elsewhere and across typography", () => {
    make("<p>Wait\u2026 it\u2019s dark and stormy.</p><p>Later.</p>");
    useProofreadStore.setState({
      allIssues: [
        issue({ id: "a", span: "dark and stormy", rangeStart: 0, rangeEnd: 4 }),
        issue({ id: "b", span: "Wait... it's", rangeStart: null }),
        issue({ id: "c", span: "gone" }),
      ],
    });
    expect(underlined()).toEqual(["Wait\u2026 it\u2019s", "dark and stormy"]);
  });

  it("are gone while the panel is closed and after the author retypes the text", () => {
    make("<p>It was dark and stormy.</p>");
    useProofreadStore.setState({ allIssues: [issue({ id: "a", span: "dark and stormy" })] });
    expect(underlined()).toEqual(["dark and stormy"]);
    editor!.commands.insertContentAt({ from: 8, to: 12 }, "grim");
    expect(underlined()).toEqual([]);
    useEditorStore.setState({ proofreadOpen: false });
    expect(underlined()).toEqual([]);
  });
});

describe("fixes", () => {
  it("replace without the marks of the text, as one undo step", () => {
    make("<p>It was <strong>dark and stormy</strong> out.</p>");
    expect(applyProofreadFix(editor, issue({ span: "dark and stormy", replacement: "wild" }))).toBe(true);
    expect(editor!.getHTML()).toBe("<p>It was wild out.</p>");
    editor!.commands.undo();
    expect(editor!.getHTML()).toBe("<p>It was <strong>dark and stormy</strong> out.</p>");
  });

  it("apply all in one step and skip a fix overlapping an earlier one", () => {
    make("<p>The the cat sat sat down.</p>");
    const fixes = [issue({ span: "The the", replacement: "The" }), issue({ span: "the cat", replacement: "a cat" }), issue({ span: "sat sat", replacement: "sat" })];
    expect(applyAllFixes(editor, fixes)).toBe(2);
    expect(editor!.getText()).toBe("The cat sat down.");
    editor!.commands.undo();
    expect(editor!.getText()).toBe("The the cat sat sat down.");
  });

  it("finds a span written with straight quotes and dots", () => {
    make("<p>\u201cNo\u2026\u201d she said.</p>");
    const range = findSpanInDoc(editor!.state.doc, '"No..." she');
    expect(editor!.state.doc.textBetween(range!.from, range!.to)).toBe("\u201cNo\u2026\u201d she");
  });
});
