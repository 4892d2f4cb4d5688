// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TYPING_IDLE_MS, noteTypedKey, typingGap, typingPaused } from "./typingGap";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("a gap in the typing", () => {
  it("comes at once while nobody types, after a key's change is drawn while someone does, one waiter a key", async () => {
    await vi.advanceTimersByTimeAsync(TYPING_IDLE_MS);
    const done: string[] = [];
    await typingGap().then(() => done.push("idle"));
    expect(done).toEqual(["idle"]);

    noteTypedKey();
    void typingGap().then(() => done.push("first"));
    void typingGap().then(() => done.push("second"));
    await vi.advanceTimersByTimeAsync(50);
    expect(done).toEqual(["idle"]);
    // The next key: the first waiter runs once it is drawn, the second waits for another key.
    noteTypedKey();
    await vi.advanceTimersByTimeAsync(100);
    expect(done).toEqual(["idle", "first"]);
    // No key for a while: the rest run.
    await vi.advanceTimersByTimeAsync(TYPING_IDLE_MS);
    expect(done).toEqual(["idle", "first", "second"]);
  });

  it("a pause of the typing comes only once no key came for that long", async () => {
    const done: number[] = [];
    noteTypedKey();
    void typingPaused(2_000).then(() => done.push(performance.now()));
    const start = performance.now();
    for (let k = 0; k < 20; k++) {
      await vi.advanceTimersByTimeAsync(200);
      noteTypedKey();
    }
    expect(done).toEqual([]);
    await vi.advanceTimersByTimeAsync(1_999);
    expect(done).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toEqual([start + 6_000]);
    // Nobody typing: at once.
    await typingPaused(2_000).then(() => done.push(0));
    expect(done).toHaveLength(2);
  });
});
