import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

const files = new Map<string, Uint8Array>();
vi.mock("../../platform/fs", () => ({ readFile: async (path: string) => files.get(path)! }));

import { FeedbackModal, readAttachment } from "./FeedbackModal";

describe("feedback dialog", () => {
  it("accepts a screenshot of exactly 5 MiB and refuses one byte more", async () => {
    files.set("/tmp/ok.png", new Uint8Array(5_242_880));
    files.set("/tmp/big.png", new Uint8Array(5_242_881));
    const ok = await readAttachment("/tmp/ok.png");
    expect("dataUri" in ok && ok.dataUri.startsWith("data:image/png;base64,")).toBe(true);
    expect(await readAttachment("/tmp/big.png")).toEqual({ error: "File too large (5 MB max)" });
    // Encoding 5 MiB takes a few seconds on a loaded machine.
  }, 30_000);

  it("keeps Submit disabled for a subject of spaces", () => {
    render(<FeedbackModal isOpen onClose={() => {}} />);
    fireEvent.change(screen.getByPlaceholderText("Brief summary"), { target: { value: "   " } });
    expect((screen.getByRole("button", { name: "Submit" }) as HTMLButtonElement).disabled).toBe(true);
  });
});
