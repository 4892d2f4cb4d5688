import { beforeEach, describe, expect, it, vi } from "vitest";

const ai = vi.hoisted(() => ({
  platform: false,
  key: "sk-test" as string | undefined,
  reply: null as unknown,
  streamed: [] as string[],
}));

vi.mock("../services/ai/router/AIRequestRouter", () => ({
  isPlatformMode: () => ai.platform,
  sendRequest: vi.fn(async () => ai.reply),
  sendPlatformRequest: vi.fn(async () => ai.reply),
  sendPlatformStreamingRequest: vi.fn(async (_kind: string, _payload: unknown, options: { onChunk?: (d: string, t: string) => void }) => {
    let text = "";
    for (const piece of ai.streamed) options.onChunk?.(piece, (text += piece));
    return ai.reply;
  }),
}));
vi.mock("../services/aiSettings", async (original) => ({ ...(await original<object>()), getAIApiKey: () => ai.key }));

import { createSceneRecord } from "../services/project/manuscript";
import { useEditorStore } from "./editorStore";
import { MAX_UNDO_HISTORY, useRewriteStore } from "./rewriteStore";
import { useSnapshotStore } from "./snapshotStore";
import { useToastStore } from "./toastStore";

const SCENE = "<p>He walk home. The sky were grey.</p><p>She <em>sing</em> loud.</p>";
const initial = useRewriteStore.getState();

const edit = (originalSentence: string, editedSentence: string) => ({ originalSentence, editedSentence, editType: "CLARITY", rationale: "Agreement." });
const lastToast = () => useToastStore.getState().toasts.at(-1)?.message;
const content = () => useEditorStore.getState().scenes[0]!.content;

beforeEach(() => {
  useRewriteStore.setState({ ...initial, rewriteHistory: [], rewriteHistoryIndex: -1 }, true);
  useEditorStore.setState({ scenes: [createSceneRecord({ id: "s1", chapterId: "c1", order: 0, content: SCENE })], activeSceneId: null });
  useToastStore.setState({ toasts: [] });
  ai.platform = false;
  ai.key = "sk-test";
  ai.streamed = [];
});

describe("line edit", () => {
  it("reads a fenced reply and keeps only real edits", async () => {
    ai.reply = { ok: true, data: "```json\n" + JSON.stringify([edit("He walk home.", "He walked home."), edit("The sky were grey.", "The sky  were grey. ")]) + "\n```" };
    await useRewriteStore.getState().requestLineEdit("s1");
    const s = useRewriteStore.getState();
    expect(s.lineEditResult).toEqual({ status: "edited", microEdits: [{ type: "CLARITY", originalSentence: "He walk home.", editedSentence: "He walked home.", rationale: "Agreement." }] });
    expect(s.lineEditCache.s1).toMatchObject({ status: "edited" });
    expect(s.aiCacheDirty).toBe(true);
    expect(useSnapshotStore.getState().snapshotsByScene.s1?.[0]).toMatchObject({ label: "Before AI line edit", trigger: "auto-before-rewrite" });
  });

  it("gives a clean result when the only edit changes spacing", async () => {
    ai.reply = { ok: true, data: JSON.stringify([edit("He walk home.", "He  walk home.")]) };
    await useRewriteStore.getState().requestLineEdit("s1");
    expect(useRewriteStore.getState().lineEditResult).toEqual({ status: "clean", microEdits: [] });
  });

  it("refuses a hosted reply that is not JSON", async () => {
    ai.platform = true;
    ai.reply = { ok: true, data: "Looks fine to me." };
    await useRewriteStore.getState().requestLineEdit("s1");
    expect(useRewriteStore.getState().lineEditError).toBe("Failed to parse line edit response as JSON");
  });

  it("Accept All applies what still matches and keeps the rest", async () => {
    ai.reply = { ok: true, data: JSON.stringify([edit("He walk home.", "He walked home."), edit("The moon rose.", "The moon climbed."), edit("She sing loud.", "She sang loud.")]) };
    await useRewriteStore.getState().requestLineEdit("s1");
    useRewriteStore.getState().acceptAllLineEdits("s1");
    expect(lastToast()).toBe("2 of 3 edits applied. 1 could not be matched.");
    expect(content()).toBe("<p>He walked home. The sky were grey.</p><p>She sang loud.<em></em></p>");
    expect(useRewriteStore.getState().lineEditResult?.microEdits.map((e) => e.originalSentence)).toEqual(["The moon rose."]);
    // One history entry for the batch.
    useRewriteStore.getState().undoRewrite();
    expect(content()).toBe(SCENE);
    expect(useRewriteStore.getState().canUndo()).toBe(false);
  });
});

describe("scene rewrite", () => {
  it("streams hosted text, caches the result and applies it over the scene", async () => {
    ai.platform = true;
    ai.streamed = ["He went ", "home."];
    ai.reply = { ok: true, data: "He went home." };
    await useRewriteStore.getState().requestRewrite("s1");
    const s = useRewriteStore.getState();
    expect(s.pipelineResult).toEqual({ status: "success", rewrittenText: "He went home.", originalText: "He walk home. The sky were grey.\n\nShe sing loud.", isSelectionScoped: false });
    expect(s.rewriteStreamingText).toBe("");
    s.applyRewrite("s1", "He went home.");
    expect(content()).toBe("<p>He went home.</p>");
    expect(useRewriteStore.getState().rewriteCache.s1).toBeUndefined();
  });

  it.each([
    [true, { ok: true, data: { other: 1 } }, "Empty rewrite response"],
    [false, { ok: false, error: { code: "cancelled", message: "Request was cancelled." } }, "Request was cancelled."],
    [false, { ok: false, error: { code: "server_error", message: "" } }, "Rewrite failed"],
  ])("hosted %s: %j gives the error %j", async (platform, reply, error) => {
    ai.platform = platform;
    ai.reply = reply;
    await useRewriteStore.getState().requestRewrite("s1");
    expect(useRewriteStore.getState().rewriteError).toBe(error);
    expect(useRewriteStore.getState().pipelineResult).toBeNull();
  });

  it("asks before applying over a scene that changed since the run", async () => {
    ai.reply = { ok: true, data: "New text." };
    await useRewriteStore.getState().requestRewrite("s1");
    useEditorStore.getState().updateSceneContent("s1", "<p>Typed since.</p>", 2);
    useRewriteStore.getState().applyRewrite("s1", "New text.");
    expect(content()).toBe("<p>Typed since.</p>");
    expect(useRewriteStore.getState().pendingReplace).not.toBeNull();
    useRewriteStore.getState().confirmPendingReplace();
    expect(content()).toBe("<p>New text.</p>");
  });

  it("applies a cached passage result over its own text, never over the whole scene", () => {
    useRewriteStore.getState().loadAICache({
      rewriteCache: { s1: { status: "success", rewrittenText: "He went home.", originalText: "He walk home.", isSelectionScoped: true, contentHash: "x", analyzedAt: "" } },
    });
    useRewriteStore.getState().restoreFromCache("s1");
    useRewriteStore.getState().applyRewrite("s1", "He went home.");
    expect(content()).toBe("<p>He went home. The sky were grey.</p><p>She <em>sing</em> loud.</p>");
  });
});

describe("history", () => {
  it("keeps the last fifty changes", () => {
    const s = useRewriteStore.getState();
    for (let i = 0; i <= MAX_UNDO_HISTORY; i++) s.applyRewrite("s1", `Version ${i}.`);
    expect(useRewriteStore.getState().rewriteHistory).toHaveLength(MAX_UNDO_HISTORY);
    for (let i = 0; i < MAX_UNDO_HISTORY; i++) useRewriteStore.getState().undoRewrite();
    expect(content()).toBe("<p>Version 0.</p>");
    expect(useRewriteStore.getState().canUndo()).toBe(false);
  });

  it("the last active dimension stays on", () => {
    const s = useRewriteStore.getState();
    for (const d of [...s.activeDimensions]) useRewriteStore.getState().toggleDimension(d);
    expect(useRewriteStore.getState().activeDimensions).toEqual(["structural_style"]);
  });
});
