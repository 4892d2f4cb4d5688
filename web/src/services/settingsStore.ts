import { Store } from "../platform";

const STORE_PREFIX: string = import.meta.env.VITE_STORE_PREFIX || "proselane";

/** File name of a store in the application-data folder: "proselane-settings.json" and so on. */
export function getStoreName(name: string): string {
  return `${STORE_PREFIX}-${name}.json`;
}

let settings: Promise<Store> | null = null;

/** The settings store, opened on first use; the native side shares one map per file. */
export function settingsStore(): Promise<Store> {
  if (!settings) {
    settings = Store.load(getStoreName("settings"));
    // A failed open is retried by the next caller.
    settings.catch(() => {
      settings = null;
    });
  }
  return settings;
}

/** Sets one key and saves the file. */
export async function writeSetting(key: string, value: unknown): Promise<void> {
  const store = await settingsStore();
  await store.set(key, value);
  await store.save();
}

/** The value of `key`; absent and null both read as undefined. */
export async function readSetting<T>(key: string): Promise<T | undefined> {
  const store = await settingsStore();
  const value = await store.get<T>(key);
  return value === null ? undefined : value;
}

export interface Preference<T> {
  /** The cached value, or the default while nothing was loaded or saved. */
  get(): T;
  /** Reads the key once; `undefined` when absent, invalid or unreadable. */
  load(): Promise<T | undefined>;
  /** Sets the cache at once and writes in the background. */
  save(value: T): void;
}

/**
 * One preference of the settings file: a cache with a synchronous getter, a background
 * writer and a start-up reader. `accept` decides which stored values are taken.
 */
export function preference<T>(
  key: string,
  fallback: T,
  accept: (value: unknown) => value is T,
  label: string,
): Preference<T> {
  let cache: T | undefined;
  return {
    get: () => (cache === undefined ? fallback : cache),
    async load() {
      try {
        const value = await readSetting<unknown>(key);
        if (value === undefined || !accept(value)) return undefined;
        cache = value;
        return value;
      } catch (error) {
        console.warn(`Failed to load ${label}:`, error);
        return undefined;
      }
    },
    save(value: T) {
      cache = value;
      writeSetting(key, value).catch((error) => console.warn(`Failed to save ${label}:`, error));
    },
  };
}

export const isString = (value: unknown): value is string => typeof value === "string";
export const isBoolean = (value: unknown): value is boolean => typeof value === "boolean";
export const isFiniteNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
