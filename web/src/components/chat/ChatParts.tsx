// The pieces of the chat panel: starters, one message, the thread, the input and the history.
import { BookOpen, Check, CircleHelp, Gauge, Lightbulb, Loader2, Pencil, Send, Sparkles, Trash2, Users, X } from "lucide-react";
import { type KeyboardEvent, type ReactNode, useEffect, useRef, useState } from "react";
import type { ChatConversation, ChatMessageRecord } from "../../services/ai/chat/conversations";
import { Button } from "../ui/Button";
import { Input, Textarea } from "../ui/Input";
import { AIChatIcon } from "./chatIcons";

export const STARTERS: { icon: ReactNode; label: string; prompt: string }[] = [
  { icon: <BookOpen size={16} />, label: "Story overview", prompt: "Give me a high-level overview of my manuscript's strengths and areas for improvement." },
  { icon: <Lightbulb size={16} />, label: "Brainstorm ideas", prompt: "Help me brainstorm what could happen next in the chapter I'm currently working on." },
  { icon: <Users size={16} />, label: "Character depth", prompt: "Which characters need more development, and what techniques could deepen them?" },
  { icon: <Gauge size={16} />, label: "Pacing advice", prompt: "How is the pacing across my manuscript? Where does it drag or rush?" },
  { icon: <Sparkles size={16} />, label: "Improve a scene", prompt: "What techniques could I use to make my current scene more compelling?" },
  { icon: <CircleHelp size={16} />, label: "App guidance", prompt: "What are some features in Proselane that could help me improve my manuscript?" },
];

export function ChatStarters({ hasChapters, onPick }: { hasChapters: boolean; onPick(prompt: string): void }) {
  return (
    <div className="chat-starters">
      <h3>{hasChapters ? "How can I help with your manuscript?" : "How can I help you today?"}</h3>
      <p className="muted">Choose a topic or type your own question below.</p>
      <div className="chat-starter-grid">
        {STARTERS.map((s) => (
          <button key={s.label} type="button" className="chat-starter" onClick={() => onPick(s.prompt)}>
            <span className="chat-starter-head">
              {s.icon}
              <span>{s.label}</span>
            </span>
            <span className="chat-starter-prompt">{s.prompt}</span>
          </button>
        ))}
      </div>
    </div>
  );
}

export function ChatMessage({ message }: { message: ChatMessageRecord }) {
  const mine = message.role === "user";
  return (
    <div className={`chat-message ${mine ? "chat-message-user" : "chat-message-assistant"}`} data-role={message.role}>
      {!mine && (
        <div className="chat-message-label">
          <AIChatIcon size={14} />
          <span>Proselane AI</span>
        </div>
      )}
      <div className="chat-message-content">{message.content}</div>
    </div>
  );
}

export function ChatThread({ messages, hasChapters, onPick }: { messages: ChatMessageRecord[]; hasChapters: boolean; onPick(prompt: string): void }) {
  const end = useRef<HTMLDivElement>(null);
  useEffect(() => {
    end.current?.scrollIntoView?.({ block: "end" });
  }, [messages.length]);
  if (messages.length === 0) return <ChatStarters hasChapters={hasChapters} onPick={onPick} />;
  return (
    <div className="chat-thread">
      {messages.map((m) => (
        <ChatMessage key={m.id} message={m} />
      ))}
      <div ref={end} />
    </div>
  );
}

export function ChatInput(props: { value: string; onChange(text: string): void; onSend(): void; onCancel(): void; running: boolean }) {
  const { value, onChange, onSend, onCancel, running } = props;
  const blank = value.trim() === "";
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey) return;
    event.preventDefault();
    if (!running && !blank) onSend();
  };
  return (
    <div className="chat-input">
      {running && (
        <div className="chat-running" role="status">
          <Loader2 size={14} className="spin" />
          <span>Thinking...</span>
          <Button variant="icon" size="xs" title="Cancel" aria-label="Cancel" onClick={onCancel}>
            <X size={12} />
          </Button>
        </div>
      )}
      <div className="chat-input-row">
        <Textarea
          rows={2}
          value={value}
          placeholder="Ask anything about your manuscript..."
          disabled={running}
          onChange={(e) => onChange(e.target.value)}
          onKeyDown={onKeyDown}
        />
        <Button variant="icon" title="Send message" aria-label="Send message" disabled={running || blank} onClick={onSend}>
          <Send size={16} />
        </Button>
      </div>
    </div>
  );
}

function RenameField({ title, onDone }: { title: string; onDone(next: string | null): void }) {
  const [text, setText] = useState(title);
  const field = useRef<HTMLInputElement>(null);
  const finished = useRef(false);
  useEffect(() => field.current?.select(), []);
  const finish = (next: string | null) => {
    if (finished.current) return;
    finished.current = true;
    onDone(next);
  };
  return (
    <span className="chat-rename" onClick={(e) => e.stopPropagation()}>
      <Input
        ref={field}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") finish(text);
          else if (e.key === "Escape") finish(null);
        }}
        onBlur={() => finish(text)}
      />
      <Button variant="icon" size="xs" title="Confirm" aria-label="Confirm" onMouseDown={(e) => e.preventDefault()} onClick={() => finish(text)}>
        <Check size={12} />
      </Button>
      <Button variant="icon" size="xs" title="Cancel" aria-label="Cancel" onMouseDown={(e) => e.preventDefault()} onClick={() => finish(null)}>
        <X size={12} />
      </Button>
    </span>
  );
}

export function ChatHistory(props: {
  conversations: ChatConversation[];
  activeId: string | null;
  onOpen(id: string): void;
  onNew(): void;
  onRename(id: string, title: string): void;
  onDelete(id: string): void;
}) {
  const { conversations, activeId, onOpen, onNew, onRename, onDelete } = props;
  const [renaming, setRenaming] = useState<string | null>(null);
  return (
    <div className="chat-history">
      <div className="chat-history-head">
        <span>Conversations</span>
        <Button variant="secondary" size="xs" title="New conversation" onClick={onNew}>
          New
        </Button>
      </div>
      {conversations.length === 0 ? (
        <div className="muted chat-history-empty">No conversations yet</div>
      ) : (
        <ul>
          {conversations.map((c) => (
            <li
              key={c.id}
              className={`chat-history-row${c.id === activeId ? " active" : ""}`}
              onClick={() => {
                if (renaming === null) onOpen(c.id);
              }}
            >
              {renaming === c.id ? (
                <RenameField
                  title={c.title}
                  onDone={(next) => {
                    setRenaming(null);
                    const trimmed = next?.trim();
                    if (trimmed) onRename(c.id, trimmed);
                  }}
                />
              ) : (
                <>
                  <span className="chat-history-title">{c.title}</span>
                  <span className="muted chat-history-count">
                    {c.messages.length} message{c.messages.length === 1 ? "" : "s"}
                  </span>
                  <span className="chat-history-actions">
                    <Button variant="icon" size="xs" title="Rename conversation" aria-label="Rename conversation" onClick={(e) => { e.stopPropagation(); setRenaming(c.id); }}>
                      <Pencil size={12} />
                    </Button>
                    <Button variant="icon" size="xs" intent="danger" title="Delete conversation" aria-label="Delete conversation" onClick={(e) => { e.stopPropagation(); onDelete(c.id); }}>
                      <Trash2 size={12} />
                    </Button>
                  </span>
                </>
              )}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
