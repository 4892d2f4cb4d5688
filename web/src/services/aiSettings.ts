// AI access settings: provider, model, access mode and top_p live in the settings file;
// provider keys live in the operating system's credential store.
import { deleteCredential, getCredential, setCredential } from "../platform";
import { PROVIDER_IDS } from "./aiProviders";
import { isBoolean, isFiniteNumber, isString, preference, readSetting, settingsStore } from "./settingsStore";

export type BillingMode = "platform" | "byok";

const CREDENTIAL_SERVICE = "proselane";
const isBilling = (v: unknown): v is BillingMode => v === "platform" || v === "byok";

// An empty stored text counts as unset.
const isFilled = (v: unknown): v is string => isString(v) && v !== "";
const named = (key: string) => `AI setting "${key}"`;
const aiPreference = <T>(key: string, fallback: T, accept: (v: unknown) => v is T) => preference(key, fallback, accept, named(key));
const provider = aiPreference("aiProvider", "anthropic", isFilled);
const model = aiPreference("aiModel", "claude-sonnet-4-6", isFilled);
const billing = aiPreference<BillingMode>("aiBillingMode", "platform", isBilling);
const devForceByok = aiPreference("aiDevForceByok", false, isBoolean);
const devProvider = aiPreference("aiDevProvider", "anthropic", isFilled);
const devModel = aiPreference("aiDevModel", "claude-sonnet-4-6", isFilled);
const saveFailed = (key: string) => (error: unknown) => console.warn(`Failed to save ${named(key)}:`, error);

const topP = new Map<string, number>();
const keys = new Map<string, string>();
const devKeys = new Map<string, string>();

const isDevBuild = () => import.meta.env.DEV;

const overrideOn = () => isDevBuild() && devForceByok.get();
/** The provider in force: the development override's while it is on, else the stored one. */
export const getAIProvider = () => (overrideOn() && devProvider.get() ? devProvider.get() : provider.get());
export const saveAIProvider = (id: string) => provider.save(id);
export const getAIModel = () => (overrideOn() && devModel.get() ? devModel.get() : model.get());
export const saveAIModel = (id: string) => model.save(id);
export const getBillingMode = () => billing.get();
export const saveBillingMode = (mode: BillingMode) => billing.save(mode);
export const getDevForceByok = () => devForceByok.get();
export const saveDevForceByok = (on: boolean) => devForceByok.save(on);
export const getDevAIProvider = () => devProvider.get();
export const saveDevAIProvider = (id: string) => devProvider.save(id);
export const getDevAIModel = () => devModel.get();
export const saveDevAIModel = (id: string) => devModel.save(id);

export function resolveEffectiveBillingMode(): BillingMode {
  if (isDevBuild() && getDevForceByok()) return "byok";
  return getBillingMode() === "byok" ? "byok" : "platform";
}

export const getAITopPForProvider = (id: string) => topP.get(id);

/** A finite number is stored as the override; anything else clears it. */
export function saveAITopPForProvider(id: string, value: number | null | undefined): void {
  const key = `aiTopP_${id}`;
  const next = isFiniteNumber(value) ? value : null;
  if (next === null) topP.delete(id);
  else topP.set(id, next);
  settingsStore()
    .then(async (store) => {
      await store.set(key, next);
      await store.save();
    })
    .catch(saveFailed(key));
}

const account = (id: string) => `aiApiKey_${id}`;
const devAccount = (id: string) => `aiDevApiKey_${id}`;

// The writes of each account, one after another: a key typed into the settings is written at
// every keystroke, and the credential store must end with the last one, not an earlier one that
// landed late.
const secretWrites = new Map<string, Promise<void>>();

function storeSecret(accountName: string, secret: string): Promise<void> {
  const write = async () => {
    if (secret === "") await deleteCredential(CREDENTIAL_SERVICE, accountName);
    else await setCredential(CREDENTIAL_SERVICE, accountName, secret);
  };
  const next = (secretWrites.get(accountName) ?? Promise.resolve()).then(write, write);
  secretWrites.set(accountName, next);
  return next;
}

/** With the development override on and a development key stored, that key; else the provider's. */
export const getAIApiKeyForProvider = (id: string) => (overrideOn() && devKeys.get(id)) || (keys.get(id) ?? "");
export function saveAIApiKeyForProvider(id: string, key: string): void {
  if (key) keys.set(id, key);
  else keys.delete(id);
  storeSecret(account(id), key).catch(saveFailed(account(id)));
}
export const getDevAIApiKeyForProvider = (id: string) => devKeys.get(id) ?? "";
export function saveDevAIApiKeyForProvider(id: string, key: string): void {
  if (key) devKeys.set(id, key);
  else devKeys.delete(id);
  storeSecret(devAccount(id), key).catch(saveFailed(devAccount(id)));
}

/** The key of the provider in force, or undefined. */
export function getAIApiKey(): string | undefined {
  return getAIApiKeyForProvider(getAIProvider()) || undefined;
}

export const saveAIApiKey = (key: string) => saveAIApiKeyForProvider(getAIProvider(), key);

/** What cached AI results are keyed by, so a switch of provider or model never serves stale ones. */
export function getCurrentModelKey(): string {
  return resolveEffectiveBillingMode() === "platform" ? "platform:default" : `byok:${getAIProvider()}:${getAIModel()}`;
}

// Keys that an earlier build kept in the settings file move into the credential store once.
async function migrateLegacyKeys(): Promise<void> {
  const store = await settingsStore();
  let changed = false;
  const move = async (member: string, target: Map<string, string>, accountName: string, id: string) => {
    const value = await store.get<unknown>(member);
    if (value === undefined) return;
    if (typeof value === "string" && value && !target.has(id)) {
      await setCredential(CREDENTIAL_SERVICE, accountName, value);
      target.set(id, value);
    }
    await store.delete(member);
    changed = true;
  };
  for (const id of PROVIDER_IDS) {
    await move(`aiApiKey_${id}`, keys, account(id), id);
    await move(`aiDevApiKey_${id}`, devKeys, devAccount(id), id);
  }
  await move("aiApiKey", keys, account("anthropic"), "anthropic");
  if (changed) await store.save();
}

let started: Promise<void> | null = null;

/** Reads every AI setting once; later calls share the first read. A failure keeps what was read. */
export function initializeAISettingsAsync(): Promise<void> {
  started ??= (async () => {
    try {
      await Promise.all([provider.load(), model.load(), billing.load(), devForceByok.load(), devProvider.load(), devModel.load()]);
      for (const id of PROVIDER_IDS) {
        const key = await getCredential(CREDENTIAL_SERVICE, account(id));
        if (key) keys.set(id, key);
        const devKey = await getCredential(CREDENTIAL_SERVICE, devAccount(id));
        if (devKey) devKeys.set(id, devKey);
        const value = await readSetting<unknown>(`aiTopP_${id}`);
        if (isFiniteNumber(value)) topP.set(id, value);
      }
      await migrateLegacyKeys();
    } catch (error) {
      console.warn("Failed to load AI settings:", error);
    }
  })();
  return started;
}
