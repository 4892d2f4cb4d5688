import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetTelemetryForTests, initTelemetry } from "../../services/telemetry";
import { isUsageEventsEnabled, resetEventsForTests } from "../../analytics/events";
import { useEditorStore } from "../../stores/editorStore";
import { installFakeHostkit, uninstallFakeHostkit } from "../../test/fakeHostkit";
import { fakeStores } from "../../test/fakeStore";
import { fetchPreview, parseTopP } from "./AppSettingsPanel";
import { labelsFromFields } from "../../services/import/labels/structuralLabels";
import { moveItem, parseMaxBackups } from "./ProjectSettingsPanel";
import { SettingsModal } from "./SettingsModal";
import { useAuthStore } from "../../stores/authStore";

const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));
let files: Record<string, Record<string, unknown>>;

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  resetTelemetryForTests();
  resetEventsForTests();
  files = fakeStores(installFakeHostkit()).files;
  useEditorStore.setState({ projectId: null, globalLabels: null, hiddenToolbarButtons: [], theme: "dark" });
});
afterEach(() => {
  cleanup();
  uninstallFakeHostkit();
});

const open = (props: Partial<Parameters<typeof SettingsModal>[0]> = {}) =>
  render(<SettingsModal isOpen onClose={() => {}} initialTab="app" {...props} />);
const category = (label: string) => fireEvent.click(screen.getByRole("button", { name: label }));

describe("settings dialog", () => {
  it("opens the App tab on Account; the Project tab without a project falls back to App", () => {
    open({ initialTab: "project" });
    expect(screen.getByRole("tab", { name: "App" }).getAttribute("aria-selected")).toBe("true");
    expect(screen.getByRole("tab", { name: "Project" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("button", { name: "Account" }).getAttribute("data-active")).toBe("true");
  });

  it("opens the Project tab on General with a project", () => {
    useEditorStore.setState({ projectId: "p", projectTitle: "Book" });
    open({ initialTab: "project" });
    expect(screen.getByRole("tab", { name: "Project" }).getAttribute("aria-selected")).toBe("true");
    expect((screen.getByLabelText("Book Title") as HTMLInputElement).value).toBe("Book");
  });

  it("the theme choice applies at once and lands in the store file", async () => {
    open();
    category("Appearance");
    fireEvent.click(screen.getByRole("button", { name: "Theme" }));
    fireEvent.click(screen.getByRole("option", { name: /Light/ }));
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    await flush();
    expect(files["proselane-settings.json"]?.theme).toBe("light");
  });

  it("unticking a toolbar button hides it and stores the list", async () => {
    open();
    category("Toolbar");
    fireEvent.click(screen.getByRole("checkbox", { name: /Split/ }));
    expect(useEditorStore.getState().hiddenToolbarButtons).toEqual(["split"]);
    await flush();
    expect(files["proselane-settings.json"]?.hiddenToolbarButtons).toEqual(["split"]);
  });

  it("labels keep inner blanks and all-blank returns to the built-in words", () => {
    open();
    category("Labels");
    const part = screen.getByLabelText("Part label");
    fireEvent.change(part, { target: { value: "  Big Act " } });
    expect((part as HTMLInputElement).value).toBe("Big Act ");
    expect(useEditorStore.getState().globalLabels).toEqual({ part: "Big Act", chapter: "", scene: "" });
    fireEvent.change(part, { target: { value: "   " } });
    expect(useEditorStore.getState().globalLabels).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Screenplay" }));
    expect(useEditorStore.getState().globalLabels).toEqual({ part: "Act", chapter: "Sequence", scene: "Beat" });
    expect(screen.getByRole("button", { name: "Screenplay" }).getAttribute("data-active")).toBe("true");
  });

  it("without a reporting endpoint the crash-report box stays disabled, whatever is stored", async () => {
    files = fakeStores(installFakeHostkit(), { "proselane-settings.json": { telemetryEnabled: true } }).files;
    open();
    category("Privacy");
    await flush();
    const box = screen.getByRole("checkbox", { name: /Send crash and error reports/ }) as HTMLInputElement;
    expect(box.disabled).toBe(true);
    expect(screen.getByText(/Crash reporting is not configured in this build/)).toBeTruthy();
  });

  const stored: [string, unknown, boolean][] = [
    ["true", true, true],
    ["the text 'true'", "true", false],
    ["absent", undefined, false],
  ];
  it.each(stored)("with an endpoint the box shows %s as %s and a change is saved", async (_name, value, ticked) => {
    files = fakeStores(installFakeHostkit(), { "proselane-settings.json": value === undefined ? {} : { telemetryEnabled: value } }).files;
    initTelemetry({ dsn: "https://0123456789abcdef0123456789abcdef@crash.example/42", release: "0.3.15", environment: "" });
    open();
    category("Privacy");
    await flush();
    const box = screen.getByRole("checkbox", { name: /Send crash and error reports/ }) as HTMLInputElement;
    expect([box.disabled, box.checked]).toEqual([false, ticked]);
    fireEvent.click(box);
    await flush();
    expect(files["proselane-settings.json"]?.telemetryEnabled).toBe(!ticked);
  });
});

describe("auto-backup", () => {
  it("shows the chosen folder, or No directory selected while none is chosen", async () => {
    useEditorStore.setState({ projectId: "p", projectTitle: "Book", autoBackup: { enabled: true, directory: "", intervalMinutes: 30, maxBackups: 10 } });
    open({ initialTab: "project" });
    category("Auto-Backup");
    await flush();
    expect(screen.getByText("No directory selected")).toBeTruthy();
    act(() => useEditorStore.setState({ autoBackup: { enabled: true, directory: "/mnt/safe", intervalMinutes: 30, maxBackups: 10 } }));
    expect(screen.getByText("/mnt/safe")).toBeTruthy();
    expect(screen.queryByText("No directory selected")).toBeNull();
  });
});

describe("usage statistics", () => {
  it("are off on a first start and follow the switch, which is saved", async () => {
    open();
    category("Privacy");
    await flush();
    const box = screen.getByRole("checkbox", { name: /Send anonymous usage statistics/ }) as HTMLInputElement;
    expect([box.disabled, box.checked, isUsageEventsEnabled()]).toEqual([false, false, false]);
    fireEvent.click(box);
    await flush();
    expect([box.checked, isUsageEventsEnabled(), files["proselane-settings.json"]?.usageEventsEnabled]).toEqual([true, true, true]);
    fireEvent.click(box);
    await flush();
    expect([isUsageEventsEnabled(), files["proselane-settings.json"]?.usageEventsEnabled]).toEqual([false, false]);
  });
});

describe("values the panels parse", () => {
  const topP: [string, ReturnType<typeof parseTopP>][] = [
    ["0", { kind: "ignore" }],
    ["1.5", { kind: "ignore" }],
    ["abc", { kind: "ignore" }],
    ["1", { kind: "save", value: 1 }],
    ["0.95", { kind: "save", value: 0.95 }],
    ["  ", { kind: "clear" }],
  ];
  it.each(topP)("top_p %j", (text, expected) => expect(parseTopP(text)).toEqual(expected));

  const maxBackups: [string, number][] = [["0", 10], ["", 10], ["250", 100], ["-3", 1], ["7", 7]];
  it.each(maxBackups)("Maximum Backups %j gives %d", (text, value) => expect(parseMaxBackups(text)).toBe(value));

  it("dragging date onto title gives date, title, location, timeline", () => {
    expect(moveItem(["title", "location", "date", "timeline"], 2, 0)).toEqual(["date", "title", "location", "timeline"]);
  });

  it("labels are trimmed only at their ends", () => {
    expect(labelsFromFields({ part: " Big Act ", chapter: "", scene: "" })).toEqual({ part: "Big Act", chapter: "", scene: "" });
  });
});

describe("voice previews through the hosted service", () => {
  it("go signed with the account's token, and a refused answer plays nothing", async () => {
    window.__PROSELANE_CONFIG__ = { serviceBaseUrl: "https://service.test" };
    const { setAuthToken } = await import("../../services/api/apiClient");
    setAuthToken("access-7");
    const fetch = vi.fn(async () => new Response(new Uint8Array([1, 2, 3])));
    vi.stubGlobal("fetch", fetch);
    vi.spyOn(URL, "createObjectURL").mockReturnValue("blob:hosted");
    try {
      expect(await fetchPreview(true, "elevenlabs", "alloy", new Map())).toBe("blob:hosted");
      const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
      expect([url, init.method, JSON.parse(String(init.body))]).toEqual(["https://service.test/api/v1/ai/narrate/preview", "POST", { voice: "alloy" }]);
      expect((init.headers as Record<string, string>).Authorization).toBe("Bearer access-7");
      fetch.mockImplementation(async () => new Response("{}", { status: 403 }));
      expect(await fetchPreview(true, "elevenlabs", "alloy", new Map())).toBeNull();
    } finally {
      setAuthToken(null);
      delete window.__PROSELANE_CONFIG__;
    }
  });
});

describe("voice previews with the author's key", () => {
  it.each([
    ["elevenlabs", "https://speech.test/v1/voices/rachel", "GET"],
    ["openai", "https://openai.test/v1/audio/speech", "POST"],
  ] as const)("%s goes to the configured host", async (provider, url, method) => {
    window.__PROSELANE_CONFIG__ = { aiProviderHosts: { elevenlabs: "https://speech.test/", openai: "https://openai.test" } };
    const fetch = vi.fn(async () => new Response(JSON.stringify({ preview_url: "https://speech.test/sample.mp3" })));
    vi.stubGlobal("fetch", fetch);
    vi.spyOn(URL, "createObjectURL").mockReturnValue("blob:sample");
    try {
      expect(await fetchPreview(false, provider, "rachel", new Map())).toBe(provider === "elevenlabs" ? "https://speech.test/sample.mp3" : "blob:sample");
      expect(fetch).toHaveBeenCalledWith(url, expect.objectContaining(method === "POST" ? { method } : {}));
    } finally {
      delete window.__PROSELANE_CONFIG__;
    }
  });
});

describe("account", () => {
  it("is empty while signed out; the AI section's hosted mode says no key is needed and offers no sign-in", () => {
    useAuthStore.setState({ isAuthenticated: false });
    open({ initialTab: "app" });
    const section = screen.getByRole("region", { name: "Account" });
    expect(section.innerHTML).toBe("");
    category("AI Writing");
    expect(screen.getByText("No API key needed: requests go through your Proselane account.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Sign in" })).toBeNull();
    expect(screen.queryByText(/sign in/i)).toBeNull();
  });
});
