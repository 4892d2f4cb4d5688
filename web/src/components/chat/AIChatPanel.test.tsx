import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const send = vi.fn();
vi.mock("../../stores/chatStore", async (original) => ({
  ...(await original<typeof import("../../stores/chatStore")>()),
  sendChatMessage: (...args: unknown[]) => send(...args),
}));
// AI access is there: only the sign-in answer itself asks for an account.
vi.mock("../../services/ai/aiAccess", () => ({ aiAccessMissing: () => null }));

import { CHAT_SIGN_IN_NEEDED } from "../../services/ai/chat/chatService";
import { useEditorStore } from "../../stores/editorStore";
import { ragService } from "../../stores/ragIndex";
import { useAuthScreenStore } from "../auth/AuthScreen";
import { useChatStore } from "../../stores/chatStore";
import { AIChatPanel } from "./AIChatPanel";

const chat = () => useChatStore.getState();

beforeEach(() => {
  send.mockReset();
  chat().clearConversations();
  ragService.resetIndex();
});
afterEach(cleanup);

const input = () => screen.getByPlaceholderText("Ask anything about your manuscript...") as HTMLTextAreaElement;

describe("the chat panel", () => {
  it("places a starter's prompt without sending, then sends with Enter into a new conversation", async () => {
    send.mockImplementation(async ({ conversationId, content }: { conversationId: string; content: string }) => {
      chat().addMessage(conversationId, "user", content);
      chat().addMessage(conversationId, "assistant", "An answer\n  with its spacing");
      return { ok: true, data: "An answer" };
    });
    render(<AIChatPanel />);
    expect(screen.getByText("How can I help you today?")).toBeTruthy();
    fireEvent.click(screen.getByText("Pacing advice"));
    expect(input().value).toBe("How is the pacing across my manuscript? Where does it drag or rush?");
    expect(send).not.toHaveBeenCalled();
    await act(async () => {
      fireEvent.keyDown(input(), { key: "Enter" });
    });
    expect(send).toHaveBeenCalledTimes(1);
    expect(chat().conversations).toHaveLength(1);
    expect(input().value).toBe("");
    expect(screen.getByText("Proselane AI")).toBeTruthy();
    expect(screen.getByText((_, el) => el?.className === "chat-message-content" && el.textContent === "An answer\n  with its spacing")).toBeTruthy();
  });

  it("shows a failure under the thread, and nothing after a cancel", async () => {
    send.mockResolvedValueOnce({ ok: false, error: "Rate limit exceeded. Please wait and try again." });
    render(<AIChatPanel />);
    fireEvent.change(input(), { target: { value: "  Why?  " } });
    await act(async () => {
      fireEvent.click(screen.getByTitle("Send message"));
    });
    expect(send.mock.calls[0]![0]).toMatchObject({ content: "Why?" });
    expect(screen.getByText("Rate limit exceeded. Please wait and try again.")).toBeTruthy();

    let finish!: (v: unknown) => void;
    send.mockImplementationOnce(() => new Promise((r) => (finish = r)));
    fireEvent.change(input(), { target: { value: "Again" } });
    await act(async () => {
      fireEvent.click(screen.getByTitle("Send message"));
    });
    expect(screen.getByText("Thinking...")).toBeTruthy();
    expect(input().disabled).toBe(true);
    const signal = send.mock.calls[1]![0].signal as AbortSignal;
    fireEvent.click(screen.getByTitle("Cancel"));
    expect(signal.aborted).toBe(true);
    expect(screen.queryByText("Thinking...")).toBeNull();
    await act(async () => finish({ ok: false, error: "Request was cancelled." }));
    expect(screen.queryByText("Request was cancelled.")).toBeNull();
  });

  it("lists, renames and deletes conversations in the history", () => {
    const a = chat().createConversation("First");
    chat().addMessage(a, "user", "hi");
    chat().createConversation("Second");
    render(<AIChatPanel />);
    fireEvent.click(screen.getByTitle("Conversation history"));
    expect(screen.getByText("1 message")).toBeTruthy();
    expect(screen.getByText("0 messages")).toBeTruthy();
    fireEvent.click(screen.getAllByTitle("Rename conversation")[1]!);
    const field = screen.getByDisplayValue("First");
    fireEvent.change(field, { target: { value: "  " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(screen.getByText("First")).toBeTruthy();
    fireEvent.click(screen.getAllByTitle("Rename conversation")[1]!);
    const again = screen.getByDisplayValue("First");
    fireEvent.change(again, { target: { value: " Renamed " } });
    fireEvent.keyDown(again, { key: "Enter" });
    expect(chat().conversations.find((c) => c.id === a)!.title).toBe("Renamed");
    fireEvent.click(screen.getAllByTitle("Delete conversation")[0]!);
    expect(chat().conversations.map((c) => c.title)).toEqual(["Renamed"]);
    fireEvent.click(screen.getByText("Renamed"));
    expect(chat().activeConversationId).toBe(a);
    expect(screen.getByTitle("Conversation history")).toBeTruthy();
  });

  it("follows the retrieval status in its badge", () => {
    render(<AIChatPanel />);
    expect(screen.queryByText("Context-aware")).toBeNull();
    const rag = ragService as unknown as { set(status: string, progress?: number): void };
    act(() => rag.set("indexing", 40));
    expect(screen.getByText("Indexing 40%").getAttribute("title")).toBe("Building manuscript index for context-aware answers");
    act(() => rag.set("error"));
    expect(screen.getByText("Index error")).toBeTruthy();
    // A model that cannot be downloaded is said plainly, not as a red error.
    const { container } = render(<AIChatPanel />);
    act(() => rag.set("unavailable"));
    expect(container.querySelector(".chat-badge")?.textContent).toBe("Answers use chapter summaries until the search model is downloaded");
    expect(container.querySelector(".chat-badge-error")).toBeNull();
    expect(screen.queryByText("Index error")).toBeNull();
  });

  it("keeps the answer of a failed question (an account needed) when the panel closes and opens again", async () => {
    send.mockImplementationOnce(async ({ conversationId, content }: { conversationId: string; content: string }) => {
      chat().addMessage(conversationId, "user", content);
      return { ok: false, error: CHAT_SIGN_IN_NEEDED };
    });
    const first = render(<AIChatPanel />);
    fireEvent.change(input(), { target: { value: "Who carries my story?" } });
    await act(async () => {
      fireEvent.click(screen.getByTitle("Send message"));
    });
    expect(screen.getByRole("alert").textContent).toContain(CHAT_SIGN_IN_NEEDED);
    // Another view, then back: the panel mounts anew.
    first.unmount();
    render(<AIChatPanel />);
    expect(screen.getByText("Who carries my story?")).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toContain(CHAT_SIGN_IN_NEEDED);
    fireEvent.click(screen.getByText("Sign in"));
    expect(useAuthScreenStore.getState().open).toBe(true);
    act(() => useAuthScreenStore.getState().hide());
    // A new question clears it; another conversation has none.
    act(() => void chat().createConversation());
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("keeps the running state of a send across a remount, and closes with the project", async () => {
    let finish!: (v: unknown) => void;
    send.mockImplementationOnce(() => new Promise((r) => (finish = r)));
    const first = render(<AIChatPanel />);
    fireEvent.change(input(), { target: { value: "Slow one" } });
    await act(async () => {
      fireEvent.click(screen.getByTitle("Send message"));
    });
    first.unmount();
    render(<AIChatPanel />);
    expect(screen.getByText("Thinking...")).toBeTruthy();
    await act(async () => finish({ ok: false, error: "Rate limit exceeded. Please wait and try again." }));
    expect(screen.queryByText("Thinking...")).toBeNull();
    expect(screen.getByRole("alert").textContent).toBe("Rate limit exceeded. Please wait and try again.");
    expect(screen.queryByText("Sign in")).toBeNull();

    useEditorStore.setState({ aiChatOpen: true });
    useEditorStore.getState().reset();
    expect(useEditorStore.getState().aiChatOpen).toBe(false);
  });
});
