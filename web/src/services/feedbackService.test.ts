// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { type FakeService, startFakeService } from "../../../tests/fakes/makerService.mjs";
import { setAuthToken } from "./api/apiClient";

const session = { isAuthenticated: false, refreshes: 0 };
const signedIn = {
  get isAuthenticated() {
    return session.isAuthenticated;
  },
  refresh: async () => {
    session.refreshes += 1;
    setAuthToken("fresh");
    return true;
  },
};
vi.mock("./appVersion", () => ({ APP_VERSION: "9.9.9" }));

let fake: FakeService;
let feedback: typeof import("./feedbackService");
const page = globalThis as unknown as { window: unknown; __PROSELANE_CONFIG__: unknown; __HOSTKIT_OS__?: unknown };

beforeAll(async () => {
  fake = await startFakeService();
  page.window = globalThis;
  page.__PROSELANE_CONFIG__ = { serviceBaseUrl: fake.url };
  feedback = await import("./feedbackService");
});
afterAll(() => fake.close());
beforeEach(() => {
  fake.requests.length = 0;
  session.isAuthenticated = false;
  session.refreshes = 0;
  setAuthToken(null);
  page.__HOSTKIT_OS__ = { platform: "linux", version: "6.1", arch: "x86_64" };
  fake.route("POST", "/api/v1/stabilization/feedback", { json: { id: "f1" } });
});

const submit = (input: Parameters<typeof feedback.submitFeedback>[0]) => feedback.submitFeedback(input, signedIn);
const sent = () => fake.requestsTo("/api/v1/stabilization/feedback").at(-1)!.json as Record<string, unknown>;

describe("submitFeedback", () => {
  it("sends the report with defaults and no attachment fields", async () => {
    expect(await submit({ type: "bug_report", subject: "Crash" })).toMatchObject({ ok: true });
    expect(sent()).toEqual({ type: "bug_report", subject: "Crash", body: "", page: null, app_version: "9.9.9", platform: "linux 6.1 (x86_64)" });
  });

  it("names a screenshot without a file name screenshot.png", async () => {
    await submit({ type: "content", subject: "s", attachment: "data:image/png;base64,AA==", attachment_filename: null });
    expect(sent()).toMatchObject({ attachment: "data:image/png;base64,AA==", attachment_filename: "screenshot.png" });
  });

  it("refreshes once when signed in without a client token, so the report carries the bearer", async () => {
    session.isAuthenticated = true;
    await submit({ type: "positive", subject: "Thanks" });
    expect(session.refreshes).toBe(1);
    expect(fake.requestsTo("/api/v1/stabilization/feedback")[0]!.headers.authorization).toBe("Bearer fresh");
  });

  it("falls back to the user-agent text when the plug-in knows nothing", async () => {
    page.__HOSTKIT_OS__ = { platform: "unknown", osType: "unknown", version: "", arch: "unknown" };
    Object.defineProperty(globalThis, "navigator", { value: { userAgent: "TestAgent/1.0" }, configurable: true });
    await submit({ type: "usability", subject: "s" });
    expect(sent().platform).toBe("TestAgent/1.0");
  });

  it("returns the service's message, or the fallback", async () => {
    fake.route("POST", "/api/v1/stabilization/feedback", [{ status: 400, json: { error: { code: "bad", message: "Subject too long", retryable: false } } }, { status: 400, json: { error: {} } }]);
    expect(await submit({ type: "bug_report", subject: "s" })).toEqual({ ok: false, error: "Subject too long" });
    expect(await submit({ type: "bug_report", subject: "s" })).toEqual({ ok: false, error: "Failed to submit feedback" });
  });
});
