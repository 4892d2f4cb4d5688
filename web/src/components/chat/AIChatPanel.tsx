// The chat about the open manuscript, at the right of the workspace.
import { ArrowLeft, History, Plus, X } from "lucide-react";
import { useEffect, useState } from "react";
import { registerChatProjectHooks } from "../../stores/projectHooks/registerChat";
import { ragService } from "../../stores/ragIndex";
import type { StatusInfo } from "../../services/ai/rag/ragService";
import { MODEL_UNAVAILABLE_MESSAGE } from "../../workers/embeddingProtocol";
import { askInActiveConversation, cancelChatSend } from "../../stores/chatSend";
import { useChatStore } from "../../stores/chatStore";
import { AIAccessActions } from "../ai/AIAccessNotice";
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
  // The running send and the last failure live in the chat store: they outlast the panel.
  const running = useChatStore((s) => s.runningConversationId !== null);
  const error = useChatStore((s) => (activeId ? (s.sendErrors[activeId] ?? null) : null));
  const [input, setInput] = useState("");
  const [view, setView] = useState<"thread" | "history">("thread");
  const active = conversations.find((c) => c.id === activeId) ?? null;
  const chat = useChatStore.getState;

  function send() {
    const text = input.trim();
    if (!text || running) return;
    setInput("");
    void askInActiveConversation(text);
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
      {error && (
        <div className="ai-chat-error" role="alert">
          <span>{error.message}</span>
          {error.needsAccess && <AIAccessActions />}
        </div>
      )}
      <ChatInput value={input} onChange={setInput} onSend={send} onCancel={cancelChatSend} running={running} />
    </div>
  );
}
