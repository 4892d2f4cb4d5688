// Starts the spell-check worker; tests put an in-process stand-in in its place.
import type { SpellAnswer, SpellRequest } from "../../workers/spellProtocol";

export interface SpellWorkerLike {
  onmessage: ((event: { data: SpellAnswer }) => void) | null;
  onerror: ((event: unknown) => void) | null;
  postMessage(request: SpellRequest): void;
  terminate(): void;
}

let factory = (): SpellWorkerLike => new Worker(new URL("../../workers/spellWorker.ts", import.meta.url), { type: "module" }) as unknown as SpellWorkerLike;

export const startSpellWorker = (): SpellWorkerLike => factory();

export function setSpellWorkerFactory(make: () => SpellWorkerLike): void {
  factory = make;
}
