import type { HostKit } from "../platform";

export interface RecordedCall {
  name: string;
  args: unknown;
}

type Responder = (args: Record<string, unknown>) => unknown;

/**
 * A stand-in for the bridge the shell injects: records every call, answers from per-command
 * responders (null by default) and routes `__hostkit_emit` to listeners like the real script.
 */
export class FakeHostkit implements HostKit {
  readonly calls: RecordedCall[] = [];
  private readonly responders = new Map<string, Responder>();
  private readonly handlers = new Map<number, { event: string; handler: (payload: unknown) => void }>();
  private readonly channels = new Map<number, (message: unknown) => void>();
  private nextId = 1;

  /** Answers `name` with the responder's value; a thrown value becomes the rejection. */
  respond(name: string, responder: Responder): this {
    this.responders.set(name, responder);
    return this;
  }

  async invoke(name: string, args: object = {}): Promise<unknown> {
    const copy = structuredClone(args) as Record<string, unknown>;
    this.calls.push({ name, args: copy });
    const responder = this.responders.get(name);
    return responder ? responder(copy) : null;
  }

  channel(callback: (message: unknown) => void): number {
    const id = this.nextId++;
    this.channels.set(id, callback);
    return id;
  }

  /** Delivers a message to a channel as native would. */
  send(channelId: number, message: unknown): void {
    const callback = this.channels.get(channelId);
    if (!callback) throw new Error(`no channel ${channelId}`);
    callback(message);
  }

  async listen(event: string, handler: (payload: unknown) => void): Promise<number> {
    const id = this.nextId++;
    this.handlers.set(id, { event, handler });
    await this.invoke("plugin:event|listen", { event });
    return id;
  }

  async unlisten(event: string, id: number): Promise<void> {
    this.handlers.delete(id);
    await this.invoke("plugin:event|unlisten", { event, id });
  }

  emit = (event: string, payload: unknown): void => {
    for (const { event: name, handler } of [...this.handlers.values()]) {
      if (name === event) handler(payload);
    }
  };

  listenerCount(event: string): number {
    return [...this.handlers.values()].filter((entry) => entry.event === event).length;
  }
}

/** Puts a fake bridge on `window` (removed again by `uninstallFakeHostkit`). */
export function installFakeHostkit(): FakeHostkit {
  const fake = new FakeHostkit();
  window.hostkit = fake;
  window.__hostkit_emit = fake.emit;
  return fake;
}

export function uninstallFakeHostkit(): void {
  delete window.hostkit;
  delete window.__hostkit_emit;
  delete window.__HOSTKIT_OS__;
}
