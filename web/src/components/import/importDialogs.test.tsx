import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useCloudSyncWarningStore } from "../../stores/cloudSyncWarningStore";
import { useEditorStore } from "../../stores/editorStore";
import { CloudSyncWarningModalMount } from "./CloudSyncWarningModal";
import { ImportModeModal } from "./ImportModeModal";
import { type ImportSummary, ImportSummaryModal } from "./ImportSummaryModal";
import { NewProjectModal } from "../project/NewProjectModal";

const folders = vi.hoisted(() => ({ last: "C:/Users/x/Documents/Books" as string | null }));
vi.mock("../../stores/persistenceStore", () => ({
  projectDirectories: {
    getLastProjectDirectory: async () => folders.last,
    openContainerDirectory: async () => "C:/Users/x/Other",
  },
}));

afterEach(cleanup);

const record = (wordCount: number) => ({ wordCount }) as never;
const summary = (over: Partial<ImportSummary> = {}): ImportSummary => ({
  parts: [],
  chapters: [record(0), record(0), record(0)],
  scenes: [record(1200), record(34)],
  frontMatter: [record(10)],
  backMatter: [],
  warnings: [],
  ...over,
});

const existing = (...paths: string[]) => async (p: string) => paths.includes(p);
const none = existing();

const nameField = () => screen.getByPlaceholderText("My Book Title") as HTMLInputElement;
const createButton = () => screen.getByText("Create Project").closest("button")!;
const typeName = (value: string) => fireEvent.change(nameField(), { target: { value } });

describe("ImportSummaryModal", () => {
  beforeEach(() => {
    folders.last = "C:/Users/x/Documents/Books";
    useEditorStore.setState({ projectLabels: null });
  });

  it("shows the counts it found and the path the project will get", async () => {
    useEditorStore.setState({ projectLabels: { part: "", chapter: "Sequence", scene: "" } });
    render(<ImportSummaryModal isOpen onClose={() => {}} onConfirm={async () => {}} result={summary()} directoryExists={none} />);
    expect(screen.getByText(`${(1244).toLocaleString()} words detected`)).toBeTruthy();
    expect(screen.getByText("3 Sequences")).toBeTruthy();
    expect(screen.getByText("2 Scenes")).toBeTruthy();
    expect(screen.getByText("1 Front Matter Artifacts")).toBeTruthy();
    expect(screen.queryByText(/Parts$/)).toBeNull();
    expect(screen.queryByText(/Back Matter/)).toBeNull();
    await waitFor(() => expect(screen.getByText("Set project name to see path")).toBeTruthy());
    typeName("My Book");
    await waitFor(() => expect(screen.getByText("…/Documents/Books/my-book/")).toBeTruthy());
    await waitFor(() => expect(createButton().disabled).toBe(false));
  });

  it.each([
    [["one"], "1 Warning"],
    [["one", "two"], "2 Warnings"],
  ])("heads %j as %s", (warnings, heading) => {
    render(<ImportSummaryModal isOpen onClose={() => {}} onConfirm={async () => {}} result={summary({ warnings })} directoryExists={none} />);
    expect(screen.getByText(heading)).toBeTruthy();
  });

  it("explains an invalid name and an existing folder, and keeps creation off", async () => {
    render(
      <ImportSummaryModal isOpen onClose={() => {}} onConfirm={async () => {}} result={summary()} directoryExists={existing("C:/Users/x/Documents/Books/novel")} />,
    );
    await waitFor(() => expect(screen.getByText("Set project name to see path")).toBeTruthy());
    typeName("!!!");
    expect(screen.getByText("Project name must contain at least one letter or number.")).toBeTruthy();
    expect(createButton().disabled).toBe(true);
    typeName("Novel");
    await waitFor(() => expect(screen.getByText("A folder with this name already exists at the selected location.")).toBeTruthy());
    expect(createButton().disabled).toBe(true);
    typeName("Novel Two");
    await waitFor(() => expect(createButton().disabled).toBe(false));
    expect(screen.queryByText(/already exists/)).toBeNull();
  });

  it("asks for a folder when none is remembered, and takes the browsed one", async () => {
    folders.last = null;
    render(<ImportSummaryModal isOpen onClose={() => {}} onConfirm={async () => {}} result={summary()} directoryExists={none} />);
    // Without a folder the box asks for one, named or not.
    await waitFor(() => expect(screen.getByText("Choose a folder to save the project")).toBeTruthy());
    folders.last = "C:/Users/x/Documents/Books";
    typeName("Novel");
    await waitFor(() => expect(screen.getByText("Choose a folder to save the project")).toBeTruthy());
    await act(async () => fireEvent.click(screen.getByLabelText("Browse for folder")));
    await waitFor(() => expect(screen.getByText("…/x/Other/novel/")).toBeTruthy());
  });

  it("creates with the trimmed name, then closes", async () => {
    const onConfirm = vi.fn(async () => {});
    const onClose = vi.fn();
    render(
      <ImportSummaryModal isOpen onClose={onClose} onConfirm={onConfirm} result={summary({ suggestedTitle: "  The Long Road " })} directoryExists={none} />,
    );
    await waitFor(() => expect(createButton().disabled).toBe(false));
    fireEvent.keyDown(nameField(), { key: "Enter" });
    fireEvent.submit(nameField().form!);
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(onConfirm).toHaveBeenCalledOnce();
    expect(onConfirm).toHaveBeenCalledWith("The Long Road", "C:/Users/x/Documents/Books/the-long-road");
  });
});

describe("a create that fails keeps its dialog open with the reason", () => {
  beforeEach(() => {
    folders.last = "/proc";
  });

  it.each([
    ["a rejection", async () => Promise.reject(new Error("Permission denied: /proc/novel")), "Permission denied: /proc/novel"],
    ["false", async () => false, "The project could not be created."],
  ])("Import Summary, on %s", async (_, onConfirm, shown) => {
    const onClose = vi.fn();
    render(<ImportSummaryModal isOpen onClose={onClose} onConfirm={onConfirm} result={summary({ suggestedTitle: "Novel" })} directoryExists={none} />);
    await waitFor(() => expect(createButton().disabled).toBe(false));
    fireEvent.submit(nameField().form!);
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe(shown));
    expect(onClose).not.toHaveBeenCalled();
    expect(nameField().value).toBe("Novel");
    expect(createButton().disabled).toBe(false);
  });

  it("New Project", async () => {
    const onClose = vi.fn();
    const onCreate = vi.fn(async () => Promise.reject(new Error("Permission denied: /proc/novel")));
    render(<NewProjectModal isOpen onClose={onClose} onCreate={onCreate} />);
    const title = await screen.findByLabelText("Project title");
    fireEvent.change(title, { target: { value: "Novel" } });
    const create = () => screen.getByText("Create").closest("button")!;
    await waitFor(() => expect(create().disabled).toBe(false));
    fireEvent.submit(title.closest("form")!);
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("Permission denied: /proc/novel"));
    expect(onCreate).toHaveBeenCalledWith("Novel", "/proc/novel", null);
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("NewProjectModal opened by the menu", () => {
  // The menu opens the dialog outside a page event, so its first paint can come before the
  // effects of that render: a title typed at once must stay.
  it("keeps a title typed as soon as the dialog shows", async () => {
    const actEnvironment = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const before = actEnvironment.IS_REACT_ACT_ENVIRONMENT;
    actEnvironment.IS_REACT_ACT_ENVIRONMENT = false;
    const host = document.body.appendChild(document.createElement("div"));
    const root = createRoot(host);
    const typed = new MutationObserver(() => {
      const field = document.querySelector<HTMLInputElement>('input[aria-label="Project title"]');
      if (!field || field.value !== "") return;
      typed.disconnect();
      fireEvent.change(field, { target: { value: "Novel" } });
    });
    typed.observe(document.body, { childList: true, subtree: true });
    try {
      root.render(<NewProjectModal isOpen onClose={() => {}} onCreate={() => {}} />);
      await waitFor(() => expect(screen.getByText("Create").closest("button")!.disabled).toBe(false));
      expect(nameField().value).toBe("Novel");
    } finally {
      typed.disconnect();
      root.unmount();
      host.remove();
      actEnvironment.IS_REACT_ACT_ENVIRONMENT = before;
    }
  });
});

describe("NewProjectModal location box", () => {
  it.each([
    ["", null, "Choose a folder to save the project"],
    ["Novel", null, "Choose a folder to save the project"],
    ["", "C:/Users/x/Documents/Books", "Set project name to see path"],
    ["!!!", "C:/Users/x/Documents/Books", "Set project name to see path"],
    ["Novel", "C:/Users/x/Documents/Books", "…/Documents/Books/novel/"],
  ])("name %j in folder %j reads %j", async (name, folder, shown) => {
    folders.last = folder;
    render(<NewProjectModal isOpen onClose={() => {}} onCreate={() => {}} />);
    if (folder) await waitFor(() => expect(screen.getByText("Set project name to see path")).toBeTruthy());
    fireEvent.change(screen.getByLabelText("Project title"), { target: { value: name } });
    await waitFor(() => expect(document.querySelector(".project-location")!.textContent).toBe(shown));
  });
});

describe("ImportModeModal", () => {
  it.each([
    ["Import Folder", "folder", null, 0],
    ["Select Files", "files", { chapters: [] }, 1],
  ])("%s runs the %s import and closes only when something came back", async (button, mode, answer, closes) => {
    const onSelect = vi.fn(async () => answer);
    const onClose = vi.fn();
    render(<ImportModeModal isOpen onClose={onClose} onSelect={onSelect} />);
    await act(async () => fireEvent.click(screen.getByText(button)));
    expect(onSelect).toHaveBeenCalledWith(mode);
    expect(onClose).toHaveBeenCalledTimes(closes);
  });
});

describe("CloudSyncWarningModalMount", () => {
  it("names the service and snoozes the project for good", () => {
    useEditorStore.setState({ cloudSyncWarningSnoozed: false, isDirty: false });
    act(() => useCloudSyncWarningStore.getState().show("OneDrive"));
    render(<CloudSyncWarningModalMount />);
    expect(screen.getByText("OneDrive")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Don't warn again for this project" }));
    expect(useEditorStore.getState()).toMatchObject({ cloudSyncWarningSnoozed: true, isDirty: true });
    expect(useCloudSyncWarningStore.getState().isOpen).toBe(false);
  });
});
