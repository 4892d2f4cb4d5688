import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Editor } from "@tiptap/core";
import type { OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";
import { useOrnamentStore } from "../../stores/ornamentStore";
import { OrnamentInsertOverlay } from "./OrnamentInsertOverlay";

const GLOBAL: OrnamentDefinition = {
  id: "global-img-a1b2c3d4",
  name: "Oak Leaf",
  type: "unicode",
  value: "\u2766",
  previewText: "\u2766",
  tags: ["custom", "global"],
  defaultSize: 1,
  defaultSpacingAbove: "12pt",
  defaultSpacingBelow: "12pt",
};

// An editor whose chained insertion is recorded.
function fakeEditor() {
  const inserted: unknown[] = [];
  const chain = { focus: () => chain, insertOrnamentBlock: (attrs: unknown) => (inserted.push(attrs), chain), run: () => true };
  return { editor: { chain: () => chain } as unknown as Editor, inserted };
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  useOrnamentStore.setState({ customOrnaments: [], globalOrnaments: [GLOBAL] });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function chooseGlobal(importFromGlobalLibrary: (id: string) => Promise<string | null>) {
  useOrnamentStore.setState({ importFromGlobalLibrary });
  const { editor, inserted } = fakeEditor();
  const onClose = vi.fn();
  render(<OrnamentInsertOverlay editor={editor} onClose={onClose} />);
  await screen.findByPlaceholderText("Search ornaments...");
  await waitFor(() => expect(screen.queryByText("Loading ornaments…")).toBeNull());
  fireEvent.click(screen.getByText("Global Library"));
  fireEvent.click(screen.getByRole("button", { name: "Oak Leaf" }));
  await waitFor(() => expect(onClose).toHaveBeenCalled());
  return inserted;
}

describe("inserting an ornament of the global library", () => {
  it("places the project's copy", async () => {
    expect(await chooseGlobal(async () => "img-a1b2c3d4")).toEqual([{ ornamentId: "img-a1b2c3d4", ornamentSize: 1.0 }]);
  });

  it("places nothing when the copy into the project fails", async () => {
    expect(await chooseGlobal(async () => null)).toEqual([]);
  });
});
