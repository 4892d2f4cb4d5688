import { beforeEach, describe, expect, it } from "vitest";
import { REF_TYPE, useSplitPaneStore } from "./splitPaneStore";

const s = () => useSplitPaneStore.getState();
beforeEach(() => s().reset());

describe("split pane store", () => {
  it.each([
    [5, 20],
    [20, 20],
    [63.5, 63.5],
    [80, 80],
    [95, 80],
    [Number.NaN, 50],
  ])("stores ratio %s as %s", (given, stored) => {
    s().setPrimaryRatio(given);
    expect(s().primaryRatio).toBe(stored);
  });

  it("keeps the target through closing and toggling, and a new target turns editing off", () => {
    s().openSplitPane({ type: REF_TYPE.SCENE, id: "a" }, { editable: true });
    expect([s().isOpen, s().editable]).toEqual([true, true]);
    s().closeSplitPane();
    s().toggleSplitPane();
    expect([s().isOpen, s().referenceTarget]).toEqual([true, { type: "scene", id: "a" }]);
    s().setReferenceTarget({ type: REF_TYPE.CHARACTER, id: "c" });
    expect(s().editable).toBe(false);
    s().toggleOrientation();
    s().reset();
    expect([s().isOpen, s().orientation, s().referenceTarget, s().primaryRatio]).toEqual([false, "vertical", null, 50]);
  });
});
