// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { type FakeService, startFakeService } from "../../../../tests/fakes/makerService.mjs";

// The platform as sync uses it: credentials and the "sync" store in memory.
const secrets = new Map<string, string>();
const storeValues = new Map<string, unknown>();
vi.mock("../../platform", () => ({
  getCredential: async (_s: string, account: string) => secrets.get(account) ?? null,
  setCredential: async (_s: string, account: string, secret: string) => void secrets.set(account, secret),
  deleteCredential: async (_s: string, account: string) => secrets.delete(account),
  Store: { load: async () => ({ get: async (k: string) => storeValues.get(k), set: async (k: string, v: unknown) => void storeValues.set(k, v), save: async () => {} }) },
}));
vi.mock("../settingsStore", () => ({ getStoreName: (n: string) => `proselane-${n}.json` }));
// The project folder as its archive: bytes per folder, restored into `restored`.
const folders = new Map<string, Uint8Array>();
const restored = new Map<string, Uint8Array>();
const archiveBuilt = { count: 0, gate: null as Promise<void> | null };
vi.mock("../archive/projectArchive", () => ({
  createArchiveBytes: async (path: string) => {
    archiveBuilt.count += 1;
    if (archiveBuilt.gate) await archiveBuilt.gate;
    return folders.get(path)!;
  },
  restoreArchiveBytes: async (bytes: Uint8Array, dest: string) => {
    restored.set(dest, bytes);
    return dest;
  },
}));
const auth = { user: { id: "u1", email: "e" } as { id: string; email: string } | null, isAuthenticated: true };
vi.mock("../../stores/authStore", () => ({ useAuthStore: { getState: () => auth } }));

let fake: FakeService;
let enc: typeof import("./encryption");
let service: typeof import("./syncService");
let store: typeof import("../../stores/syncStore");

beforeAll(async () => {
  fake = await startFakeService();
  const page = globalThis as unknown as { window: unknown; __PROSELANE_CONFIG__: unknown };
  page.window = globalThis;
  page.__PROSELANE_CONFIG__ = { serviceBaseUrl: fake.url };
  enc = await import("./encryption");
  service = await import("./syncService");
  store = await import("../../stores/syncStore");
});
afterAll(() => fake.close());
beforeEach(() => {
  fake.requests.length = 0;
  secrets.clear();
  storeValues.clear();
  restored.clear();
  secrets.set("sync-passphrase:u1", "correct horse");
  folders.set("/p", new TextEncoder().encode("archive of the project"));
  store.useSyncStore.getState().reset();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("encryption", () => {
  it("makes fresh containers of n + 28 bytes that decrypt to the archive; a changed byte or passphrase fails", async () => {
    const plain = folders.get("/p")!;
    const a = await enc.encrypt(plain, "u1");
    const b = await enc.encrypt(plain, "u1");
    expect(a.length).toBe(plain.length + 28);
    expect(Buffer.from(a).equals(Buffer.from(b))).toBe(false);
    expect(new TextDecoder().decode(await enc.decrypt(b, "u1"))).toBe("archive of the project");
    const tampered = a.slice();
    tampered[20] = tampered[20]! ^ 1;
    await expect(enc.decrypt(tampered, "u1")).rejects.toThrow();
    secrets.set("sync-passphrase:u1", "wrong");
    await expect(enc.decrypt(a, "u1")).rejects.toThrow();
    secrets.delete("sync-passphrase:u1");
    await expect(enc.encrypt(plain, "u1")).rejects.toThrow(/sync passphrase/);
  });

  it("keeps one salt and replaces it from hexadecimal", async () => {
    const first = await enc.getSaltHex();
    expect(first).toMatch(/^[0-9a-f]{32}$/);
    expect(await enc.getSaltHex()).toBe(first);
    await enc.restoreSalt("00112233445566778899aabbccddeeff");
    expect(await enc.getSaltHex()).toBe("00112233445566778899aabbccddeeff");
  });
});

describe("sync service and store", () => {
  it("uploads with percent-encoded title, hash and salt; skips when the cloud hash matches", async () => {
    let cloudHash = "";
    fake.route("GET", "/api/v1/sync/status/p%201", () => ({ json: cloudHash ? { exists: true, content_hash: cloudHash } : { exists: false } }));
    fake.route("POST", "/api/v1/sync/upload", { json: { version: 4, synced_at: "2026-12-15T10:00:00Z" } });
    const params = { projectHandle: "/p", projectId: "p 1", projectTitle: "Café Noir", userId: "u1" };
    expect(await service.syncProject(params)).toEqual({ ok: true, version: 4, synced_at: "2026-12-15T10:00:00Z" });
    const upload = fake.requestsTo("/api/v1/sync/upload")[0]!;
    expect(upload.headers["x-project-title"]).toBe("Caf%C3%A9%20Noir");
    expect(upload.headers["x-project-id"]).toBe("p 1");
    expect(upload.headers["x-encryption-salt"]).toBe(await enc.getSaltHex());
    cloudHash = String(upload.headers["x-content-hash"]);
    expect(cloudHash).toBe(await enc.sha256Hex(folders.get("/p")!));
    expect(await service.syncProject(params)).toEqual({ ok: true, skipped: true });
    expect(fake.requestsTo("/api/v1/sync/upload")).toHaveLength(1);
  });

  it("spaces triggered uploads by five minutes", async () => {
    fake.route("GET", "/api/v1/sync/status/p", { json: { exists: false } });
    fake.route("POST", "/api/v1/sync/upload", { json: { version: 1, synced_at: "t" } });
    const params = { projectHandle: "/p", projectId: "p", projectTitle: "T", userId: "u1" };
    await store.useSyncStore.getState().triggerSync(params);
    await store.useSyncStore.getState().triggerSync(params);
    expect(fake.requestsTo("/api/v1/sync/upload")).toHaveLength(1);
    expect(store.useSyncStore.getState()).toMatchObject({ syncStatus: "idle", lastSyncedVersion: 1 });
  });

  it("reports a conflict at open, and a close during the check leaves the store untouched", async () => {
    fake.route("GET", "/api/v1/sync/status/p", { json: { exists: true, content_hash: "other", version: 7, synced_at: "2026-01-01T00:00:00Z" } });
    await store.useSyncStore.getState().checkOnOpen("/p", "p");
    expect(store.useSyncStore.getState()).toMatchObject({ syncStatus: "conflict", conflictData: { cloudHash: "other", cloudVersion: 7 } });

    store.useSyncStore.getState().reset();
    fake.requests.length = 0;
    let open = () => {};
    archiveBuilt.gate = new Promise((resolve) => (open = resolve));
    const built = archiveBuilt.count;
    const running = store.useSyncStore.getState().checkOnOpen("/p", "p");
    await vi.waitFor(() => expect(archiveBuilt.count).toBe(built + 1));
    store.cloudSyncHooks.cancelCloudSyncCheck();
    open();
    await running;
    archiveBuilt.gate = null;
    expect(fake.requestsTo("/api/v1/sync/status/p")).toHaveLength(0);
    expect(store.useSyncStore.getState()).toMatchObject({ syncStatus: "idle", conflictData: null });
  });

  it("after \"Use Cloud Version\" the reload's open-time check asks nothing again; a later open checks as usual", async () => {
    await enc.restoreSalt("ffeeddccbbaa99887766554433221100");
    const container = await enc.encrypt(folders.get("/p")!, "u1");
    // The folder after the restore still differs from the archive (files the archive leaves alone).
    fake.route("GET", "/api/v1/sync/status/p", { json: { exists: true, content_hash: "other", version: 7, synced_at: "2026-01-01T00:00:00Z", encryption_salt: "ffeeddccbbaa99887766554433221100" } });
    fake.route("GET", "/api/v1/sync/download/p", { json: { url: `${fake.url}/blob/p` } });
    fake.route("GET", "/blob/p", { body: container });
    await store.useSyncStore.getState().checkOnOpen("/p", "p");
    expect(store.useSyncStore.getState().syncStatus).toBe("conflict");
    const reload = vi.fn(() => store.useSyncStore.getState().checkOnOpen("/p", "p"));
    await store.useSyncStore.getState().resolveConflict("cloud", { projectHandle: "/p", projectId: "p", projectTitle: "P", userId: "u1", onCloudRestore: reload });
    expect(reload).toHaveBeenCalledTimes(1);
    expect(store.useSyncStore.getState()).toMatchObject({ syncStatus: "idle", conflictData: null, lastSyncedVersion: 7, lastSyncedAt: "2026-01-01T00:00:00Z" });
    expect(restored.get("/p")).toBeDefined();
    await store.useSyncStore.getState().checkOnOpen("/p", "p");
    expect(store.useSyncStore.getState().syncStatus).toBe("conflict");
  });

  it("downloads with the cloud copy's salt and restores the archive; a wrong passphrase writes nothing", async () => {
    await enc.restoreSalt("ffeeddccbbaa99887766554433221100");
    const container = await enc.encrypt(folders.get("/p")!, "u1");
    await enc.restoreSalt("00000000000000000000000000000000");
    fake.route("GET", "/api/v1/sync/status/p", { json: { exists: true, encryption_salt: "ffeeddccbbaa99887766554433221100" } });
    fake.route("GET", "/api/v1/sync/download/p", { json: { url: `${fake.url}/blob/p` } });
    fake.route("GET", "/blob/p", { body: container });
    expect(await service.downloadCloudProject("p", "/restored", "u1")).toEqual({ ok: true, path: "/restored" });
    expect(new TextDecoder().decode(restored.get("/restored"))).toBe("archive of the project");
    expect(await enc.getSaltHex()).toBe("ffeeddccbbaa99887766554433221100");
    expect(fake.requestsTo("/blob/p")[0]!.headers.authorization).toBeUndefined();

    restored.clear();
    secrets.set("sync-passphrase:u1", "wrong");
    expect((await service.downloadCloudProject("p", "/restored", "u1")).ok).toBe(false);
    expect(restored.size).toBe(0);
  });
});
