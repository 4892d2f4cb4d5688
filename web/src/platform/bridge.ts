import type { OsInfo } from "./os";

/** The object the desktop shell injects into the page before any page script runs. */
export interface HostKit {
  /** Resolves with the JSON answer (null for nothing); rejects with the error value as sent. */
  invoke(name: string, args?: object): Promise<unknown>;
  /** Creates a channel whose id can be passed as a command argument; native delivers messages to it. */
  channel(callback: (message: unknown) => void): number;
  listen(event: string, handler: (payload: unknown) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<void>;
}

declare global {
  interface Window {
    hostkit?: HostKit;
    /** Called by native to deliver an event to the handlers registered with `hostkit.listen`. */
    __hostkit_emit?: (event: string, payload: unknown) => void;
    /** Platform facts placed by the os plug-in. */
    __HOSTKIT_OS__?: Partial<OsInfo>;
  }
}

/** Rejection value of every call made while the page runs outside the desktop shell. */
export const OUTSIDE_SHELL = "not running inside the Proselane desktop shell";

export type UnlistenFn = () => void;

export function isInShell(): boolean {
  return typeof window !== "undefined" && window.hostkit != null;
}

function host(): HostKit | undefined {
  return typeof window === "undefined" ? undefined : window.hostkit;
}

// Keys whose value is undefined are left out, so the native side sees them as absent.
function withoutUndefined(args: object): Record<string, unknown> {
  return Object.fromEntries(Object.entries(args).filter(([, value]) => value !== undefined));
}

/**
 * Calls a native command. The rejection value is passed on exactly as the native side sent it
 * (usually a string; `read_chapter_bundle` rejects with an object).
 */
export async function invoke<T>(name: string, args: object = {}): Promise<T> {
  const hostkit = host();
  if (!hostkit) throw OUTSIDE_SHELL;
  return (await hostkit.invoke(name, withoutUndefined(args))) as T;
}

/** Calls the command `command` of the plug-in `plugin` ("plugin:<plugin>|<command>"). */
export function invokePlugin<T>(plugin: string, command: string, args: object = {}): Promise<T> {
  return invoke<T>(`plugin:${plugin}|${command}`, args);
}

/** Creates a message channel for a command argument. Throws `OUTSIDE_SHELL` outside the shell. */
export function createChannel<T>(onMessage: (message: T) => void): number {
  const hostkit = host();
  if (!hostkit) throw OUTSIDE_SHELL;
  return hostkit.channel(onMessage as (message: unknown) => void);
}

/**
 * Registers a handler for a native event. Outside the shell no event can arrive, so the
 * handler is not registered and the returned function does nothing.
 */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  const hostkit = host();
  if (!hostkit) return () => {};
  const id = await hostkit.listen(event, handler as (payload: unknown) => void);
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    try {
      // Nothing useful can be done when the native side fails to drop the handler.
      Promise.resolve(hostkit.unlisten(event, id)).catch(() => {});
    } catch {
      // Same as above, for a bridge that throws instead of rejecting.
    }
  };
}
