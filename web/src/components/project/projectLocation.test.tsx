import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { projectDirectories } from "../../stores/persistenceStore";
import { useProjectLocation } from "./projectLocation";

afterEach(() => vi.restoreAllMocks());

// One function for every render, as the dialogs pass it.
const noFolder = async () => false;

describe("the location of a new project", () => {
  it("keeps a folder picked while the last project folder is still being looked up", async () => {
    let answer!: (folder: string | null) => void;
    vi.spyOn(projectDirectories, "getLastProjectDirectory").mockReturnValue(new Promise((r) => (answer = r)));
    vi.spyOn(projectDirectories, "openContainerDirectory").mockResolvedValue("/home/ann/Picked");
    const { result } = renderHook(() => useProjectLocation("Winter Tale", noFolder));
    let resetting!: Promise<void>;
    act(() => {
      resetting = result.current.reset();
    });
    await act(() => result.current.browse());
    await act(async () => {
      answer("/home/ann/Books");
      await resetting;
    });
    expect(result.current.container).toBe("/home/ann/Picked");
    expect(result.current.projectPath).toBe("/home/ann/Picked/winter-tale");
  });

  it("fills the last project folder when nothing was picked", async () => {
    vi.spyOn(projectDirectories, "getLastProjectDirectory").mockResolvedValue("/home/ann/Books");
    const { result } = renderHook(() => useProjectLocation("Winter Tale", noFolder));
    await act(() => result.current.reset());
    expect(result.current.container).toBe("/home/ann/Books");
  });
});
