// Fields of a project file that this program does not write (another tool's, a newer version's)
// are kept as they were read and written back in their place, so an ordinary save drops nothing.

/** A field the writer does not know, with the fields the writer knows that stood before it. */
export interface KeptField {
  key: string;
  value: unknown;
  /** The known keys before it in the file, nearest last. */
  after: string[];
}

export type KeptFields = readonly KeptField[];

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** The fields of `read` whose keys are not in `known`, with their places. */
export function keptFieldsOf(read: unknown, known: ReadonlySet<string>): KeptField[] {
  if (!isObject(read)) return [];
  const kept: KeptField[] = [];
  const before: string[] = [];
  for (const [key, value] of Object.entries(read)) {
    if (known.has(key)) before.push(key);
    else kept.push({ key, value, after: [...before] });
  }
  return kept;
}

/**
 * `built` with the kept fields put back: each after the nearest known key that stood before it in
 * the file and is still written, or first when none is. A key the writer now writes wins.
 */
export function withKeptFields<T extends Record<string, unknown>>(built: T, kept: KeptFields | undefined): T {
  if (!kept || kept.length === 0) return built;
  const keys = Object.keys(built);
  const placed = new Map<string | null, KeptField[]>();
  for (const field of kept) {
    if (Object.hasOwn(built, field.key)) continue;
    let anchor: string | null = null;
    for (let i = field.after.length - 1; i >= 0; i--) {
      if (Object.hasOwn(built, field.after[i]!)) {
        anchor = field.after[i]!;
        break;
      }
    }
    if (!placed.has(anchor)) placed.set(anchor, []);
    placed.get(anchor)!.push(field);
  }
  const out: Record<string, unknown> = {};
  for (const f of placed.get(null) ?? []) out[f.key] = f.value;
  for (const key of keys) {
    out[key] = built[key];
    for (const f of placed.get(key) ?? []) out[f.key] = f.value;
  }
  return out as T;
}
