// The chat conversations and the retrieval index as work of the project store: conversations are
// read from "knowledge/chat" when a project opens and written by its saves; the index is built
// after opening and after saves of changed scenes, cancelled and emptied when the project closes.
import { CHAT_FOLDER, conversationFileText, conversationFilename, parseConversation, type ChatConversation } from "../../services/ai/chat/conversations";
import type { ProjectFileChange, ProjectFileReader, ProjectHooks } from "../../services/project/persistence";
import { useChatStore } from "../chatStore";
import { registerProjectHooks } from "../persistenceStore";
import { ragService } from "../ragIndex";
import { pageSettled } from "../../utils/nextTask";
import { typingPaused } from "../../utils/typingGap";

/**
 * A build after a save waits until the author has not typed for this long: each build reads the
 * whole manuscript, and the next save's build would replace it anyway.
 */
export const INDEX_TYPING_PAUSE_MS = 2_000;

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
    // Background work: it starts once the opened project is on screen and the page at rest.
    indexManuscript: () => ragService.indexManuscript({ after: () => typingPaused(INDEX_TYPING_PAUSE_MS).then(() => pageSettled()) }),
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
