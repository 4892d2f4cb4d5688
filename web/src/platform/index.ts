// The page's only way to the native side: every command, event and channel goes through here.

export { OUTSIDE_SHELL, createChannel, invoke, invokePlugin, isInShell, listen } from "./bridge";
export { errorMessage } from "./errors";
export type { HostKit, UnlistenFn } from "./bridge";
export { base64ToBytes, bytesToBase64 } from "./base64";
export * from "./commands";
export * from "./credentials";
export * from "./deepLink";
export * from "./dialog";
export * from "./fs";
export * from "./menu";
export * from "./opener";
export * from "./os";
export * from "./path";
export * from "./process";
export * from "./store";
export * from "./updater";
export * from "./window";
export * from "./config";
