import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { useEditorStore } from "../../stores/editorStore";
import { createChapterRecord } from "../../services/project/manuscript";
import { AppBar } from "./AppBar";
import { Header } from "./Header";

afterEach(cleanup);

describe("the shortcuts the ribbon and the app bar name", () => {
  it("say Ctrl on Linux and give each key to one command", () => {
    useEditorStore.setState({ activeChapterId: "c", projectId: "p", ribbonCollapsed: false, hiddenToolbarButtons: [], chapters: [createChapterRecord({ id: "c" })] });
    render(
      <>
        <AppBar focusMode={false} onNewProject={() => {}} onImport={() => {}} onExport={() => {}} />
        <Header focusMode={false} />
      </>,
    );
    const owners = new Map<string, Set<string>>();
    for (const el of document.querySelectorAll("[title]")) {
      const title = el.getAttribute("title")!;
      const key = /\(([^)]*)\)$/.exec(title)?.[1];
      if (!key || !/[+⌘]/.test(key)) continue;
      expect(key).toMatch(/^Ctrl\+/);
      // A toggle's two titles ("Show …", "Hide …") are one command: its cell's label names it.
      const command = el.querySelector(".ribbon-label")?.textContent ?? title.replace(/ \([^)]*\)$/, "");
      owners.set(key, (owners.get(key) ?? new Set()).add(command));
    }
    const shared = [...owners].filter(([, commands]) => commands.size > 1);
    expect(shared).toEqual([]);
    expect(owners.get("Ctrl+Shift+G")).toEqual(new Set(["Goals"]));
    expect(owners.get("Ctrl+Shift+I")).toEqual(new Set(["Import Manuscript"]));
    expect(owners.get("Ctrl+Shift+E")).toEqual(new Set(["Export Book"]));
  });
});
