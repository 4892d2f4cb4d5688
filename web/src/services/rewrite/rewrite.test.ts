import { describe, expect, it } from "vitest";
import { contentHash } from "./contentHash";
import { executeRewrite, validateRewriteRequest } from "./rewriteEngine";
import { buildRewriteSceneUserPrompt } from "./rewritePrompts";
import { normalizeDialogueResult, normalizeLineEditResult, readHostedLineEdit, validateDialogueResponse, validateLineEditResponse, validateRewriteSceneResponse } from "./rewriteReplies";

describe("contentHash", () => {
  it("rounds the product in double precision as stored caches expect", () => {
    expect(contentHash("abc")).toBe("7aigb0");
    expect(contentHash("")).toBe((2166136261).toString(36));
  });
});

describe("line-edit replies", () => {
  const edit = { originalSentence: "He walk home.", editedSentence: "He walked home.", editType: "CLARITY", rationale: "Tense." };
  it("reads a fenced reply from inside the fence", () => {
    const reply = validateLineEditResponse("Here you go:\n```json\n" + JSON.stringify([edit]) + "\n```\nThanks");
    expect(reply).toEqual({ ok: true, data: { edits: [edit] } });
  });
  it("drops an edit that only changes spacing", () => {
    const reply = validateLineEditResponse(JSON.stringify({ edits: [{ original: "A  b.", edited: "A b. " }] }));
    expect(reply).toEqual({ ok: true, data: { edits: [] } });
  });
  it("fails on prose", () => {
    expect(validateLineEditResponse("The text reads well.")).toEqual({ ok: false, error: "Failed to parse line edit response as JSON" });
  });
  it("reads hosted values: a JSON string, a record, and refuses prose", () => {
    expect(readHostedLineEdit(JSON.stringify([edit]))).toEqual({ ok: true, data: { status: "edited", microEdits: [{ type: "CLARITY", originalSentence: edit.originalSentence, editedSentence: edit.editedSentence, rationale: "Tense." }] } });
    expect(normalizeLineEditResult({ status: "edited", microEdits: [{ originalSentence: "x", editedSentence: "x" }] })).toEqual({ status: "clean", microEdits: [] });
    expect(readHostedLineEdit("No changes needed.")).toEqual({ ok: false, error: "Failed to parse line edit response as JSON" });
  });
});

describe("other replies", () => {
  it.each([["[]"], ['{"issues": []}']])("a dialogue reply %s is clean", (raw) => {
    const reply = validateDialogueResponse(raw);
    expect(reply.ok && normalizeDialogueResult(reply.data.issues).status).toBe("clean");
  });
  it("refuses a blank rewrite", () => {
    expect(validateRewriteSceneResponse("  \n")).toEqual({ ok: false, error: "Empty rewrite response" });
  });
});

describe("rewrite requests", () => {
  it("writes the mode with spaces and leaves out empty dimensions", () => {
    const prompt = buildRewriteSceneUserPrompt("Text.", { mode: "continuity_preserving", dimensions: [] });
    expect(prompt.split("\n").slice(0, 3)).toEqual(["", "Rewrite mode: continuity preserving", ""]);
    expect(prompt).not.toContain("Focus dimensions");
  });
  it("validates in order and builds the payload", () => {
    expect(validateRewriteRequest({ mode: "meaning_preserving", context: { text: "x" } })).toMatchObject({ valid: false, error: { errorType: "permission_required" } });
    const payload = executeRewrite({ mode: "suggestions", context: { text: "x" }, permissions: { suggestions: true } });
    expect(payload).toMatchObject({ type: "prompt", templateId: "rewrite-style-safe", prompt: { type: "error", errorType: "insufficient_permission" } });
  });
});
