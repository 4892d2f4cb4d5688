import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { runMenuAction } from "../hooks/useMenuEvents";
import { useCloseProjectStore } from "./closeConfirmStore";
import { usePersistenceStore } from "./persistenceStore";

const callbacks = {
  onNewProject: () => {}, onImport: () => {}, onOpenSettings: () => {}, onPublish: () => {},
  onAbout: () => {}, onReleaseNotes: () => {}, onQuickOpen: () => {}, onSendFeedback: () => {},
};
const original = usePersistenceStore.getState();
let closes: { discard?: boolean }[];

beforeEach(() => {
  closes = [];
  vi.spyOn(console, "error").mockImplementation(() => {});
  useCloseProjectStore.setState({ failure: null });
  usePersistenceStore.setState({
    projectHandle: "/books/winter",
    closeProject: vi.fn(async (options?: { discard?: boolean }) => {
      closes.push(options ?? {});
      usePersistenceStore.setState({ projectHandle: null });
    }),
  });
});
afterEach(() => {
  usePersistenceStore.setState(original, true);
  vi.restoreAllMocks();
});

const settle = () => vi.waitFor(() => expect(closes.length > 0 || useCloseProjectStore.getState().failure !== null).toBe(true));

describe("Close Project", () => {
  it("saves, then closes", async () => {
    usePersistenceStore.setState({ save: vi.fn(async () => "done" as const) });
    runMenuAction("close_project", callbacks);
    await settle();
    expect(closes).toEqual([{}]);
  });

  it("asks whether to discard when the save fails, and closes without saving on the answer", async () => {
    usePersistenceStore.setState({
      saveError: "Read-only file system (os error 30)",
      save: vi.fn(async () => {
        throw new Error("Read-only file system (os error 30)");
      }),
    });
    runMenuAction("close_project", callbacks);
    await settle();
    expect(closes).toEqual([]);
    expect(useCloseProjectStore.getState().failure).toBe("Read-only file system (os error 30)");
    // Asked again while the question stands, nothing more happens.
    runMenuAction("close_project", callbacks);
    await useCloseProjectStore.getState().discard();
    expect(closes).toEqual([{ discard: true }]);
    expect(useCloseProjectStore.getState().failure).toBeNull();
  });

  it("keeps the project open when the author keeps it", async () => {
    usePersistenceStore.setState({ save: vi.fn(async () => Promise.reject(new Error("denied"))) });
    runMenuAction("close_project", callbacks);
    await settle();
    useCloseProjectStore.getState().cancel();
    expect(closes).toEqual([]);
    expect(usePersistenceStore.getState().projectHandle).toBe("/books/winter");
  });
});
