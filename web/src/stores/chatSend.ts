// The chat panel's send, which outlives the panel: its running state and its failure live in the
// chat store, so a panel that closes and opens again meanwhile (a switch of views) still shows them.
import { aiAccessMissing } from "../services/ai/aiAccess";
import { CHAT_SIGN_IN_NEEDED, type SendChatResult } from "../services/ai/chat/chatService";
import { sendChatMessage, useChatStore } from "./chatStore";

let sendController: AbortController | null = null;

/** Sends `text` in the active conversation (a new one when none is), one send at a time. */
export async function askInActiveConversation(text: string): Promise<void> {
  const question = text.trim();
  const store = useChatStore.getState;
  // A project that closed meanwhile cleared the running state: its send is no longer waited for.
  if (!question || store().runningConversationId !== null) return;
  sendController?.abort();
  const conversationId = store().getActiveConversation()?.id ?? store().createConversation();
  const abort = new AbortController();
  sendController = abort;
  store().setRunningConversation(conversationId);
  store().setSendError(conversationId, null);
  let result: SendChatResult;
  try {
    result = await sendChatMessage({ conversationId, content: question, signal: abort.signal });
  } catch (error) {
    console.error("Chat message failed:", error);
    result = { ok: false, error: "" };
  }
  if (sendController !== abort) return;
  sendController = null;
  store().setRunningConversation(null);
  if (abort.signal.aborted || result.ok) return;
  if (!store().conversations.some((c) => c.id === conversationId)) return;
  const message = result.error || "Something went wrong.";
  store().setSendError(conversationId, { message, needsAccess: message === CHAT_SIGN_IN_NEEDED || aiAccessMissing("AI Chat") !== null });
}

/** Stops the running send; no error is shown for it. */
export function cancelChatSend(): void {
  sendController?.abort();
  sendController = null;
  useChatStore.getState().setRunningConversation(null);
}
