import { afterEach, describe, expect, it, vi } from "vitest";
import { create } from "zustand";
import {
  type UnsavedKind,
  flushPendingEdits,
  hasUnsavedEdits,
  hasUnsavedWork,
  registerFlush,
  registerUnsavedSource,
  storeSource,
  subscribeUnsavedWork,
  unsavedWorkKey,
} from "./unsavedWork";

const stops: (() => void)[] = [];
afterEach(() => {
  while (stops.length > 0) stops.pop()!();
});

function source(name: string, initial: UnsavedKind | null = null) {
  const store = create<{ pending: UnsavedKind | null; count: number }>()(() => ({ pending: initial, count: 0 }));
  stops.push(registerUnsavedSource(name, storeSource(store, (s) => s.pending, (s) => String(s.count))));
  return store;
}

describe("the register of unsaved work", () => {
  it.each([
    [[null, null], false, false],
    [["state", null], true, false],
    [[null, "edits"], true, true],
    [["state", "edits"], true, true],
  ] as const)("sources %j: unsaved work %s, unsaved edits %s", (kinds, work, edits) => {
    kinds.forEach((kind, i) => source(`s${i}`, kind));
    expect(hasUnsavedWork()).toBe(work);
    expect(hasUnsavedEdits()).toBe(edits);
  });

  it("answers from the sources as they are now, and tells every change", () => {
    const a = source("a");
    const heard = vi.fn();
    stops.push(subscribeUnsavedWork(heard));
    expect(hasUnsavedEdits()).toBe(false);
    a.setState({ pending: "edits" });
    expect(heard).toHaveBeenCalledTimes(1);
    expect(hasUnsavedEdits()).toBe(true);
    a.setState({ pending: null });
    expect(hasUnsavedWork()).toBe(false);
  });

  it("keys by name and source key, so a change of a key changes the whole", () => {
    const a = source("a");
    source("b");
    const before = unsavedWorkKey();
    expect(before).toBe("a:0|b:0");
    a.setState({ count: 2 });
    expect(unsavedWorkKey()).toBe("a:2|b:0");
  });

  it("replaces a source registered again under its name, and forgets a removed one", () => {
    source("a", "edits");
    const stop = registerUnsavedSource("a", storeSource(create(() => ({})), () => null));
    expect(hasUnsavedEdits()).toBe(false);
    stop();
    expect(unsavedWorkKey()).toBe("");
  });

  it("runs every flush even when one fails, and waits only for those still working", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const order: string[] = [];
    stops.push(registerFlush(() => void order.push("first")));
    stops.push(registerFlush(() => {
      throw new Error("broken buffer");
    }));
    expect(flushPendingEdits()).toBeUndefined();
    let release!: () => void;
    stops.push(registerFlush(() => new Promise<void>((resolve) => (release = () => (order.push("late"), resolve())))));
    const waiting = flushPendingEdits();
    expect(waiting).toBeInstanceOf(Promise);
    release();
    await waiting;
    expect(order).toEqual(["first", "first", "late"]);
  });
});
