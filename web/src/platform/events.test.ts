import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHostkit, installFakeHostkit, uninstallFakeHostkit } from "../test/fakeHostkit";
import { MENU_EVENT, MENU_ITEM_IDS, listen, onCloseRequested, onDragDrop, onMenuEvent, onOpenUrl } from ".";

let host: FakeHostkit;

beforeEach(() => {
  host = installFakeHostkit();
});

afterEach(() => {
  uninstallFakeHostkit();
});

const emit = (event: string, payload?: unknown) => window.__hostkit_emit!(event, payload);

describe("native events", () => {
  it("delivers only the event listened to, until unlistened", async () => {
    const seen: unknown[] = [];
    const unlisten = await listen<number>("a", (payload) => seen.push(payload));
    emit("b", 0);
    emit("a", 1);
    unlisten();
    unlisten();
    await Promise.resolve();
    emit("a", 2);
    expect(seen).toEqual([1]);
    expect(host.calls).toStrictEqual([
      { name: "plugin:event|listen", args: { event: "a" } },
      { name: "plugin:event|unlisten", args: { event: "a", id: expect.any(Number) } },
    ]);
  });

  it("keeps two listeners of one event apart", async () => {
    const first = vi.fn();
    const second = vi.fn();
    const unlistenFirst = await onOpenUrl(first);
    await onOpenUrl(second);
    emit("deep-link://new-url", ["proselane://auth/callback?x=1"]);
    unlistenFirst();
    emit("deep-link://new-url", ["proselane://b"]);
    expect(first.mock.calls).toEqual([[["proselane://auth/callback?x=1"]]]);
    expect(second.mock.calls).toEqual([[["proselane://auth/callback?x=1"]], [["proselane://b"]]]);
  });

  it("routes window close requests and drops", async () => {
    const closed = vi.fn();
    const dropped = vi.fn();
    await onCloseRequested(closed);
    await onDragDrop(dropped);
    emit("hostkit://close-requested", { label: "main" });
    const drop = { type: "drop", paths: ["/home/u/a.png"], position: { x: 3, y: 4 } };
    emit("hostkit://drag-drop", drop);
    expect(closed).toHaveBeenCalledTimes(1);
    expect(dropped).toHaveBeenCalledWith(drop);
  });

  it("survives a failing unlisten", async () => {
    const unlisten = await listen("a", () => {});
    host.unlisten = () => Promise.reject("window gone");
    expect(() => unlisten()).not.toThrow();
  });
});

describe("onMenuEvent", () => {
  const click = (detail: unknown) => window.dispatchEvent(new CustomEvent(MENU_EVENT, { detail }));

  it("passes every menu id and drops unknown ones", () => {
    const seen: string[] = [];
    const stop = onMenuEvent((id) => seen.push(id));
    for (const id of MENU_ITEM_IDS) click(id);
    click("exit");
    click("saveX");
    click(42);
    stop();
    click("save");
    expect(MENU_ITEM_IDS).toHaveLength(26);
    expect(seen).toEqual([...MENU_ITEM_IDS]);
  });
});
