// Downloaded model files kept in the page's IndexedDB. The web view keeps IndexedDB in the
// program's data folder; its Cache Storage would sit in the cache folder, which a cleaner may
// empty. The inference library looks files up by their hub address and stores them here.

const DATABASE = "proselane-models";
const STORE = "files";

interface StoredFile {
  body: ArrayBuffer;
  headers: [string, string][];
}

export interface ModelFileCache {
  match(key: string): Promise<Response | undefined>;
  put(key: string, response: Response): Promise<void>;
}

export function indexedDbModelCache(factory: () => IDBFactory | undefined = () => globalThis.indexedDB): ModelFileCache {
  let opened: Promise<IDBDatabase> | null = null;
  const open = () =>
    (opened ??= new Promise<IDBDatabase>((resolve, reject) => {
      const idb = factory();
      if (!idb) return reject(new Error("IndexedDB is not available"));
      const request = idb.open(DATABASE, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(STORE);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error ?? new Error("IndexedDB did not open"));
    }).catch((error: unknown) => {
      opened = null;
      throw error;
    }));

  async function run<T>(mode: IDBTransactionMode, step: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
    const db = await open();
    return new Promise<T>((resolve, reject) => {
      const tx = db.transaction(STORE, mode);
      const request = step(tx.objectStore(STORE));
      tx.oncomplete = () => resolve(request.result);
      tx.onerror = () => reject(tx.error ?? new Error("IndexedDB transaction failed"));
      tx.onabort = () => reject(tx.error ?? new Error("IndexedDB transaction aborted"));
    });
  }

  return {
    async match(key) {
      try {
        const file = (await run("readonly", (s) => s.get(key))) as StoredFile | undefined;
        return file ? new Response(file.body, { status: 200, headers: file.headers }) : undefined;
      } catch {
        return undefined;
      }
    },
    async put(key, response) {
      try {
        const file: StoredFile = { body: await response.arrayBuffer(), headers: [...response.headers] };
        await run("readwrite", (s) => s.put(file, key));
      } catch (error) {
        // Not kept: the next start downloads the file again.
        console.warn("The search model could not be kept:", error);
      }
    },
  };
}
