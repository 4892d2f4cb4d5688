// The cloud-sync container: 12-byte vector, AES-256-GCM ciphertext, 16-byte tag. The key comes
// from the author's sync passphrase (credential store, per account) and the device's sync salt.
import { deleteCredential, getCredential, setCredential, Store } from "../../platform";
import { getStoreName } from "../settingsStore";

export const PBKDF2_ITERATIONS = 100_000;
const SALT_KEY = "encryption_salt";
const CREDENTIAL_SERVICE = "proselane";
const IV_BYTES = 12;

export class MissingPassphraseError extends Error {
  constructor() {
    super("Set your sync passphrase (Project Settings → Cloud Sync) to sync this project.");
    this.name = "MissingPassphraseError";
  }
}

const passphraseAccount = (userId: string) => `sync-passphrase:${userId}`;

export const getSyncPassphrase = (userId: string) => getCredential(CREDENTIAL_SERVICE, passphraseAccount(userId));
export async function setSyncPassphrase(userId: string, passphrase: string): Promise<void> {
  if (passphrase === "") await deleteCredential(CREDENTIAL_SERVICE, passphraseAccount(userId));
  else await setCredential(CREDENTIAL_SERVICE, passphraseAccount(userId), passphrase);
}

let syncStore: Promise<Store> | null = null;
function openSyncStore(): Promise<Store> {
  syncStore ??= Store.load(getStoreName("sync"));
  syncStore.catch(() => (syncStore = null));
  return syncStore;
}

const toHex = (bytes: Uint8Array) => [...bytes].map((b) => b.toString(16).padStart(2, "0")).join("");

async function saltBytes(): Promise<Uint8Array> {
  const store = await openSyncStore();
  const saved = await store.get<number[]>(SALT_KEY);
  if (Array.isArray(saved) && saved.length === 16 && saved.every((n) => Number.isInteger(n) && n >= 0 && n <= 255)) {
    return Uint8Array.from(saved);
  }
  const fresh = crypto.getRandomValues(new Uint8Array(16));
  await store.set(SALT_KEY, [...fresh]);
  await store.save();
  return fresh;
}

export const getSaltHex = async (): Promise<string> => toHex(await saltBytes());

export async function restoreSalt(hex: string): Promise<void> {
  const pairs = hex.match(/[0-9a-fA-F]{2}/g) ?? [];
  const store = await openSyncStore();
  await store.set(SALT_KEY, pairs.map((pair) => parseInt(pair, 16)));
  await store.save();
}

export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  return toHex(new Uint8Array(await crypto.subtle.digest("SHA-256", bytes as BufferSource)));
}

async function deriveKey(userId: string): Promise<CryptoKey> {
  const passphrase = await getSyncPassphrase(userId);
  if (!passphrase) throw new MissingPassphraseError();
  const material = await crypto.subtle.importKey("raw", new TextEncoder().encode(passphrase), "PBKDF2", false, ["deriveKey"]);
  return crypto.subtle.deriveKey(
    { name: "PBKDF2", hash: "SHA-256", salt: (await saltBytes()) as BufferSource, iterations: PBKDF2_ITERATIONS },
    material,
    { name: "AES-GCM", length: 256 },
    false,
    ["encrypt", "decrypt"],
  );
}

export async function encrypt(plainBytes: Uint8Array, userId: string): Promise<Uint8Array> {
  const key = await deriveKey(userId);
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: "AES-GCM", iv, tagLength: 128 }, key, plainBytes as BufferSource));
  const container = new Uint8Array(IV_BYTES + sealed.length);
  container.set(iv);
  container.set(sealed, IV_BYTES);
  return container;
}

/** Fails on a wrong passphrase or an altered container. */
export async function decrypt(encryptedBytes: Uint8Array, userId: string): Promise<Uint8Array> {
  const key = await deriveKey(userId);
  const iv = encryptedBytes.slice(0, IV_BYTES);
  const plain = await crypto.subtle.decrypt({ name: "AES-GCM", iv, tagLength: 128 }, key, encryptedBytes.slice(IV_BYTES) as BufferSource);
  return new Uint8Array(plain);
}
