// Asks one chat question: with the manuscript context and, when the index is ready, the most
// similar passages; hosted as the analysis type "chat", or with the author's key as a conversation.
import { errorMessage } from "../../../platform/errors";
import { type AIRequestResult, isPlatformMode, sendChatMessages, sendPlatformRequest, signInNeeded } from "../router/AIRequestRouter";
import { getAuthToken } from "../../api/apiClient";
import { buildContextMessage, buildRetrievalContext, getChatSystemPrompt } from "./chatPrompt";
import type { ChatRole } from "./conversations";

export const CHAT_SIGN_IN_NEEDED = signInNeeded("AI Chat");
export const CONTEXT_ACK = "Understood. I have the manuscript context and I'm ready to help. What would you like to discuss?";
const RETRIEVAL_TOP_K = 5;
const RETRIEVAL_THRESHOLD = 0.25;

export type SendChatResult = { ok: true; data: string } | { ok: false; error: string };

export interface Retriever {
  isIndexReady(): boolean;
  retrieve(query: string, topK?: number, threshold?: number): Promise<{ text: string; score: number }[]>;
}

const errorText = (result: AIRequestResult) => errorMessage(result.error, "AI request failed.");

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

async function passagesFor(retriever: Retriever, question: string): Promise<string> {
  if (!retriever.isIndexReady()) return "";
  try {
    return buildRetrievalContext(await retriever.retrieve(question, RETRIEVAL_TOP_K, RETRIEVAL_THRESHOLD));
  } catch (error) {
    console.warn("RAG retrieval failed, continuing without passages:", error);
    return "";
  }
}

export interface ChatQuestion {
  /** The conversation so far, the question last. */
  turns: { role: ChatRole; content: string }[];
  question: string;
  manuscriptContext: string;
  retriever: Retriever;
  signal?: AbortSignal;
}

/** The cleaned answer to the last turn, or the failure's message. */
export async function askChat({ turns, question, manuscriptContext, retriever, signal }: ChatQuestion): Promise<SendChatResult> {
  const contextMessage = buildContextMessage(manuscriptContext);
  const retrievalContext = await passagesFor(retriever, question);

  let answer: string;
  if (isPlatformMode()) {
    // Hosted AI needs an account: without one, no request goes out.
    if (getAuthToken() === null) return { ok: false, error: CHAT_SIGN_IN_NEEDED };
    const payload: Record<string, unknown> = { messages: turns, manuscriptContext };
    if (retrievalContext) payload.retrievalContext = retrievalContext;
    const result = await sendPlatformRequest("chat", payload, { signal });
    if (!result.ok) return { ok: false, error: errorText(result) };
    const data = result.data;
    answer = typeof data === "string" ? data : typeof (data as { answer?: unknown })?.answer === "string" ? (data as { answer: string }).answer : "";
  } else {
    const messages = [{ role: "user" as const, content: contextMessage }, { role: "assistant" as const, content: CONTEXT_ACK }, ...turns];
    if (retrievalContext && turns.length) {
      messages[messages.length - 1] = { role: "user", content: `${retrievalContext}\n\nNow here is my question:\n\n${question}` };
    }
    const result = await sendChatMessages(getChatSystemPrompt(), messages, { temperature: 0.5, maxTokens: 4096, signal });
    if (!result.ok) return { ok: false, error: errorText(result) };
    answer = typeof result.data === "string" ? result.data : "";
  }
  if (signal?.aborted) return { ok: false, error: "Request was cancelled." };
  return { ok: true, data: cleanAnswer(answer) };
}
