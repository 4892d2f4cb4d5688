import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const ai = vi.hoisted(() => ({ platform: false, key: "sk-test" as string | undefined }));
vi.mock("../../services/ai/router/AIRequestRouter", async (original) => ({ ...(await original<object>()), isPlatformMode: () => ai.platform }));
vi.mock("../../services/aiSettings", async (original) => ({ ...(await original<object>()), getAIApiKey: () => ai.key }));

import { EditorProvider } from "../../contexts/EditorContext";
import { createSceneRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { useRewriteStore } from "../../stores/rewriteStore";
import { RewritePanel } from "./RewritePanel";

const initial = useRewriteStore.getState();
const scene = (content: string) => createSceneRecord({ id: "s1", chapterId: "c1", order: 0, content });
const show = () =>
  render(
    <EditorProvider>
      <RewritePanel />
    </EditorProvider>,
  );
const action = (label: string) => screen.getAllByRole("button").find((b) => b.textContent?.trim() === label)! as HTMLButtonElement;

afterEach(cleanup);

beforeEach(() => {
  useRewriteStore.setState({ ...initial, rewriteHistory: [], rewriteHistoryIndex: -1 }, true);
  useEditorStore.setState({ scenes: [scene("<p>He walk home.</p>")], activeSceneId: "s1", activeChapterId: "c1" });
  ai.platform = false;
  ai.key = "sk-test";
});

describe("the rewrite panel", () => {
  it("disables all four actions without an own key", () => {
    ai.key = undefined;
    show();
    expect(["Rewrite", "Line Edit", "Expand", "Dialogue"].map((l) => action(l).disabled)).toEqual([true, true, true, true]);
  });

  it("marks a result outdated once the scene changes, and says a clean line edit is clean", () => {
    useRewriteStore.getState().loadAICache({
      rewriteCache: { s1: { status: "success", rewrittenText: "He went home.", originalText: "He walk home.", isSelectionScoped: false, contentHash: "", analyzedAt: "" } },
      lineEditCache: {},
    });
    // Opening the panel restores the scene's cached results.
    show();
    expect(screen.getByText("Scene Rewrite")).toBeTruthy();
    act(() => {
      useRewriteStore.setState({ lineEditResult: { status: "clean", microEdits: [] }, lineEditTargetId: "s1" });
    });
    expect(screen.getByText("No edits needed — the text is clean.")).toBeTruthy();
    expect(screen.queryByText("Outdated")).toBeNull();
    act(() => {
      const entry = useRewriteStore.getState().rewriteCache.s1!;
      useRewriteStore.setState({ rewriteCache: { s1: { ...entry, contentHash: "old" } } });
      useEditorStore.getState().updateSceneContent("s1", "<p>He walks home.</p>", 3);
    });
    expect(screen.getByText("Outdated")).toBeTruthy();
    expect(screen.getByText(/Scene content has changed since this Rewrite analysis\./)).toBeTruthy();
    fireEvent.click(screen.getByText("Result only"));
    expect(screen.getByText("He went home.")).toBeTruthy();
  });
});
