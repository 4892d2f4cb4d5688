// Sends one chat question: with the manuscript context and, when the index is ready, the most
// similar passages; hosted as the analysis type "chat", or with the author's key as a conversation.
import { NEW_CONVERSATION_TITLE, useChatStore } from "../../../stores/chatStore";
import { ragService } from "../rag";
import { type AIRequestResult, isPlatformMode, sendChatMessages, sendPlatformRequest } from "../router/AIRequestRouter";
import { buildContextMessage, buildManuscriptContext, buildRetrievalContext, getChatSystemPrompt } from "./chatPrompt";

export const CONTEXT_ACK = "Understood. I have the manuscript context and I'm ready to help. What would you like to discuss?";
const RETRIEVAL_TOP_K = 5;
const RETRIEVAL_THRESHOLD = 0.25;

export type SendChatResult = { ok: true; data: string } | { ok: false; error: string };

export interface Retriever {
  isIndexReady(): boolean;
  retrieve(query: string, topK?: number, threshold?: number): Promise<{ text: string; score: number }[]>;
}

let override: Retriever | null = null;
/** Replaces the passage source (tests). */
export function setChatRetriever(next: Retriever): void {
  override = next;
}

const errorText = (result: AIRequestResult) => {
  const error = result.error;
  const text = typeof error === "string" ? error : error?.message;
  return text || "AI request failed.";
};

/** Trims the answer and removes a fence around it. */
export function cleanAnswer(text: string): string {
  let out = text.trim();
  if (out.startsWith("```")) {
    const newline = out.indexOf("\n");
    out = newline === -1 ? "" : out.slice(newline + 1);
  }
  return out.replace(/\n```\s*$/, "");
}

export const autoTitle = (question: string) => (question.length <= 50 ? question : `${question.slice(0, 47)}...`);

async function passagesFor(question: string): Promise<string> {
  const retriever = override ?? ragService;
  if (!retriever.isIndexReady()) return "";
  try {
    return buildRetrievalContext(await retriever.retrieve(question, RETRIEVAL_TOP_K, RETRIEVAL_THRESHOLD));
  } catch (error) {
    console.warn("RAG retrieval failed, continuing without passages:", error);
    return "";
  }
}

export async function sendChatMessage({ conversationId, content, signal }: { conversationId: string; content: string; signal?: AbortSignal }): Promise<SendChatResult> {
  const store = useChatStore.getState;
  store().addMessage(conversationId, "user", content);
  const conversation = store().conversations.find((c) => c.id === conversationId);
  if (!conversation) return { ok: false, error: "Conversation not found." };
  const manuscriptContext = buildManuscriptContext();
  const contextMessage = buildContextMessage(manuscriptContext);
  const retrievalContext = await passagesFor(content);
  const turns = conversation.messages.map((m) => ({ role: m.role, content: m.content }));

  let answer: string;
  if (isPlatformMode()) {
    const payload: Record<string, unknown> = { messages: turns, manuscriptContext };
    if (retrievalContext) payload.retrievalContext = retrievalContext;
    const result = await sendPlatformRequest("chat", payload, { signal });
    if (!result.ok) return { ok: false, error: errorText(result) };
    const data = result.data;
    answer = typeof data === "string" ? data : typeof (data as { answer?: unknown })?.answer === "string" ? (data as { answer: string }).answer : "";
  } else {
    const messages = [{ role: "user" as const, content: contextMessage }, { role: "assistant" as const, content: CONTEXT_ACK }, ...turns];
    if (retrievalContext && turns.length) {
      messages[messages.length - 1] = { role: "user", content: `${retrievalContext}\n\nNow here is my question:\n\n${content}` };
    }
    const result = await sendChatMessages(getChatSystemPrompt(), messages, { temperature: 0.5, maxTokens: 4096, signal });
    if (!result.ok) return { ok: false, error: errorText(result) };
    answer = typeof result.data === "string" ? result.data : "";
  }
  if (signal?.aborted) return { ok: false, error: "Request was cancelled." };
  answer = cleanAnswer(answer);
  // An answer for a conversation deleted meanwhile is dropped.
  if (!store().conversations.some((c) => c.id === conversationId)) return { ok: false, error: "Conversation not found." };
  store().addMessage(conversationId, "assistant", answer);
  const after = store().conversations.find((c) => c.id === conversationId);
  if (after && after.messages.length === 2 && after.title === NEW_CONVERSATION_TITLE) {
    store().updateConversationTitle(conversationId, autoTitle(content));
  }
  return { ok: true, data: answer };
}

export const ChatService = { sendChatMessage };
