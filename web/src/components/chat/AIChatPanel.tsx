// The chat about the open manuscript, at the right of the workspace.
import { ArrowLeft, History, Plus, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { registerChatProjectHooks } from "../../stores/projectHooks/registerChat";
import { ragService } from "../../stores/ragIndex";
import type { StatusInfo } from "../../services/ai/rag/ragService";
import { MODEL_UNAVAILABLE_MESSAGE } from "../../workers/embeddingProtocol";
import { sendChatMessage, useChatStore } from "../../stores/chatStore";
import { useEditorStore } from "../../stores/editorStore";
import { Button } from "../ui/Button";
import { AIChatIcon } from "./chatIcons";
import { ChatHistory, ChatInput, ChatThread } from "./ChatParts";
import "./AIChatPanel.css";

registerChatProjectHooks();

const BADGES: Record<StatusInfo["status"], ((p: number) => { text: string; tip: string }) | null> = {
  idle: null,
  indexing: (p) => ({ text: `Indexing ${p}%`, tip: "Building manuscript index for context-aware answers" }),
  ready: () => ({ text: "Context-aware", tip: "Manuscript indexed — answers will include relevant passages from your text" }),
  error: () => ({ text: "Index error", tip: "Indexing failed — answers will use summaries only" }),
  unavailable: () => ({ text: MODEL_UNAVAILABLE_MESSAGE, tip: "The search model could not be downloaded; it is tried again when the manuscript is next indexed" }),
};

export function RetrievalBadge() {
  const [info, setInfo] = useState<StatusInfo>(() => ragService.getStatus());
  useEffect(() => ragService.onStatusChange(setInfo), []);
  const badge = BADGES[info.status]?.(info.progress);
  if (!badge) return null;
  return (
    <span className={`chat-badge chat-badge-${info.status}`} title={badge.tip}>
      {badge.text}
    </span>
  );
}

export function AIChatPanel() {
  const conversations = useChatStore((s) => s.conversations);
  const activeId = useChatStore((s) => s.activeConversationId);
  const hasChapters = useEditorStore((s) => s.chapters.length > 0);
  const toggleAIChat = useEditorStore((s) => s.toggleAIChat);
  const [input, setInput] = useState("");
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [view, setView] = useState<"thread" | "history">("thread");
  const controller = useRef<AbortController | null>(null);
  const active = conversations.find((c) => c.id === activeId) ?? null;
  const chat = useChatStore.getState;

  async function send() {
    const text = input.trim();
    if (!text || controller.current) return;
    const conversationId = chat().getActiveConversation()?.id ?? chat().createConversation();
    setInput("");
    setRunning(true);
    setError(null);
    const abort = new AbortController();
    controller.current = abort;
    let result: Awaited<ReturnType<typeof sendChatMessage>>;
    try {
      result = await sendChatMessage({ conversationId, content: text, signal: abort.signal });
    } catch (error) {
      console.error("Chat message failed:", error);
      result = { ok: false, error: "" };
    }
    if (controller.current === abort) controller.current = null;
    if (abort.signal.aborted) return;
    setRunning(false);
    if (!result.ok) setError(result.error || "Something went wrong.");
  }

  function cancel() {
    controller.current?.abort();
    controller.current = null;
    setRunning(false);
  }

  const close = (
    <Button variant="icon" size="sm" title="Close AI Chat" aria-label="Close AI Chat" onClick={toggleAIChat}>
      <X size={16} />
    </Button>
  );

  if (view === "history") {
    return (
      <div className="ai-chat-panel">
        <div className="ai-chat-head">
          <Button variant="secondary" size="xs" title="Back" onClick={() => setView("thread")}>
            <ArrowLeft size={14} /> Back
          </Button>
          <span className="grow" />
          {close}
        </div>
        <ChatHistory
          conversations={conversations}
          activeId={activeId}
          onOpen={(id) => {
            chat().setActiveConversation(id);
            setView("thread");
          }}
          onNew={() => {
            chat().createConversation();
            setView("thread");
          }}
          onRename={(id, title) => chat().updateConversationTitle(id, title)}
          onDelete={(id) => chat().deleteConversation(id)}
        />
      </div>
    );
  }

  return (
    <div className="ai-chat-panel">
      <div className="ai-chat-head">
        <AIChatIcon size={24} />
        <span className="ai-chat-title">AI Chat</span>
        <RetrievalBadge />
        <span className="grow" />
        <Button variant="icon" size="sm" title="New conversation" aria-label="New conversation" onClick={() => chat().createConversation()}>
          <Plus size={16} />
        </Button>
        <Button variant="icon" size="sm" title="Conversation history" aria-label="Conversation history" onClick={() => setView("history")}>
          <History size={16} />
        </Button>
        {close}
      </div>
      <div className="ai-chat-body">
        <ChatThread messages={active?.messages ?? []} hasChapters={hasChapters} onPick={setInput} />
      </div>
      {error && <div className="ai-chat-error">{error}</div>}
      <ChatInput value={input} onChange={setInput} onSend={() => void send()} onCancel={cancel} running={running} />
    </div>
  );
}
