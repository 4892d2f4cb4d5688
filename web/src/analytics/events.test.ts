import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { INGEST_PATH, MAX_RETRY_PAUSE_MS, UPLOAD_INTERVAL_MS, queuedEvents, resetEventsForTests, retryPause, setUsageEventsEnabled, trackEvent } from "./events";

type Reply = number | "network";
let replies: Reply[] = [];
let posts: { url: string; body: { events: { event_name: string; session_id: string; properties: object }[] }; headers: Record<string, string> }[] = [];
let duringRequest: (() => void) | null = null;

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  resetEventsForTests();
  setUsageEventsEnabled(true);
  replies = [];
  posts = [];
  duringRequest = null;
  window.__PROSELANE_CONFIG__ = { serviceBaseUrl: "http://127.0.0.1:9/" };
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    posts.push({ url, body: JSON.parse(init.body as string), headers: init.headers as Record<string, string> });
    duringRequest?.();
    const reply = replies.shift() ?? 200;
    if (reply === "network") throw new Error("connection refused");
    return new Response(null, { status: reply });
  });
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__PROSELANE_CONFIG__;
});

const tick = async () => {
  await vi.advanceTimersByTimeAsync(10_000);
};
const record = (n: number) => {
  for (let i = 0; i < n; i++) trackEvent("analysis_run", { i });
};

describe("product-usage batches", () => {
  it("sends one POST per batch with the records in order and one session id", async () => {
    trackEvent("onboarding_started", { step: "welcome" });
    trackEvent("activation_complete");
    await tick();
    expect(posts).toHaveLength(1);
    expect(posts[0]!.url).toBe(`http://127.0.0.1:9${INGEST_PATH}`);
    expect(posts[0]!.headers).toEqual({ "Content-Type": "application/json" });
    const [a, b] = posts[0]!.body.events;
    expect(Object.keys(a!)).toEqual(["event_name", "timestamp", "session_id", "source", "properties"]);
    expect(b!.properties).toEqual({});
    expect(a!.session_id).toBe(b!.session_id);
    await tick();
    expect(posts).toHaveLength(1);
  });

  // Failed batch, records made during its request, what is queued afterwards.
  const requeue: [string, Reply, number, number, number][] = [
    ["150 back behind 50 (200 in all)", 500, 150, 50, 200],
    ["150 dropped behind 60 (210)", 500, 150, 60, 60],
    ["250 dropped whole", "network", 250, 0, 0],
    ["a 204 counts as success", 204, 10, 5, 5],
  ];
  it.each(requeue)("%s", async (_name, reply, batch, during, left) => {
    record(batch);
    replies = [reply];
    duringRequest = () => {
      duringRequest = null;
      record(during);
    };
    await tick();
    expect(queuedEvents()).toHaveLength(left);
    if (left === 200) expect(queuedEvents()[199]!.properties).toEqual({ i: 149 });
  });

  it("records nothing until the author opts in, and drops the queue when they opt out", async () => {
    resetEventsForTests();
    record(3);
    await tick();
    expect([queuedEvents().length, posts.length]).toEqual([0, 0]);
    setUsageEventsEnabled(true);
    record(2);
    setUsageEventsEnabled(false);
    expect(queuedEvents()).toEqual([]);
    await vi.advanceTimersByTimeAsync(MAX_RETRY_PAUSE_MS);
    expect(posts).toEqual([]);
  });

  it("tries a failing service again after pauses that double up to the cap", async () => {
    replies = Array(40).fill("network");
    const times: number[] = [];
    const start = Date.now();
    vi.stubGlobal("fetch", async () => {
      times.push(Date.now() - start);
      record(1);
      throw new Error("connection refused");
    });
    record(1);
    await vi.advanceTimersByTimeAsync(6 * 60 * 60_000);
    const pauses = times.map((t, i) => t - (times[i - 1] ?? 0));
    expect(pauses.slice(0, 5)).toEqual([1, 2, 4, 8, 16].map((n) => n * UPLOAD_INTERVAL_MS));
    expect(Math.max(...pauses)).toBe(MAX_RETRY_PAUSE_MS);
    // Six hours hold well under 40 attempts, not the 2,160 of a fixed 10 s.
    expect(times.length).toBeLessThan(20);
    expect(retryPause(0)).toBe(UPLOAD_INTERVAL_MS);
  });

  it("goes back to the short interval after a success", async () => {
    replies = ["network", "network", 200, 200];
    const times: number[] = [];
    const start = Date.now();
    vi.stubGlobal("fetch", async () => {
      times.push(Date.now() - start);
      const reply = replies.shift() ?? 200;
      record(1);
      if (reply === "network") throw new Error("connection refused");
      return new Response(null, { status: reply });
    });
    record(1);
    await vi.advanceTimersByTimeAsync(100_000);
    expect(times.slice(0, 4)).toEqual([10_000, 30_000, 70_000, 80_000]);
  });

  it("sends nothing when no service is configured", async () => {
    window.__PROSELANE_CONFIG__ = { serviceBaseUrl: "" };
    record(3);
    await tick();
    expect(posts).toEqual([]);
  });
});
