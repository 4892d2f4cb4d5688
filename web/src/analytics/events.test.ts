import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { INGEST_PATH, queuedEvents, resetEventsForTests, trackEvent } from "./events";

type Reply = number | "network";
let replies: Reply[] = [];
let posts: { url: string; body: { events: { event_name: string; session_id: string; properties: object }[] }; headers: Record<string, string> }[] = [];
let duringRequest: (() => void) | null = null;

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  resetEventsForTests();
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

  it("sends nothing when no service is configured", async () => {
    window.__PROSELANE_CONFIG__ = { serviceBaseUrl: "" };
    record(3);
    await tick();
    expect(posts).toEqual([]);
  });
});
