// The chat conversations and the retrieval index as work of the project store: conversations are
// read from "knowledge/chat" when a project opens and written by its saves; the index is built
// after opening and after saves of changed scenes, cancelled and emptied when the project closes.
import { type ChatConversation, type ChatMessageRecord, useChatStore } from "../../../stores/chatStore";
import { registerProjectHooks } from "../../../stores/persistenceStore";
import type { ProjectFileChange, ProjectFileReader, ProjectHooks } from "../../project/persistence";
import { ragService } from "../rag";

export const CHAT_FOLDER = "knowledge/chat";

const text = (v: unknown) => (typeof v === "string" ? v : "");

function parseConversation(raw: string, filename: string): ChatConversation {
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

/** Every ".json" file of the chat folder as a conversation; a failure gives none and touches no file. */
export async function loadChatConversations(files: ProjectFileReader): Promise<void> {
  let list: ChatConversation[] = [];
  try {
    const names = (await files.listFiles(CHAT_FOLDER)).filter((n) => n.endsWith(".json"));
    for (const name of names) list.push(parseConversation(await files.readText(`${CHAT_FOLDER}/${name}`), name));
  } catch (error) {
    console.error("Failed to load chat conversations:", error);
    list = [];
  }
  useChatStore.getState().loadConversations(list);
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

/** Queued deletions first, then every dirty conversation; each is marked done once on disk. */
export function pendingChatFiles(): ProjectFileChange[] {
  const s = useChatStore.getState();
  const changes: ProjectFileChange[] = s.deletedChatFilenames.map(({ filename }) => ({
    path: `${CHAT_FOLDER}/${filename}`,
    done: () => useChatStore.setState((st) => ({ deletedChatFilenames: st.deletedChatFilenames.filter((d) => d.filename !== filename) })),
  }));
  for (const id of s.dirtyChatIds) {
    const conversation = s.conversations.find((c) => c.id === id);
    if (!conversation) continue;
    const filename = conversationFilename(conversation);
    changes.push({
      path: `${CHAT_FOLDER}/${filename}`,
      text: conversationFileText(conversation),
      done: () => {
        const chat = useChatStore.getState();
        // Changed while the save ran: it stays dirty for the next one.
        if (chat.conversations.find((c) => c.id === id) === conversation) chat.markChatClean(id);
        if (conversation._filename !== filename) chat.setConversationFilename(id, filename);
      },
    });
  }
  return changes;
}

export function chatProjectHooks(): ProjectHooks {
  return {
    loadProjectFiles: (files) => loadChatConversations(files),
    pendingProjectFiles: pendingChatFiles,
    clearProjectStores: () => useChatStore.getState().clearConversations(),
    indexManuscript: () => ragService.indexManuscript(),
    cancelIndexing: () => ragService.cancelInFlight(),
    resetIndex() {
      // Also on a switch between books, where no close cancelled the build first.
      ragService.cancelInFlight();
      ragService.resetIndex();
    },
  };
}

let registered = false;
export function registerChatProjectHooks(): void {
  if (registered) return;
  registered = true;
  registerProjectHooks(chatProjectHooks());
}
