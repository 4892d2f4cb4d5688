import { nextTask } from "../utils/nextTask";
import { knownSplices, splicedLength, splicesBetween } from "../utils/textSplice";
import type { OsInfo } from "./os";

/** The object the desktop shell injects into the page before any page script runs. */
export interface HostKit {
  /** Resolves with the JSON answer (null for nothing); rejects with the error value as sent. */
  invoke(name: string, args?: object): Promise<unknown>;
  /** Sends a message text the page made (a whole call or a piece of a long one); answers as `invoke`. */
  post?(message: string): Promise<unknown>;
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
 * A call whose message is longer than this (in UTF-16 units) goes as ordered pieces of about this
 * length, each a message of its own, so that neither the page nor the program's main loop is held
 * by one long text; a long string argument is escaped a piece at a time.
 */
export const PIECE_CHARS = 256 * 1024;
/** Pieces sent in one turn of the page, for at most about this long (ms); keys come in between. */
export const PIECE_TURN_MS = 4;

// A part of a message's text: a string longer than a piece is escaped as it is sent.
type Part = string | { long: string };

// Plain maps and lists this deep are written part by part, so that a long string inside them is
// escaped in pieces too; deeper values are written whole.
const PARTS_DEPTH = 6;

// Puts the JSON text of `value` into `parts` as JSON.stringify writes it; false for a value it
// leaves out (undefined, a function).
function pushValue(parts: Part[], value: unknown, depth: number): boolean {
  if (typeof value === "string" && value.length > PIECE_CHARS) {
    parts.push('"', { long: value }, '"');
    return true;
  }
  if (depth < PARTS_DEPTH && typeof value === "object" && value !== null && !("toJSON" in value)) {
    if (Array.isArray(value)) {
      parts.push("[");
      value.forEach((item, i) => {
        if (i > 0) parts.push(",");
        if (!pushValue(parts, item, depth + 1)) parts.push("null");
      });
      parts.push("]");
      return true;
    }
    const proto = Object.getPrototypeOf(value);
    if (proto === Object.prototype || proto === null) {
      parts.push("{");
      let comma = "";
      for (const [key, item] of Object.entries(value)) {
        const mark = parts.length;
        parts.push(`${comma}${JSON.stringify(key)}:`);
        if (!pushValue(parts, item, depth + 1)) {
          parts.length = mark;
          continue;
        }
        comma = ",";
      }
      parts.push("}");
      return true;
    }
  }
  const text = JSON.stringify(value);
  if (text === undefined) return false;
  parts.push(text);
  return true;
}

function messageParts(name: string, args: Record<string, unknown>): { parts: Part[]; size: number } {
  const parts: Part[] = [`{"cmd":${JSON.stringify(name)},"args":`];
  try {
    pushValue(parts, args, 0);
  } catch (e) {
    throw `hostkit.invoke: the arguments of ${name} cannot be sent: ${e instanceof Error ? e.message : String(e)}`;
  }
  parts.push("}");
  let size = 0;
  for (const part of parts) size += typeof part === "string" ? part.length : part.long.length;
  return { parts, size };
}

// Where a piece of `text` from `at` ends: never between the two halves of a surrogate pair.
function pieceEnd(text: string, at: number): number {
  const end = Math.min(text.length, at + PIECE_CHARS);
  if (end < text.length) {
    const code = text.charCodeAt(end - 1);
    if (code >= 0xd800 && code <= 0xdbff) return end - 1;
  }
  return end;
}

/** The message's text in pieces of about `PIECE_CHARS`; joined, they are the call's JSON text. */
function* messagePieces(parts: readonly Part[]): Generator<string> {
  let buffer = "";
  const full = function* () {
    while (buffer.length >= PIECE_CHARS) {
      const end = pieceEnd(buffer, 0);
      yield buffer.slice(0, end);
      buffer = buffer.slice(end);
    }
  };
  for (const part of parts) {
    if (typeof part === "string") {
      buffer += part;
      yield* full();
      continue;
    }
    for (let at = 0; at < part.long.length; ) {
      const end = pieceEnd(part.long, at);
      buffer += JSON.stringify(part.long.slice(at, end)).slice(1, -1);
      at = end;
      yield* full();
    }
  }
  if (buffer.length > 0) yield buffer;
}

type Post = (message: string) => Promise<unknown>;
let nextPiecedCall = 1;

/**
 * A text the program keeps for the next call of the same command that sends a text of the same
 * slot (a file's path), put in the arguments in place of the string: when it is long and the
 * slot's last text differs from it in a few stretches, only those go
 * (`KeptTexts`, native/shell/core/channel_message.h). Calls that carry one say so (`keeps`).
 */
export class KeptText {
  constructor(
    readonly slot: string,
    readonly text: string,
  ) {}
}

/** The start of the program's refusal of a change of a text it no longer keeps; the call then goes whole. */
export const KEPT_TEXT_GONE = "the long text this call builds on is not kept";
// The slots whose last text the program was sent, by command and slot; the oldest goes past this many.
const KEPT_SLOTS = 8;
const keptTexts = new Map<string, { id: number; text: string }>();
let nextKeptId = 1;

function keepText(slot: string, id: number, text: string) {
  keptTexts.delete(slot);
  keptTexts.set(slot, { id, text });
  if (keptTexts.size > KEPT_SLOTS) keptTexts.delete(keptTexts.keys().next().value!);
}

// `value` with each kept text in its plain maps and lists put as the program reads it: a short
// one as its string, a long one as its changes from the slot's last text when they add at most
// a quarter of it, else whole; the slots and ids it is kept under go to `made`.
// With no `made` (a bridge that cannot keep texts) every kept text goes as its string.
function withKeptTexts(name: string, value: unknown, whole: boolean, made: { slot: string; id: number }[] | null, depth = 0): unknown {
  if (value instanceof KeptText) {
    if (!made || value.text.length <= PIECE_CHARS) return value.text;
    const slot = `${name} ${value.slot}`;
    const id = nextKeptId++;
    const last = whole ? undefined : keptTexts.get(slot);
    let spec: Record<string, unknown> | undefined;
    if (last) {
      // Splices its maker recorded (a file written again from kept pieces) need no comparison.
      const known = knownSplices(last.text, value.text);
      const changes = known && splicedLength(last.text.length, known) === value.text.length ? known : splicesBetween(last.text, value.text);
      if (changes.reduce((n, c) => n + c.text.length, 0) <= value.text.length / 4) spec = { slot, as: id, of: last.id, changes, length: value.text.length };
    }
    keepText(slot, id, value.text);
    made.push({ slot, id });
    return { $long: spec ?? { slot, as: id, text: value.text } };
  }
  if (depth >= PARTS_DEPTH || typeof value !== "object" || value === null) return value;
  if (Array.isArray(value)) return value.map((item) => withKeptTexts(name, item, whole, made, depth + 1));
  const proto = Object.getPrototypeOf(value);
  if (proto !== Object.prototype && proto !== null) return value;
  return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, withKeptTexts(name, item, whole, made, depth + 1)]));
}

// Sends the pieces a few at a time, a turn of the page each; the answer is the last
// piece's. A piece refused ends the call (the program has dropped what it had of it); the pieces
// are not waited for one by one.
async function postInPieces(post: Post, parts: readonly Part[]): Promise<{ answer: Promise<unknown> }> {
  const call = nextPiecedCall++;
  const pieces = messagePieces(parts);
  const acks: Promise<unknown>[] = [];
  const refusal: { refused: boolean; error?: unknown } = { refused: false };
  let index = 0;
  let current = pieces.next();
  for (;;) {
    await nextTask();
    if (refusal.refused) return { answer: Promise.reject(refusal.error) };
    const start = performance.now();
    do {
      const next = pieces.next();
      const last = next.done === true;
      const text = `piece {"call":${call},"index":${index++},"last":${last}}\n${current.done ? "" : current.value}`;
      current = next;
      const ack = post(text);
      if (last) return { answer: Promise.all([...acks, ack]).then((all) => all[all.length - 1]) };
      acks.push(ack);
      ack.catch((error: unknown) => {
        if (!refusal.refused) Object.assign(refusal, { refused: true, error });
      });
    } while (performance.now() - start < PIECE_TURN_MS);
  }
}

// Calls go to the program in the order they were made: while a long call is being sent, the
// calls after it wait for their turn.
let waitingSends = 0;
let sendTail: Promise<void> = Promise.resolve();

function send(post: Post, name: string, args: Record<string, unknown>, keeps: boolean, whole = false): Promise<unknown> {
  if (!keeps) return sendCall(post, name, args);
  const made: { slot: string; id: number }[] = [];
  const sent = withKeptTexts(name, args, whole, made) as Record<string, unknown>;
  if (made.length === 0) return sendCall(post, name, sent);
  return sendCall(post, name, sent).catch((error: unknown) => {
    // The program may not hold the texts: the next call sends them whole, as this one does again
    // when the program no longer kept a text it built on.
    for (const { slot, id } of made) if (keptTexts.get(slot)?.id === id) keptTexts.delete(slot);
    if (!whole && typeof error === "string" && error.startsWith(KEPT_TEXT_GONE)) return send(post, name, args, keeps, true);
    throw error;
  });
}

function sendCall(post: Post, name: string, args: Record<string, unknown>): Promise<unknown> {
  const { parts, size } = messageParts(name, args);
  const whole = size <= PIECE_CHARS;
  if (whole && waitingSends === 0) return post(parts.join(""));
  waitingSends++;
  const sent = sendTail.then(() => (whole ? { answer: post(parts.join("")) } : postInPieces(post, parts)));
  const done = () => {
    waitingSends--;
  };
  sendTail = sent.then(done, done);
  return sent.then((s) => s.answer);
}

/**
 * Calls a native command. The rejection value is passed on exactly as the native side sent it
 * (usually a string; `read_chapter_bundle` rejects with an object). `keeps`: the arguments hold `KeptText`s.
 */
export async function invoke<T>(name: string, args: object = {}, keeps = false): Promise<T> {
  const hostkit = host();
  if (!hostkit) throw OUTSIDE_SHELL;
  const named = withoutUndefined(args);
  if (!hostkit.post || name.length === 0 || ArrayBuffer.isView(args) || args instanceof ArrayBuffer)
    return (await hostkit.invoke(name, keeps ? (withKeptTexts(name, named, true, null) as Record<string, unknown>) : named)) as T;
  return (await send(hostkit.post.bind(hostkit), name, named, keeps)) as T;
}

/** The name of the command `command` of the plug-in `plugin`. */
export const pluginCommand = (plugin: string, command: string) => `plugin:${plugin}|${command}`;

/** Calls the command `command` of the plug-in `plugin` ("plugin:<plugin>|<command>"). */
export function invokePlugin<T>(plugin: string, command: string, args: object = {}, keeps = false): Promise<T> {
  return invoke<T>(pluginCommand(plugin, command), args, keeps);
}

/**
 * As `invoke`, for a command that answers with a text (a file read): a long answer is kept by the
 * program as the last text of `slot` of the command `writer`, so that the next `KeptText` of that
 * slot (the file's first write) sends only what changed from it.
 */
export async function invokeKeepingAnswer<T>(name: string, args: object, writer: string, slot: string): Promise<T> {
  const hostkit = host();
  if (!hostkit) throw OUTSIDE_SHELL;
  if (!hostkit.post) return invoke<T>(name, args);
  const kept = `${writer} ${slot}`;
  const id = nextKeptId++;
  const keep = { slot: kept, as: id, over: PIECE_CHARS };
  const answer = await send(hostkit.post.bind(hostkit), name, { ...withoutUndefined(args), $keep: keep }, false);
  // A write of the slot made after this call went to the program after it, and is the newer text.
  if (typeof answer === "string" && answer.length > PIECE_CHARS && (keptTexts.get(kept)?.id ?? 0) < id) keepText(kept, id, answer);
  return answer as T;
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
