import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type FakeHostkit, installFakeHostkit, uninstallFakeHostkit } from "../test/fakeHostkit";
import { handleDeepLink, initDeepLinkHandler, useAuthStore } from "./authStore";

const flush = () => new Promise((r) => setTimeout(r, 0));
let host: FakeHostkit;

beforeEach(() => {
  host = installFakeHostkit();
  useAuthStore.setState({ isAuthenticated: false, pendingSignInNonce: null });
});
afterEach(() => uninstallFakeHostkit());

describe("deep links", () => {
  it("listens once, and a sign-in callback nobody started signs nobody in", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await initDeepLinkHandler();
    await initDeepLinkHandler();
    expect(host.listenerCount("deep-link://new-url")).toBe(1);
    const callback = vi.spyOn(useAuthStore.getState(), "handleOAuthCallback");
    host.emit("deep-link://new-url", ["proselane://auth/callback?access_token=a&refresh_token=b"]);
    await flush();
    expect(callback).not.toHaveBeenCalled();
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    expect(warn).toHaveBeenCalledWith(expect.stringContaining("no sign-in was started by this program"));
    expect(host.calls.some((c) => c.name === "plugin:window|set_focus")).toBe(false);
  });

  const dropped: [string, string][] = [
    ["a callback without a refresh token", "proselane://auth/callback?access_token=a"],
    ["another host", "proselane://open/callback?access_token=a&refresh_token=b"],
    ["text that is no URL", "not a url"],
  ];
  it.each(dropped)("drops %s", async (_name, url) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(console, "debug").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    const callback = vi.spyOn(useAuthStore.getState(), "handleOAuthCallback");
    handleDeepLink(url);
    await flush();
    expect(callback).not.toHaveBeenCalled();
  });

  it("a callback with another program's state is refused even while a sign-in is pending", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    useAuthStore.setState({ pendingSignInNonce: "mine" });
    expect(await useAuthStore.getState().handleOAuthCallback("a", "b", "theirs")).toBe(false);
    expect(useAuthStore.getState().pendingSignInNonce).toBe("mine");
  });
});
