// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { Editor } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import { afterEach, describe, expect, it } from "vitest";
import { useEditorStore } from "../../stores/editorStore";
import { SelectionToolbar } from "./SelectionToolbar";

let editor: Editor | null = null;
afterEach(() => {
  cleanup();
  editor?.destroy();
  editor = null;
});

function setup() {
  const host = document.createElement("div");
  document.body.appendChild(host);
  editor = new Editor({ element: host, extensions: [StarterKit], content: "<p>Snow fell on the orchard.</p>" });
  // jsdom lays nothing out.
  editor.view.coordsAtPos = () => ({ left: 10, right: 10, top: 100, bottom: 110 });
  const preview = document.createElement("div");
  document.body.appendChild(preview);
  const view = render(<SelectionToolbar editor={editor} />);
  return { preview, toolbar: () => view.container.querySelector(".selection-toolbar") };
}

const press = (target: Element) => act(() => void target.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));

describe("the selection toolbar", () => {
  it("hides when the author presses outside the text, and comes back with a new selection", () => {
    useEditorStore.setState({ activeSceneId: "s1", activeSectionId: null });
    const { preview, toolbar } = setup();
    act(() => void editor!.commands.setTextSelection({ from: 1, to: 5 }));
    expect(toolbar()).not.toBeNull();
    press(toolbar()!.querySelector("button")!);
    expect(toolbar()).not.toBeNull();
    press(preview);
    // The editor still holds its selection; the toolbar is gone all the same.
    expect(editor!.state.selection.empty).toBe(false);
    expect(toolbar()).toBeNull();
    act(() => void editor!.commands.setTextSelection({ from: 2, to: 6 }));
    expect(toolbar()).not.toBeNull();
  });
});
