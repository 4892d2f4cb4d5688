import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startPage } from "./startup";
import { type FakeHostkit, installFakeHostkit, uninstallFakeHostkit } from "./test/fakeHostkit";

let frames: FrameRequestCallback[] = [];

function runFrame() {
  const due = frames;
  frames = [];
  for (const callback of due) callback(0);
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  frames = [];
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
});

afterEach(() => {
  uninstallFakeHostkit();
});

describe("startPage", () => {
  let host: FakeHostkit;
  beforeEach(() => {
    host = installFakeHostkit();
  });

  it("switches native crash reports off, then shows and focuses the window after the first paint", async () => {
    startPage();
    await flush();
    expect(host.calls.map((call) => call.name)).toEqual(["set_native_telemetry_enabled"]);
    expect(host.calls[0]?.args).toEqual({ enabled: false });

    runFrame();
    await flush();
    expect(host.calls).toHaveLength(1);

    runFrame();
    await flush();
    expect(host.calls.slice(1)).toStrictEqual([
      { name: "plugin:window|show", args: { label: "main" } },
      { name: "plugin:window|set_focus", args: { label: "main" } },
    ]);
  });

  // A failure left unhandled would fail the run as an unhandled rejection.
  it("still focuses when showing fails, and swallows every failure", async () => {
    host.respond("plugin:window|show", () => {
      throw "window gone";
    });
    host.respond("plugin:window|set_focus", () => {
      throw "window gone";
    });
    host.respond("set_native_telemetry_enabled", () => {
      throw "nope";
    });
    startPage();
    runFrame();
    runFrame();
    await flush();
    expect(host.calls.map((call) => call.name)).toEqual([
      "set_native_telemetry_enabled",
      "plugin:window|show",
      "plugin:window|set_focus",
    ]);
  });
});

describe("startPage outside the shell", () => {
  it("asks for nothing", () => {
    startPage();
    expect(frames).toHaveLength(0);
  });
});
