import { afterEach, describe, expect, it, vi } from "vitest";
import { pageSettled } from "./nextTask";

describe("pageSettled", () => {
  afterEach(() => vi.useRealTimers());

  // A clock that runs late by `lateMs` on every turn while `busy` says so.
  function clock(busy: (turn: number) => boolean, lateMs = 40) {
    let t = 0;
    let turn = 0;
    vi.useFakeTimers();
    const now = () => t;
    const advance = async (ms: number) => {
      t += ms + (busy(turn++) ? lateMs : 0);
      await vi.advanceTimersByTimeAsync(ms);
    };
    return { now, advance };
  }

  it.each([
    ["a page at rest settles after the calm turns", () => false, 5],
    ["a page that rests after three busy turns settles five calm turns later", (turn: number) => turn < 3, 8],
  ])("%s", async (_name, busy, turns) => {
    const { now, advance } = clock(busy);
    let settled = false;
    void pageSettled({ calm: 5, tickMs: 20, slackMs: 15, maxMs: 60_000 }, now).then(() => (settled = true));
    for (let i = 0; i < turns - 1; i++) await advance(20);
    expect(settled).toBe(false);
    await advance(20);
    expect(settled).toBe(true);
  });

  it("gives up waiting after maxMs on a page that never rests", async () => {
    const { now, advance } = clock(() => true);
    let settled = false;
    void pageSettled({ calm: 5, tickMs: 20, slackMs: 15, maxMs: 600 }, now).then(() => (settled = true));
    for (let i = 0; i < 9 && !settled; i++) await advance(20);
    expect(settled).toBe(false);
    await advance(20);
    expect(settled).toBe(true);
  });
});
