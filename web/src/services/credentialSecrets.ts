// Secrets in the operating system's credential store, written as the author types them.
import { deleteCredential, getCredential, setCredential } from "../platform";

export interface SecretStore {
  /** Writes (or, for "", deletes) an account's secret after the account's earlier writes. */
  write(accountName: string, secret: string): Promise<void>;
  /**
   * The stored secret, or undefined once the account was written in this run: the value held
   * in memory is then newer than anything a read can bring back.
   */
  read(accountName: string): Promise<string | null | undefined>;
  /** Whether the account was written in this run. */
  written(accountName: string): boolean;
}

export function secretStore(service: string): SecretStore {
  // The writes of one account go one after another: the credential plug-in answers its calls on a
  // pool of threads, and the store must end with the last key typed, not an earlier one landing late.
  const writes = new Map<string, Promise<void>>();
  const writtenAccounts = new Set<string>();
  return {
    write(accountName, secret) {
      writtenAccounts.add(accountName);
      const write = async () => {
        if (secret === "") await deleteCredential(service, accountName);
        else await setCredential(service, accountName, secret);
      };
      const next = (writes.get(accountName) ?? Promise.resolve()).then(write, write);
      writes.set(accountName, next);
      return next;
    },
    async read(accountName) {
      if (writtenAccounts.has(accountName)) return undefined;
      const value = await getCredential(service, accountName);
      return writtenAccounts.has(accountName) ? undefined : value;
    },
    written: (accountName) => writtenAccounts.has(accountName),
  };
}
