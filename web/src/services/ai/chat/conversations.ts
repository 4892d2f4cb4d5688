// The conversations of the manuscript chat and their files in "knowledge/chat": one JSON file
// per conversation, fields in a fixed order.

export type ChatRole = "user" | "assistant";

export interface ChatMessageRecord {
  id: string;
  role: ChatRole;
  content: string;
  timestamp: string;
}

export interface ChatConversation {
  id: string;
  title: string;
  createdAt: string;
  modifiedAt: string;
  messages: ChatMessageRecord[];
  /** The file it was loaded from or last saved to (memory only). */
  _filename?: string | null;
}

export const CHAT_FOLDER = "knowledge/chat";

const text = (v: unknown) => (typeof v === "string" ? v : "");

/** A conversation read from its file; throws when the text is no conversation. */
export function parseConversation(raw: string, filename: string): ChatConversation {
  const data = JSON.parse(raw) as Record<string, unknown>;
  if (!data || typeof data !== "object" || typeof data.id !== "string") throw new Error(`${filename} is not a conversation`);
  const messages = Array.isArray(data.messages) ? data.messages : [];
  return {
    id: data.id,
    title: text(data.title),
    createdAt: text(data.createdAt),
    modifiedAt: text(data.modifiedAt),
    messages: messages
      .filter((m): m is Record<string, unknown> => !!m && typeof m === "object")
      .map((m) => ({ id: text(m.id), role: m.role === "assistant" ? "assistant" : "user", content: text(m.content), timestamp: text(m.timestamp) }) as ChatMessageRecord),
    _filename: filename,
  };
}

/** The file text of a conversation: two-space indent, fields in their fixed order. */
export function conversationFileText(c: ChatConversation): string {
  const record = {
    id: c.id,
    title: c.title ?? "",
    createdAt: c.createdAt,
    modifiedAt: c.modifiedAt,
    messages: c.messages.map((m) => ({ id: m.id, role: m.role, content: m.content, timestamp: m.timestamp })),
  };
  return JSON.stringify(record, null, 2);
}

export const conversationFilename = (c: ChatConversation) => c._filename || `chat-${c.id.slice(0, 8)}.json`;
