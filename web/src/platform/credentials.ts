import { invokePlugin } from "./bridge";

// Secrets kept in the operating system's credential store, never in a store file.

export const getCredential = (service: string, account: string) =>
  invokePlugin<string | null>("credentials", "get", { service, account });

export const setCredential = (service: string, account: string, secret: string) =>
  invokePlugin<void>("credentials", "set", { service, account, secret });

/** Whether there was a secret to delete. */
export const deleteCredential = (service: string, account: string) =>
  invokePlugin<boolean>("credentials", "delete", { service, account });
