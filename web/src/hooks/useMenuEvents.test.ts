import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHostkit, type FakeHostkit, uninstallFakeHostkit } from "../test/fakeHostkit";
import { useEditorStore } from "../stores/editorStore";
import { useFindReplaceStore } from "../stores/findReplaceStore";
import { useNavigationStore } from "../stores/navigationStore";
import { usePersistenceStore } from "../stores/persistenceStore";
import { useToastStore } from "../stores/toastStore";
import { useUpdateStore } from "../stores/updateStore";
import { type MenuCallbacks, checkForUpdatesFromMenu, runMenuAction } from "./useMenuEvents";

const flush = () => new Promise((r) => setTimeout(r, 0));

let host: FakeHostkit;
let callbacks: MenuCallbacks;
beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  host = installFakeHostkit();
  window.__PROSELANE_CONFIG__ = { webSiteHost: "proselane.test", supportEmail: "help@proselane.test" };
  callbacks = {
    onNewProject: vi.fn(),
    onImport: vi.fn(),
    onOpenSettings: vi.fn(),
    onPublish: vi.fn(),
    onAbout: vi.fn(),
    onReleaseNotes: vi.fn(),
    onQuickOpen: vi.fn(),
    onSendFeedback: vi.fn(),
  };
  useToastStore.setState({ toasts: [] });
  useUpdateStore.setState({ updateAvailable: false, updateInfo: null, isDownloading: false });
  usePersistenceStore.setState({ projectHandle: null });
  useFindReplaceStore.setState({ isOpen: false, showReplace: false });
});
afterEach(() => {
  delete window.__PROSELANE_CONFIG__;
  uninstallFakeHostkit();
});

describe("menu actions", () => {
  const callbackIds: [string, keyof MenuCallbacks][] = [
    ["new_project", "onNewProject"],
    ["import_manuscript", "onImport"],
    ["settings", "onOpenSettings"],
    ["publish", "onPublish"],
    ["help_about", "onAbout"],
    ["help_release_notes", "onReleaseNotes"],
    ["quick_open", "onQuickOpen"],
    ["help_send_feedback", "onSendFeedback"],
  ];
  it.each(callbackIds)("%s calls %s", (id, callback) => {
    runMenuAction(id as never, callbacks);
    expect(callbacks[callback]).toHaveBeenCalledOnce();
  });

  const opened: [string, string][] = [
    ["help_documentation", "https://proselane.test/docs"],
    ["help_faq", "https://proselane.test/faq"],
    ["help_contact_support", "mailto:help@proselane.test"],
  ];
  it.each(opened)("%s opens %s", async (id, url) => {
    runMenuAction(id as never, callbacks);
    await flush();
    expect(host.calls).toEqual([{ name: "plugin:opener|open_url", args: { url } }]);
  });

  it("save and close do nothing without a project; back does nothing on an empty stack", async () => {
    const save = vi.spyOn(usePersistenceStore.getState(), "saveProject");
    const back = vi.spyOn(useNavigationStore.getState(), "goBack");
    runMenuAction("save", callbacks);
    runMenuAction("close_project", callbacks);
    runMenuAction("go_back", callbacks);
    expect(save).not.toHaveBeenCalled();
    expect(back).not.toHaveBeenCalled();
  });

  it("close_project keeps the project open when the save fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    host.respond("plugin:fs|write_text_file_atomic", () => {
      throw new Error("disk full");
    });
    usePersistenceStore.setState({ projectHandle: "/books/a" });
    runMenuAction("close_project", callbacks);
    await flush();
    expect(usePersistenceStore.getState().projectHandle).toBe("/books/a");
  });

  it("find hides the replace row that find_and_replace showed", () => {
    runMenuAction("find_and_replace", callbacks);
    expect(useFindReplaceStore.getState()).toMatchObject({ isOpen: true, showReplace: true });
    runMenuAction("find", callbacks);
    expect(useFindReplaceStore.getState()).toMatchObject({ isOpen: true, showReplace: false });
  });

  it("toggle_focus_mode and keyboard shortcuts reach their commands", async () => {
    const before = useEditorStore.getState().focusMode;
    runMenuAction("toggle_focus_mode", callbacks);
    expect(useEditorStore.getState().focusMode).toBe(!before);
    runMenuAction("toggle_focus_mode", callbacks);
    runMenuAction("help_keyboard_shortcuts", callbacks);
    await flush();
    expect(host.calls.map((c) => c.name)).toEqual(["open_keyboard_shortcuts"]);
  });

  const checks: [string, () => void, string][] = [
    ["nothing newer", () => host.respond("plugin:updater|check", () => null), "You're running the latest version"],
    ["a failed check", () => host.respond("plugin:updater|check", () => { throw "offline"; }), "You're running the latest version"],
    ["a newer release", () => host.respond("plugin:updater|check", () => ({ rid: 1, version: "1.0.0", currentVersion: "0.3.15", date: null, body: null })), "Update v1.0.0 is available — see the banner"],
  ];
  it.each(checks)("the update check with %s", async (_name, arrange, message) => {
    arrange();
    await checkForUpdatesFromMenu();
    expect(useToastStore.getState().toasts.map((t) => [t.message, t.type])).toEqual([
      ["Checking for updates…", "info"],
      [message, "success"],
    ]);
  });
});
