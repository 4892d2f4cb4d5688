import { invokePlugin } from "./bridge";

export interface StoreOptions {
  /** Save to disk after every change. */
  autoSave?: boolean;
}

/** A JSON key-value file in the application-data folder, e.g. "proselane-settings.json". */
export class Store {
  private constructor(
    readonly path: string,
    readonly rid: number,
  ) {}

  /** Opens the store file, loading it when it is not open yet. */
  static async load(path: string, options: StoreOptions = {}): Promise<Store> {
    const rid = await invokePlugin<number>("store", "load", { path, autoSave: options.autoSave });
    return new Store(path, rid);
  }

  /** The store file if it is already open, else null. */
  static async existing(path: string): Promise<Store | null> {
    const rid = await invokePlugin<number | null>("store", "get_store", { path });
    return rid === null ? null : new Store(path, rid);
  }

  private call<T>(command: string, args: object = {}): Promise<T> {
    return invokePlugin<T>("store", command, { ...args, rid: this.rid });
  }

  /** The value under `key`, or undefined when the key is absent. */
  async get<T>(key: string): Promise<T | undefined> {
    const [value, exists] = await this.call<[T, boolean]>("get", { key });
    return exists ? value : undefined;
  }

  set(key: string, value: unknown): Promise<void> {
    return this.call("set", { key, value });
  }

  has(key: string): Promise<boolean> {
    return this.call("has", { key });
  }

  /** Whether the key was there. */
  delete(key: string): Promise<boolean> {
    return this.call("delete", { key });
  }

  clear(): Promise<void> {
    return this.call("clear");
  }

  reset(): Promise<void> {
    return this.call("reset");
  }

  keys(): Promise<string[]> {
    return this.call("keys");
  }

  values<T = unknown>(): Promise<T[]> {
    return this.call("values");
  }

  entries<T = unknown>(): Promise<[string, T][]> {
    return this.call("entries");
  }

  length(): Promise<number> {
    return this.call("length");
  }

  /** Reads the file again, dropping unsaved changes. */
  reload(): Promise<void> {
    return this.call("reload");
  }

  save(): Promise<void> {
    return this.call("save");
  }
}
