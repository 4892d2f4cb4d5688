// Counts the reads of a long document's top-level blocks made by some of an editor's plug-ins.
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import type { EditorState, Plugin, Transaction } from "@tiptap/pm/state";

type AppendTransaction = (trs: readonly Transaction[], oldState: EditorState, newState: EditorState) => Transaction | null | undefined;

/** Counts the reads of a document's top-level blocks until the answer is called. */
function countReads(doc: PMNode, count: () => void): () => void {
  const fragment = doc.content as unknown as { content: PMNode[] };
  const plain = fragment.content;
  fragment.content = new Proxy(plain, {
    get(target, key, receiver) {
      if (typeof key === "string" && /^\d+$/.test(key)) count();
      return Reflect.get(target, key, receiver);
    },
  });
  return () => (fragment.content = plain);
}

/** Runs `act` and answers how often it read a top-level block of the documents given. */
export function topLevelReads<T>(docs: PMNode[], act: () => T): { reads: number; result: T } {
  let reads = 0;
  const restores = [...new Set(docs)].map((doc) => countReads(doc, () => (reads += 1)));
  let result: T;
  try {
    result = act();
  } finally {
    restores.reverse().forEach((r) => r());
  }
  return { reads, result };
}

/**
 * Runs `act` and answers how often the `appendTransaction` of the plug-ins `chosen` picks read a
 * top-level block of the documents it is given, and how many plug-ins were watched.
 */
export function blocksRead(editor: Editor, chosen: (plugin: Plugin) => boolean, act: () => void): { reads: number; plugins: number } {
  let reads = 0;
  const counted = (doc: PMNode) => countReads(doc, () => (reads += 1));
  const restores: (() => void)[] = [];
  for (const plugin of editor.state.plugins) {
    const spec = plugin.spec as { appendTransaction?: AppendTransaction };
    const own = spec.appendTransaction;
    if (!own || !chosen(plugin)) continue;
    spec.appendTransaction = (trs, oldState, newState) => {
      // The same document twice, for a change of the selection: its own array put back last.
      const restore = [counted(oldState.doc), counted(newState.doc)];
      try {
        return own(trs, oldState, newState);
      } finally {
        restore.reverse().forEach((r) => r());
      }
    };
    restores.push(() => (spec.appendTransaction = own));
  }
  try {
    act();
  } finally {
    restores.forEach((r) => r());
  }
  return { reads, plugins: restores.length };
}
