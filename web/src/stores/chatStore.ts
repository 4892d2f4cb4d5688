// Conversations of the manuscript chat, in memory, with the bookkeeping the project's save needs:
// which conversations changed since their last save and which files are still to be deleted.
import { create } from "zustand";
import type { ChatConversation, ChatMessageRecord, ChatRole } from "../services/ai/chat/conversations";
import { registerUnsavedSource, storeSource } from "./unsavedWork";
import { type ManuscriptSource, buildManuscriptContext } from "../services/ai/chat/chatPrompt";
import { type Retriever, type SendChatResult, askChat, autoTitle } from "../services/ai/chat/chatService";
import { useEditorStore } from "./editorStore";
import { useCharacterStore } from "./characterStore";
import { useLocationStore } from "./locationStore";
import { ragService } from "./ragIndex";

export type { ChatConversation, ChatMessageRecord, ChatRole };

export const NEW_CONVERSATION_TITLE = "New conversation";

const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

/** 21 random characters of the URL-safe alphabet. */
export function randomId(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(21));
  let out = "";
  for (const b of bytes) out += ALPHABET[b & 63];
  return out;
}

const nowIso = () => new Date().toISOString();

const byModifiedDesc = (a: ChatConversation, b: ChatConversation) =>
  a.modifiedAt < b.modifiedAt ? 1 : a.modifiedAt > b.modifiedAt ? -1 : 0;

export interface ChatState {
  conversations: ChatConversation[];
  activeConversationId: string | null;
  dirtyChatIds: Set<string>;
  deletedChatFilenames: { filename: string }[];
  /** The failure of each conversation's last send, kept until its next send (memory only). */
  sendErrors: Record<string, ChatSendError>;
  /** The conversation whose question is being answered, or none. */
  runningConversationId: string | null;
  setActiveConversation(id: string | null): void;
  createConversation(title?: string): string;
  addMessage(conversationId: string, role: ChatRole, content: string): string;
  updateConversationTitle(id: string, title: string): void;
  deleteConversation(id: string): void;
  getActiveConversation(): ChatConversation | null;
  loadConversations(list: ChatConversation[]): void;
  clearConversations(): void;
  markChatClean(id: string): void;
  /** Records the file a conversation now lives in. */
  setConversationFilename(id: string, filename: string): void;
  clearDeletedFilenames(): void;
  getDirtyCount(): number;
  getDeletedCount(): number;
  setSendError(conversationId: string, error: ChatSendError | null): void;
  setRunningConversation(conversationId: string | null): void;
}

export interface ChatSendError {
  message: string;
  /** The question went nowhere: no account for the hosted service, or no own key. */
  needsAccess: boolean;
}

export const useChatStore = create<ChatState>()((set, get) => {
  const dirty = (id: string) => {
    const next = new Set(get().dirtyChatIds);
    next.add(id);
    return next;
  };
  const touch = (id: string, change: (c: ChatConversation) => ChatConversation) =>
    set((s) => ({ conversations: s.conversations.map((c) => (c.id === id ? change(c) : c)), dirtyChatIds: dirty(id) }));

  return {
    conversations: [],
    activeConversationId: null,
    dirtyChatIds: new Set(),
    deletedChatFilenames: [],
    sendErrors: {},
    runningConversationId: null,

    setActiveConversation: (id) => set({ activeConversationId: id }),

    createConversation(title = NEW_CONVERSATION_TITLE) {
      const id = randomId();
      const now = nowIso();
      const conversation: ChatConversation = { id, title, createdAt: now, modifiedAt: now, messages: [], _filename: null };
      set((s) => ({ conversations: [conversation, ...s.conversations], activeConversationId: id, dirtyChatIds: dirty(id) }));
      return id;
    },

    addMessage(conversationId, role, content) {
      const id = randomId();
      if (!get().conversations.some((c) => c.id === conversationId)) return id;
      const timestamp = nowIso();
      touch(conversationId, (c) => ({ ...c, modifiedAt: timestamp, messages: [...c.messages, { id, role, content, timestamp }] }));
      return id;
    },

    updateConversationTitle(id, title) {
      if (!get().conversations.some((c) => c.id === id)) return;
      touch(id, (c) => ({ ...c, title, modifiedAt: nowIso() }));
    },

    deleteConversation(id) {
      const s = get();
      const gone = s.conversations.find((c) => c.id === id);
      if (!gone) return;
      const conversations = s.conversations.filter((c) => c.id !== id);
      const dirtyChatIds = new Set(s.dirtyChatIds);
      dirtyChatIds.delete(id);
      const { [id]: _gone, ...sendErrors } = s.sendErrors;
      set({
        conversations,
        dirtyChatIds,
        sendErrors,
        deletedChatFilenames: gone._filename ? [...s.deletedChatFilenames, { filename: gone._filename }] : s.deletedChatFilenames,
        activeConversationId: s.activeConversationId === id ? (conversations[0]?.id ?? null) : s.activeConversationId,
      });
    },

    getActiveConversation() {
      const s = get();
      return s.conversations.find((c) => c.id === s.activeConversationId) ?? null;
    },

    loadConversations(list) {
      const conversations = [...list].sort(byModifiedDesc);
      set({ conversations, activeConversationId: conversations[0]?.id ?? null, dirtyChatIds: new Set(), deletedChatFilenames: [], sendErrors: {}, runningConversationId: null });
    },

    clearConversations: () => get().loadConversations([]),

    markChatClean(id) {
      if (!get().dirtyChatIds.has(id)) return;
      const next = new Set(get().dirtyChatIds);
      next.delete(id);
      set({ dirtyChatIds: next });
    },

    setConversationFilename: (id, filename) =>
      set((s) => ({ conversations: s.conversations.map((c) => (c.id === id ? { ...c, _filename: filename } : c)) })),

    clearDeletedFilenames: () => set({ deletedChatFilenames: [] }),
    getDirtyCount: () => get().dirtyChatIds.size,
    getDeletedCount: () => get().deletedChatFilenames.length,
    setSendError(conversationId, error) {
      const { [conversationId]: _old, ...rest } = get().sendErrors;
      set({ sendErrors: error ? { ...rest, [conversationId]: error } : rest });
    },
    setRunningConversation: (runningConversationId) => set({ runningConversationId }),
  };
});

const chatUnsaved = (s: ChatState) => s.dirtyChatIds.size + s.deletedChatFilenames.length > 0;
registerUnsavedSource("chat", storeSource(useChatStore, (s) => (chatUnsaved(s) ? "edits" : null), (s) => String(chatUnsaved(s))));

// ---- asking ----

let retrieverOverride: Retriever | null = null;
/** Replaces the passage source (tests). */
export function setChatRetriever(next: Retriever): void {
  retrieverOverride = next;
}

/** The open manuscript in brief, as the chat's context describes it. */
export function chatManuscriptSource(): ManuscriptSource {
  const e = useEditorStore.getState();
  return {
    genre: e.projectGenre,
    parts: e.parts,
    chapters: e.chapters,
    scenes: e.scenes,
    insights: e.projectInsightsSummaries,
    characters: useCharacterStore.getState().characters,
    locations: useLocationStore.getState().locations,
  };
}

/** Adds the question to the conversation, asks, and adds the answer (titling a new conversation by its question). */
export async function sendChatMessage({ conversationId, content, signal }: { conversationId: string; content: string; signal?: AbortSignal }): Promise<SendChatResult> {
  const store = useChatStore.getState;
  store().addMessage(conversationId, "user", content);
  const conversation = store().conversations.find((c) => c.id === conversationId);
  if (!conversation) return { ok: false, error: "Conversation not found." };
  const result = await askChat({
    turns: conversation.messages.map((m) => ({ role: m.role, content: m.content })),
    question: content,
    manuscriptContext: buildManuscriptContext(chatManuscriptSource()),
    retriever: retrieverOverride ?? ragService,
    signal,
  });
  if (!result.ok) return result;
  // An answer for a conversation deleted meanwhile is dropped.
  if (!store().conversations.some((c) => c.id === conversationId)) return { ok: false, error: "Conversation not found." };
  store().addMessage(conversationId, "assistant", result.data);
  const after = store().conversations.find((c) => c.id === conversationId);
  if (after && after.messages.length === 2 && after.title === NEW_CONVERSATION_TITLE) {
    store().updateConversationTitle(conversationId, autoTitle(content));
  }
  return result;
}

