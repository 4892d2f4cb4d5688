import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { App } from "./App";
import { MENU_EVENT } from "./platform";
import { installFakeHostkit, uninstallFakeHostkit } from "./test/fakeHostkit";

afterEach(() => {
  cleanup();
  uninstallFakeHostkit();
});

describe("App", () => {
  it("says the bridge is absent outside the shell", () => {
    render(<App />);
    expect(screen.getByRole("heading", { name: "Proselane" })).toBeTruthy();
    expect(document.getElementById("bridge-status")?.textContent).toBe("bridge: absent");
  });

  it("says the bridge is ready inside the shell and shows menu clicks and deep links", async () => {
    const host = installFakeHostkit();
    render(<App />);
    expect(document.getElementById("bridge-status")?.textContent).toBe("bridge: ready");

    act(() => {
      window.dispatchEvent(new CustomEvent(MENU_EVENT, { detail: "help_about" }));
    });
    expect(document.getElementById("last-menu")?.textContent).toBe("help_about");

    await act(async () => {});
    expect(host.listenerCount("deep-link://new-url")).toBe(1);
    act(() => {
      window.__hostkit_emit!("deep-link://new-url", ["proselane://auth/callback?a=1", "proselane://second"]);
    });
    expect(document.getElementById("last-deep-link")?.textContent).toBe("proselane://second");
  });

  it("stops listening when unmounted", async () => {
    const host = installFakeHostkit();
    const { unmount } = render(<App />);
    await act(async () => {});
    unmount();
    await act(async () => {});
    expect(host.listenerCount("deep-link://new-url")).toBe(0);
  });
});
