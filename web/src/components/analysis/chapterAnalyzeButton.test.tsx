import { renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { saveBillingMode } from "../../services/aiSettings";
import { useAIStore } from "../../stores/aiStore";
import { useChapterAnalyzeButton } from "./chapterAnalyzeButton";

const state = (chapterId = "c1") => renderHook(() => useChapterAnalyzeButton(chapterId)).result.current;

afterEach(() => {
  saveBillingMode("platform");
  useAIStore.setState({ analyzingChapterIds: new Set(), batchRunning: false });
});

describe("the chapter's Analyze button", () => {
  it.each([
    ["no AI access", () => saveBillingMode("byok"), { label: "Analyze", disabled: true, title: "Set your API key in Settings → AI" }],
    ["ready", () => {}, { label: "Analyze", disabled: false, title: "Analyze chapter with AI" }],
    ["this chapter running", () => useAIStore.setState({ analyzingChapterIds: new Set(["c1"]) }), { label: "Cancel", disabled: false, title: "Cancel analysis" }],
    ["three others running", () => useAIStore.setState({ analyzingChapterIds: new Set(["a", "b", "c"]) }), { label: "Analyze", disabled: true, title: "Maximum concurrent analyses reached" }],
    ["a batch running", () => useAIStore.setState({ batchRunning: true }), { label: "Analyze", disabled: true, title: "Manuscript analysis is in progress — wait for it to finish before running another AI action." }],
  ])("%s", (_, arrange, expected) => {
    arrange();
    expect(state()).toMatchObject(expected);
  });
});
