// @vitest-environment node
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { type FakeService, startFakeService } from "../../../../tests/fakes/makerService.mjs";
import {
  DEFAULT_HEADERS_TIMEOUT_MS,
  apiRequest,
  apiStreamingRequest,
  apiUploadBinary,
  registerSessionHooks,
  setAuthToken,
} from "./apiClient";

let fake: FakeService;

// A session as the account store keeps it: the client's refresh goes to the fake's rotating tokens.
const session = { refreshToken: null as string | null, logouts: 0 };
async function refresh(): Promise<boolean> {
  if (!session.refreshToken) return false;
  const result = await apiRequest<{ access_token: string; refresh_token: string }>("/api/v1/auth/refresh", {
    method: "POST",
    body: { refresh_token: session.refreshToken },
  });
  if (!result.ok) {
    session.refreshToken = null;
    session.logouts += 1;
    setAuthToken(null);
    return false;
  }
  session.refreshToken = result.refresh_token;
  setAuthToken(result.access_token);
  return true;
}

beforeAll(async () => {
  fake = await startFakeService();
  (globalThis as { window?: unknown }).window = { __PROSELANE_CONFIG__: { serviceBaseUrl: fake.url } };
  registerSessionHooks(async () => ({
    refresh,
    hasRefreshToken: () => session.refreshToken !== null,
    logout: async () => {
      session.logouts += 1;
      setAuthToken(null);
    },
  }));
});
afterAll(async () => {
  await fake.close();
  delete (globalThis as { window?: unknown }).window;
});
beforeEach(() => {
  fake.requests.length = 0;
  session.logouts = 0;
});
afterEach(() => {
  vi.useRealTimers();
  setAuthToken(null);
});

const signIn = () => {
  fake.signIn("access-0", "refresh-0");
  setAuthToken("access-0");
  session.refreshToken = "refresh-0";
};

describe("apiRequest", () => {
  it("five requests meeting 401 together share one refresh and each repeats once with the new token", async () => {
    signIn();
    fake.route("GET", "/api/v1/sync/projects", { json: { projects: [] } });
    fake.expireAccess();
    const results = await Promise.all(Array.from({ length: 5 }, () => apiRequest("/api/v1/sync/projects")));
    expect(results.every((r) => r.ok)).toBe(true);
    expect(fake.requestsTo("/api/v1/auth/refresh")).toHaveLength(1);
    const calls = fake.requestsTo("/api/v1/sync/projects");
    expect(calls).toHaveLength(10);
    expect(calls.slice(5).every((r) => r.headers.authorization === "Bearer access-1")).toBe(true);
    expect(session.logouts).toBe(0);
  });

  it("does not refresh a 401 from an auth path, nor a repeated request's second 401", async () => {
    signIn();
    fake.route("POST", "/api/v1/auth/login", { status: 401, json: { error: { code: "invalid", message: "Wrong password", retryable: false } } });
    const login = await apiRequest("/api/v1/auth/login", { method: "POST", body: { email: "a@b.c", password: "x" } });
    expect(login).toEqual({ ok: false, error: { code: "invalid", message: "Wrong password", retryable: false } });
    expect(fake.requestsTo("/api/v1/auth/refresh")).toHaveLength(0);

    fake.auth.requireToken = false;
    fake.route("GET", "/api/v1/account", { status: 401, json: { error: "still refused" } });
    const account = await apiRequest("/api/v1/account");
    expect(account).toEqual({ ok: false, error: "still refused" });
    expect(fake.requestsTo("/api/v1/auth/refresh")).toHaveLength(1);
    expect(fake.requestsTo("/api/v1/account")).toHaveLength(2);
  });

  it("signs out once when nobody is signed in and a request meets 401", async () => {
    session.refreshToken = null;
    fake.auth.requireToken = false;
    fake.route("GET", "/api/v1/account", { status: 401, json: {} });
    const result = await apiRequest("/api/v1/account");
    expect(result).toEqual({ ok: false, error: { code: "server_error", message: "Request failed with status 401", retryable: false } });
    expect(session.logouts).toBe(1);
    expect(fake.requestsTo("/api/v1/account")[0]!.headers.authorization).toBeUndefined();
  });

  it.each([
    [503, "Service Unavailable", { ok: false, error: { code: "server_error", message: "Request failed with status 503", retryable: true } }],
    [404, "nope", { ok: false, error: { code: "server_error", message: "Request failed with status 404", retryable: false } }],
  ])("a %i answer without JSON gives a server error", async (status, body, expected) => {
    fake.auth.requireToken = false;
    fake.route("GET", "/api/v1/x", { status, body });
    expect(await apiRequest("/api/v1/x")).toEqual(expected);
  });

  it("puts ok first so that an answer's own ok wins, and sends no body with GET", async () => {
    fake.auth.requireToken = false;
    fake.route("POST", "/api/v1/y", { json: { ok: false, data: 1 } });
    fake.route("GET", "/api/v1/z", { body: "not json" });
    expect(await apiRequest("/api/v1/y", { method: "POST", body: { a: 1 } })).toEqual({ ok: false, data: 1 });
    expect(await apiRequest("/api/v1/z", { body: { ignored: true } })).toEqual({ ok: true });
    expect(fake.requestsTo("/api/v1/y")[0]!.json).toEqual({ a: 1 });
    expect(fake.requestsTo("/api/v1/z")[0]!.body.length).toBe(0);
  });

  it("ends with timeout when the headers take too long or the caller cancels", async () => {
    fake.auth.requireToken = false;
    fake.route("GET", "/api/v1/slow", { stall: true });
    const controller = new AbortController();
    void fake.nextRequest("/api/v1/slow").then(() => controller.abort());
    const cancelled = apiRequest("/api/v1/slow", { signal: controller.signal });
    expect(await cancelled).toMatchObject({ ok: false, error: { code: "timeout", retryable: true } });

    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const timed = apiRequest("/api/v1/slow");
    await vi.advanceTimersByTimeAsync(DEFAULT_HEADERS_TIMEOUT_MS + 1);
    expect(await timed).toMatchObject({
      ok: false,
      error: { code: "timeout", message: "The request took too long and was cancelled. Please try again." },
    });
  });

  it("reports an unreachable service as a network error", async () => {
    const gone = await startFakeService();
    const url = gone.url;
    await gone.close();
    (globalThis as { window?: { __PROSELANE_CONFIG__: { serviceBaseUrl: string } } }).window!.__PROSELANE_CONFIG__.serviceBaseUrl = url;
    try {
      const result = await apiRequest("/api/v1/x");
      expect(result).toMatchObject({ ok: false, error: { code: "network_error", retryable: true } });
    } finally {
      (globalThis as { window?: { __PROSELANE_CONFIG__: { serviceBaseUrl: string } } }).window!.__PROSELANE_CONFIG__.serviceBaseUrl = fake.url;
    }
  });
});

describe("apiUploadBinary", () => {
  it("sends the bytes with X- metadata headers and its own failure wording", async () => {
    fake.auth.requireToken = false;
    fake.route("POST", "/api/v1/sync/upload", [{ json: { version: 3 } }, { status: 500, body: "" }]);
    const bytes = new Uint8Array([1, 2, 3]);
    expect(await apiUploadBinary("/api/v1/sync/upload", bytes, { "Content-Hash": "abc", "Project-Id": "p1" })).toEqual({ ok: true, version: 3 });
    const sent = fake.requestsTo("/api/v1/sync/upload")[0]!;
    expect(sent.headers["x-content-hash"]).toBe("abc");
    expect(sent.headers["content-type"]).toBe("application/octet-stream");
    expect([...sent.body]).toEqual([1, 2, 3]);
    expect(await apiUploadBinary("/api/v1/sync/upload", bytes)).toEqual({
      ok: false,
      error: { code: "server_error", message: "Upload failed with status 500", retryable: true },
    });
  });
});

describe("apiStreamingRequest", () => {
  const collect = async (stream: AsyncGenerator<unknown>) => {
    const events: unknown[] = [];
    for await (const event of stream) events.push(event);
    return events;
  };

  it("keeps a line split across pieces, with a multi-byte character split between them, whole", async () => {
    fake.auth.requireToken = false;
    const bytes = Buffer.from('{"text":"café"}\n{"done":true}', "utf8");
    const cut = bytes.indexOf(0xc3) + 1; // inside the two bytes of "é"
    fake.route("POST", "/api/v1/ai/stream", { chunks: [bytes.subarray(0, cut), bytes.subarray(cut)], chunkDelayMs: 10 });
    expect(await collect(apiStreamingRequest("/api/v1/ai/stream", { body: { type: "t" } }))).toEqual([{ text: "café" }, { done: true }]);
    expect(fake.requestsTo("/api/v1/ai/stream")[0]!.headers.accept).toBe("application/x-ndjson");
  });

  it("drops trailing text that is not JSON and raises a malformed line in the middle", async () => {
    fake.auth.requireToken = false;
    fake.route("POST", "/api/v1/ai/stream", [{ chunks: ['{"a":1}\n', "trailing"] }, { chunks: ['{"a":1}\n', "oops\n", '{"b":2}\n'] }]);
    expect(await collect(apiStreamingRequest("/api/v1/ai/stream"))).toEqual([{ a: 1 }]);
    await expect(collect(apiStreamingRequest("/api/v1/ai/stream"))).rejects.toMatchObject({ code: "stream_parse_error", raw: "oops", retryable: false });
  });

  it("closes the connection when the consumer stops, and raises timeout when the caller cancels mid-stream", async () => {
    fake.auth.requireToken = false;
    fake.route("POST", "/api/v1/ai/stream", { chunks: ['{"first":1}\n'], hold: true });
    for await (const event of apiStreamingRequest("/api/v1/ai/stream")) {
      expect(event).toEqual({ first: 1 });
      break;
    }
    const controller = new AbortController();
    const stream = apiStreamingRequest("/api/v1/ai/stream", { signal: controller.signal });
    const first = await stream.next();
    expect(first.value).toEqual({ first: 1 });
    controller.abort();
    await expect(stream.next()).rejects.toMatchObject({ code: "timeout" });
  });

  it("refreshes on 401 and delivers the repeated stream; a failure status raises its error", async () => {
    signIn();
    fake.route("POST", "/api/v1/ai/stream", { chunks: ['{"ok":1}\n'] });
    fake.expireAccess();
    expect(await collect(apiStreamingRequest("/api/v1/ai/stream"))).toEqual([{ ok: 1 }]);
    expect(fake.requestsTo("/api/v1/auth/refresh")).toHaveLength(1);

    fake.auth.requireToken = false;
    fake.route("POST", "/api/v1/ai/stream", { status: 429, json: { error: { code: "rate_limit", message: "Slow down", retryable: true } } });
    await expect(collect(apiStreamingRequest("/api/v1/ai/stream"))).rejects.toEqual({ code: "rate_limit", message: "Slow down", retryable: true });
  });
});
