// Readers of the rewrite operations' replies, from a provider (own key) or the hosted service.

export type ReplyResult<T> = { ok: true; data: T } | { ok: false; error: string };

export interface MicroEdit {
  type: string;
  originalSentence: string;
  editedSentence: string;
  rationale: string;
}

export interface LineEditResult {
  status: "edited" | "clean";
  microEdits: MicroEdit[];
}

export interface DialogueIssue {
  character?: string;
  issue?: string;
  excerpt?: string;
  suggestion?: string;
  severity?: string;
}

export interface DialogueResult {
  status: string;
  issues: DialogueIssue[];
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const str = (v: unknown): string => (typeof v === "string" ? v : "");

/** The content of the first fenced block of a reply, or the whole reply, trimmed. */
export function replyJsonText(raw: string): string {
  const fence = /```(?:json)?\s*([\s\S]*?)```/.exec(raw);
  return (fence ? fence[1]! : raw).trim();
}

/** Parses a reply as JSON the way every reader here does; undefined when it is not JSON. */
export function parseReplyJson(raw: unknown): { ok: true; value: unknown } | { ok: false } {
  if (typeof raw !== "string") return { ok: false };
  try {
    return { ok: true, value: JSON.parse(replyJsonText(raw)) };
  } catch {
    return { ok: false };
  }
}

function textReply(raw: unknown, emptyMessage: string): ReplyResult<string> {
  if (typeof raw !== "string" || raw.trim() === "") return { ok: false, error: emptyMessage };
  return { ok: true, data: raw.trim() };
}

export function validateRewriteSceneResponse(raw: unknown): ReplyResult<{ rewrittenText: string }> {
  const text = textReply(raw, "Empty rewrite response");
  return text.ok ? { ok: true, data: { rewrittenText: text.data } } : text;
}

export function validateExpansionResponse(raw: unknown): ReplyResult<{ expandedText: string }> {
  const text = textReply(raw, "Empty expansion response");
  return text.ok ? { ok: true, data: { expandedText: text.data } } : text;
}

function listReply(raw: unknown, field: string, message: string): ReplyResult<unknown[]> {
  const parsed = parseReplyJson(raw);
  if (!parsed.ok) return { ok: false, error: message };
  const value = parsed.value;
  if (Array.isArray(value)) return { ok: true, data: value };
  if (isObject(value)) return { ok: true, data: Array.isArray(value[field]) ? (value[field] as unknown[]) : [] };
  return { ok: false, error: message };
}

const collapse = (s: string) => s.replace(/\s+/g, " ").trim();

/** One reply entry as a micro-edit. */
export function toMicroEdit(entry: unknown): MicroEdit {
  const e = isObject(entry) ? entry : {};
  return {
    type: str(e.editType) || str(e.type) || "edit",
    originalSentence: str(e.originalSentence) || str(e.original),
    editedSentence: str(e.editedSentence) || str(e.edited),
    rationale: str(e.rationale),
  };
}

const changes = (edit: MicroEdit) => collapse(edit.originalSentence) !== collapse(edit.editedSentence);

export function validateLineEditResponse(raw: unknown): ReplyResult<{ edits: unknown[] }> {
  const list = listReply(raw, "edits", "Failed to parse line edit response as JSON");
  if (!list.ok) return list;
  return { ok: true, data: { edits: list.data.filter((e) => changes(toMicroEdit(e))) } };
}

export function validateDialogueResponse(raw: unknown): ReplyResult<{ issues: unknown[] }> {
  const list = listReply(raw, "issues", "Failed to parse dialogue analysis response as JSON");
  return list.ok ? { ok: true, data: { issues: list.data } } : list;
}

export function lineEditResultOf(edits: MicroEdit[]): LineEditResult {
  return { status: edits.length > 0 ? "edited" : "clean", microEdits: edits };
}

/** A hosted line-edit value as a result; identity edits are dropped. */
export function normalizeLineEditResult(data: unknown): LineEditResult {
  let list: unknown[];
  if (isObject(data) && "status" in data && Array.isArray(data.microEdits)) list = data.microEdits;
  else if (Array.isArray(data)) list = data;
  else if (isObject(data) && Array.isArray(data.edits)) list = data.edits;
  else if (isObject(data) && Array.isArray(data.microEdits)) list = data.microEdits;
  else list = [];
  return lineEditResultOf(list.map(toMicroEdit).filter(changes));
}

/** A hosted dialogue value as a result. */
export function normalizeDialogueResult(data: unknown): DialogueResult {
  if (isObject(data) && typeof data.status === "string" && Array.isArray(data.issues)) return data as unknown as DialogueResult;
  const issues = (Array.isArray(data) ? data : isObject(data) && Array.isArray(data.issues) ? data.issues : []) as DialogueIssue[];
  return { status: issues.length > 0 ? "analyzed" : "clean", issues };
}

/** The text of a hosted rewrite or expansion value. */
export function hostedText(data: unknown): string {
  if (typeof data === "string") return data;
  if (isObject(data) && typeof data.raw === "string") return data.raw;
  return "";
}

/**
 * A hosted line-edit value: a string is read as JSON first. Unlike the service's own
 * normaliser, text that is not JSON is an error, not a clean result.
 */
export function readHostedLineEdit(data: unknown): ReplyResult<LineEditResult> {
  if (typeof data === "string") {
    const parsed = parseReplyJson(data);
    if (!parsed.ok) return { ok: false, error: "Failed to parse line edit response as JSON" };
    data = parsed.value;
  }
  return { ok: true, data: normalizeLineEditResult(data) };
}
