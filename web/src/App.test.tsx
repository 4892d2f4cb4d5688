import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WrappedApp } from "./App";
import { CLOSE_REQUESTED_EVENT, MENU_EVENT } from "./platform";
import { useEditorStore } from "./stores/editorStore";
import { INITIAL_ONBOARDING, useOnboardingStore } from "./stores/onboardingStore";
import { usePersistenceStore } from "./stores/persistenceStore";
import { useCloseConfirmStore } from "./stores/closeConfirmStore";
import { type FakeHostkit, installFakeHostkit, uninstallFakeHostkit } from "./test/fakeHostkit";
import { fakeStores } from "./test/fakeStore";

// Renders of the frame: a child it gives no props renders again only when the frame does.
const frameRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock("./components/project/ProjectNotices", () => ({
  ProjectNotices: () => {
    frameRenders.count += 1;
    return null;
  },
}));

const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));
let host: FakeHostkit;

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
  host = installFakeHostkit();
  fakeStores(host);
  useOnboardingStore.setState({ ...INITIAL_ONBOARDING, checkpoints: { manuscriptImported: false, analysisRun: false } });
  usePersistenceStore.setState({ projectHandle: null });
  useEditorStore.setState({ isDirty: false, activeView: "write", activeChapterId: null, activeSectionId: null, focusMode: false });
  useCloseConfirmStore.setState({ isOpen: false, appWindow: null });
});
afterEach(() => {
  cleanup();
  uninstallFakeHostkit();
});

describe("the page", () => {
  it("starts on the welcome screen and moves through onboarding", async () => {
    render(<WrappedApp />);
    await settle();
    expect(screen.getByRole("heading", { name: "Welcome to Proselane" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: /Get Started/ }));
    expect(screen.getByRole("heading", { name: "How Proselane Works" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Skip introduction" }));
    // The onboarding gives way to the start screen.
    expect(screen.queryByRole("button", { name: /Get Started/ })).toBeNull();
    expect(screen.getByText("Open an existing project, create a new project, or import a manuscript to start shaping your story.")).toBeTruthy();
    expect(screen.getByText("Getting Started")).toBeTruthy();
    expect(screen.getByText("0 of 1 complete")).toBeTruthy();
    expect(screen.getByText("No project open")).toBeTruthy();
  });

  it("runs a menu action from the native menu event", async () => {
    render(<WrappedApp />);
    await settle();
    act(() => void window.dispatchEvent(new CustomEvent(MENU_EVENT, { detail: "help_about" })));
    expect(screen.getByText("Version 0.3.15")).toBeTruthy();
  });

  it("asks before closing with unsaved changes and closes at once without", async () => {
    render(<WrappedApp />);
    await settle();
    act(() => window.__hostkit_emit!(CLOSE_REQUESTED_EVENT, null));
    await settle();
    expect(host.calls.filter((c) => c.name === "plugin:window|destroy")).toHaveLength(1);

    usePersistenceStore.setState({ projectHandle: "/books/a" });
    useEditorStore.setState({ isDirty: true });
    act(() => window.__hostkit_emit!(CLOSE_REQUESTED_EVENT, null));
    expect(screen.getByRole("alertdialog", { name: "Unsaved Changes" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(useCloseConfirmStore.getState().isOpen).toBe(false);
    expect(host.calls.filter((c) => c.name === "plugin:window|destroy")).toHaveLength(1);

    act(() => window.__hostkit_emit!(CLOSE_REQUESTED_EVENT, null));
    expect(screen.getByText("You have unsaved changes. Proselane saves them, then quits.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Save and Quit" }));
    await settle();
    expect(host.calls.filter((c) => c.name === "plugin:window|destroy")).toHaveLength(2);
  });

  it("opens the settings at narration from the narration panel", async () => {
    usePersistenceStore.setState({ projectHandle: "/books/a" });
    const chapter = { id: "c1", title: "One", order: 0, sceneIds: [] };
    useEditorStore.setState({ chapters: [chapter] as never, activeChapterId: "c1", narrationOpen: true });
    render(<WrappedApp />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Narration settings" }));
    // The settings dialog loads when first opened.
    expect(await screen.findByRole("heading", { name: "Narration" })).toBeTruthy();
  });

  it("typing into a scene does not render the frame again; a view change does", async () => {
    usePersistenceStore.setState({ projectHandle: "/books/a" });
    const now = new Date().toISOString();
    useEditorStore.setState({
      chapters: [{ id: "c1", title: "One", order: 0, partId: null, createdAt: now, modifiedAt: now }] as never,
      scenes: [{ id: "s1", chapterId: "c1", title: "Dawn", content: "<p>Snow.</p>", wordCount: 1, order: 0, createdAt: now, modifiedAt: now }] as never,
      activeChapterId: "c1",
      activeSceneId: "s1",
      activeView: "dashboard",
    });
    render(<WrappedApp />);
    await settle();
    const before = frameRenders.count;
    for (const text of ["<p>Snow fell.</p>", "<p>Snow fell on.</p>", "<p>Snow fell on the sea.</p>"]) {
      act(() => useEditorStore.getState().updateSceneContent("s1", text, text.split(" ").length));
    }
    await settle();
    expect(useEditorStore.getState().scenes[0]!.content).toBe("<p>Snow fell on the sea.</p>");
    expect(frameRenders.count).toBe(before);
    act(() => useEditorStore.setState({ activeView: "outline" }));
    expect(frameRenders.count).toBeGreaterThan(before);
  });

  it("shows an opening project's scene first and its sidebar and panels in later turns", async () => {
    render(<WrappedApp />);
    await settle();
    const now = new Date().toISOString();
    act(() => {
      usePersistenceStore.setState({ projectHandle: "/books/a" });
      useEditorStore.setState({
        chapters: [{ id: "c1", title: "One", order: 0, partId: null, createdAt: now, modifiedAt: now }] as never,
        scenes: [{ id: "s1", chapterId: "c1", title: "Dawn", content: "<p>Snow.</p>", wordCount: 1, order: 0, createdAt: now, modifiedAt: now }] as never,
        activeChapterId: "c1",
        activeSceneId: "s1",
        drawerOpen: true,
        sidebarCollapsed: false,
        activeRailItem: "write",
        guidancePanelOpen: true,
      });
    });
    // The turn that opens the project keeps the sidebar's place; the editor draws the scene in
    // turns of its own, before the sidebar and the panels fill.
    expect(document.querySelector(".sidebar")).not.toBeNull();
    expect(screen.queryByTestId("write-drawer")).toBeNull();
    let drawerWithScene: boolean | null = null;
    const watch = new MutationObserver(() => {
      if (drawerWithScene === null && document.querySelector("[data-editor-scroll] .ProseMirror")?.textContent === "Snow.")
        drawerWithScene = !!screen.queryByTestId("write-drawer") || !!document.querySelector(".side-panel");
    });
    watch.observe(document.body, { subtree: true, childList: true, characterData: true });
    await vi.waitFor(() => expect(drawerWithScene).toBe(false), { timeout: 10000 });
    watch.disconnect();
    expect(await screen.findByTestId("write-drawer", {}, { timeout: 10000 })).toBeTruthy();
    await vi.waitFor(() => expect(document.querySelector(".side-panel")).not.toBeNull(), { timeout: 10000 });
    expect(screen.getByTestId("write-drawer").textContent).toContain("One");
  }, 30000);

  it("replaces a render error with the error screen and recovers", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let broken = true;
    const Bomb = () => {
      if (broken) throw new Error("kaboom");
      return <p>fine again</p>;
    };
    const { AppErrorBoundary } = await import("./components/AppErrorBoundary");
    render(<AppErrorBoundary><Bomb /></AppErrorBoundary>);
    expect(screen.getByRole("heading", { name: "Something went wrong" })).toBeTruthy();
    expect(screen.getByText("kaboom")).toBeTruthy();
    broken = false;
    fireEvent.click(screen.getByRole("button", { name: "Try to recover" }));
    expect(screen.getByText("fine again")).toBeTruthy();
  });
});
