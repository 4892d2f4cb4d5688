// @vitest-environment node
import { type AddressInfo, createServer } from "node:net";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { type FakeService, startFakeService } from "../../../tests/fakes/makerService.mjs";
import { getAuthToken, setAuthToken } from "../services/api/apiClient";
import { registerFlush } from "./unsavedWork";
import { type FakeHostkit, installFakeHostkit } from "../test/fakeHostkit";

// The session store against the fake service, with the credential store faked in memory.
let fake: FakeService;
let host: FakeHostkit;
const secrets = new Map<string, string>();
let authStore: typeof import("./authStore");

// The project store, as far as sign-out uses it.
const project = { handle: null as string | null, save: async () => {} };
vi.mock("./persistenceStore", () => ({
  usePersistenceStore: { getState: () => ({ projectHandle: project.handle, saveProject: () => project.save() }) },
}));

beforeAll(async () => {
  fake = await startFakeService();
  const page = globalThis as unknown as { window: unknown; __PROSELANE_CONFIG__: unknown };
  page.window = globalThis;
  page.__PROSELANE_CONFIG__ = { serviceBaseUrl: fake.url };
  host = installFakeHostkit();
  host
    .respond("plugin:credentials|get", (a) => secrets.get(String(a.account)) ?? null)
    .respond("plugin:credentials|set", (a) => void secrets.set(String(a.account), String(a.secret)))
    .respond("plugin:credentials|delete", (a) => secrets.delete(String(a.account)));
  authStore = await import("./authStore");
});
afterAll(() => fake.close());

beforeEach(() => {
  fake.requests.length = 0;
  fake.auth.requireToken = false;
  secrets.clear();
  setAuthToken(null);
  authStore.useAuthStore.setState({ user: null, accessToken: null, refreshToken: null, isAuthenticated: false, error: null });
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

const store = () => authStore.useAuthStore.getState();
const stored = () => JSON.parse(secrets.get("auth") ?? "null");

describe("login", () => {
  it.each([
    ["a message that says not confirmed", { error: { code: "x", message: "Email NOT CONFIRMED", retryable: false } },
      "Please verify your email before signing in. Check your inbox for your 6-digit verification code."],
    ["a plain text error", { error: "Bad password" }, "Bad password"],
    ["no error body", undefined, "Login failed. Please check your credentials."],
  ])("refused with %s shows the right message", async (_name, json, message) => {
    fake.route("POST", "/api/v1/auth/login", json ? { status: 400, json } : { status: 400, body: "" });
    expect(await store().login("a@b.c", "secret")).toBe(false);
    expect(store().error).toBe(message);
    expect(store().isLoading).toBe(false);
  });

  it("signs in, hands the token to the client and keeps the session only in the credential store", async () => {
    fake.route("POST", "/api/v1/auth/login", { json: { user_id: "u1", access_token: "A", refresh_token: "R" } });
    expect(await store().login("a@b.c", "secret")).toBe(true);
    expect(store().user).toEqual({ id: "u1", email: "a@b.c" });
    expect(getAuthToken()).toBe("A");
    expect(stored()).toEqual({ user: { id: "u1", email: "a@b.c" }, accessToken: "A", refreshToken: "R" });
  });

  it("code requests answer true whatever the service says", async () => {
    fake.route("POST", "/api/v1/auth/send-reset-otp", { status: 404, json: {} });
    expect(await store().resendSignupOtp("a@b.c")).toBe(true);
    expect(await store().sendResetOtp("a@b.c")).toBe(true);
  });
});

describe("start-up restore", () => {
  const keep = (session: object) => secrets.set("auth", JSON.stringify(session));

  it("with no refresh token signs nobody in and sends nothing", async () => {
    keep({ user: { id: "u1", email: "e" }, accessToken: "A", refreshToken: null });
    await store().initialize();
    expect(store().isAuthenticated).toBe(false);
    expect(store().isInitializing).toBe(false);
    expect(fake.requests).toHaveLength(0);
  });

  it("with an expired access token refreshes once, repeats, and keeps the stored user with the new tokens", async () => {
    fake.signIn("stale", "refresh-0");
    fake.expireAccess();
    fake.route("GET", "/api/v1/account", { json: { user_id: "u1", email: "e" } });
    keep({ user: { id: "u1", email: "stored@e" }, accessToken: "stale", refreshToken: "refresh-0" });
    await store().initialize();
    expect(fake.requestsTo("/api/v1/auth/refresh")).toHaveLength(1);
    expect(store()).toMatchObject({ isAuthenticated: true, user: { id: "u1", email: "stored@e" }, accessToken: "access-1", refreshToken: "refresh-1" });
    expect(stored().refreshToken).toBe("refresh-1");
  });

  it("where the refresh is refused signs out once and removes the record", async () => {
    fake.signIn("stale", "other");
    fake.expireAccess();
    keep({ user: { id: "u1", email: "e" }, accessToken: "stale", refreshToken: "refresh-0" });
    // The refused refresh starts the sign-out without waiting for it: wait for its end here,
    // or its last step would run in the next test.
    const logout = store().logout;
    let signingOut: Promise<void> | undefined;
    authStore.useAuthStore.setState({ logout: () => (signingOut = logout()) });
    try {
      await store().initialize();
      await vi.waitFor(() => expect(signingOut).toBeDefined());
      await signingOut;
    } finally {
      authStore.useAuthStore.setState({ logout });
    }
    expect(fake.requestsTo("/api/v1/auth/logout")).toHaveLength(1);
    expect(store().isAuthenticated).toBe(false);
    expect(store().isInitializing).toBe(false);
    expect(secrets.has("auth")).toBe(false);
    expect(getAuthToken()).toBeNull();
  });

  it("while the service is unreachable keeps the stored user and deletes nothing", async () => {
    // A port held by a listener that drops every connection: no other server can take it
    // meanwhile, and every request fails as a network error.
    const gone = createServer((socket) => socket.destroy());
    await new Promise<void>((resolve) => gone.listen(0, "127.0.0.1", resolve));
    const url = `http://127.0.0.1:${(gone.address() as AddressInfo).port}`;
    (globalThis as unknown as { __PROSELANE_CONFIG__: { serviceBaseUrl: string } }).__PROSELANE_CONFIG__.serviceBaseUrl = url;
    try {
      keep({ user: { id: "u1", email: "e" }, accessToken: "A", refreshToken: "R" });
      await store().initialize();
      expect(store().isAuthenticated).toBe(true);
      expect(store().user).toEqual({ id: "u1", email: "e" });
      expect(secrets.has("auth")).toBe(true);
    } finally {
      (globalThis as unknown as { __PROSELANE_CONFIG__: { serviceBaseUrl: string } }).__PROSELANE_CONFIG__.serviceBaseUrl = fake.url;
      await new Promise((resolve) => gone.close(resolve));
    }
  });
});

describe("sign-out and social sign-in", () => {
  it("saves an open project before the sign-out request goes out", async () => {
    const order: string[] = [];
    fake.route("POST", "/api/v1/auth/logout", () => {
      order.push("logout request");
      return { json: {} };
    });
    project.handle = "/tmp/p";
    project.save = async () => {
      order.push("save");
    };
    // The editor still holds typing: it goes into the stores before the save.
    const unregister = registerFlush(() => void order.push("flush"));
    try {
      await store().logout();
    } finally {
      project.handle = null;
      unregister();
    }
    expect(order).toEqual(["flush", "save", "logout request"]);
  });

  it("a callback link while no social sign-in is pending is ignored; during one it signs in", async () => {
    fake.route("GET", "/api/v1/account", { json: { user_id: "u9", email: "s@e" } });
    authStore.handleDeepLink("proselane://auth/callback?access_token=A&refresh_token=R");
    await new Promise((r) => setTimeout(r, 20));
    expect(store().isAuthenticated).toBe(false);
    expect(fake.requestsTo("/api/v1/account")).toHaveLength(0);

    authStore.useAuthStore.setState({ pendingSocialSignIn: true, pendingSignInNonce: "n1" });
    authStore.handleDeepLink("proselane://auth/callback?access_token=A&refresh_token=R&nonce=n1");
    await vi.waitFor(() => expect(store().isAuthenticated).toBe(true));
    expect(store().user).toEqual({ id: "u9", email: "s@e" });
  });

  it("getOAuthUrl without a nonce has the provider and the scheme only", () => {
    const url = new URL(store().getOAuthUrl("apple"));
    expect(url.pathname).toBe("/auth/prepare");
    expect([...url.searchParams.keys()]).toEqual(["provider", "scheme"]);
    expect(url.searchParams.get("provider")).toBe("apple");
  });
});
