// Values keyed by document positions (as strings, the keys the spell checker's paragraphs have),
// kept as runs over arrays shared with earlier maps, each run moved by one shift. An edit that
// moves every paragraph below it moves a run, not each entry, and a copy copies the runs only.

/** Entries lo..hi-1 of shared arrays; entry i's key is keys[i] + shift, its value exact at origins[i]. */
interface Run<V> {
  readonly keys: readonly number[];
  readonly origins: readonly number[];
  readonly values: readonly V[];
  readonly lo: number;
  readonly hi: number;
  readonly shift: number;
}

/** Past this many runs the map is made one run again. */
const RUNS_MAX = 64;
/** More changes than this at once build the map afresh instead of run by run. */
const CHANGES_IN_PART_MAX = 32;

const single = <V>(key: number, value: V, origin = key): Run<V> => ({ keys: [key], origins: [origin], values: [value], lo: 0, hi: 1, shift: 0 });
const view = <V>(run: Run<V>, lo: number, hi: number): Run<V> | null => (lo < hi ? { ...run, lo, hi } : null);
const firstKey = <V>(run: Run<V>) => run.keys[run.lo]! + run.shift;
const lastKey = <V>(run: Run<V>) => run.keys[run.hi - 1]! + run.shift;

/** The first index in lo..hi of keys whose key (+ shift) is not below `key`. */
function lowerBound(keys: readonly number[], lo: number, hi: number, key: number): number {
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (keys[mid]! < key) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** Pairs of keys [from, to] as numbers: from₀, to₀, from₁, to₁, … */
export function movesOf(pairs: readonly (readonly [from: string, to: string])[]): Float64Array {
  const moves = new Float64Array(pairs.length * 2);
  for (let k = 0; k < pairs.length; k++) {
    moves[2 * k] = Number(pairs[k]![0]);
    moves[2 * k + 1] = Number(pairs[k]![1]);
  }
  return moves;
}

export class PositionMap<V> extends Map<string, V> {
  private runs: Run<V>[] = [];
  private count = 0;

  /** `move` gives a value as it is `shift` further on (none: values do not move with their keys). */
  constructor(private readonly move?: (value: V, shift: number) => V) {
    super();
  }

  /** A copy sharing this map's entries. */
  copy(): PositionMap<V> {
    const out = this.empty();
    out.runs = [...this.runs];
    out.count = this.count;
    return out;
  }

  /** A map of the same kind with no entries. */
  protected empty(): PositionMap<V> {
    return new PositionMap<V>(this.move);
  }

  /** Puts `map`'s entries into this one (which must be empty), as they are read from it. */
  protected fill(map: ReadonlyMap<string, V>): this {
    if (map instanceof PositionMap) {
      this.runs = [...(map as PositionMap<V>).runs];
      this.count = map.size;
      return this;
    }
    const entries = [...map].map(([key, value]) => [Number(key), value] as const).sort((a, b) => a[0] - b[0]);
    this.runs = entries.length > 0 ? [{ keys: entries.map((e) => e[0]), origins: entries.map((e) => e[0]), values: entries.map((e) => e[1]), lo: 0, hi: entries.length, shift: 0 }] : [];
    this.count = entries.length;
    return this;
  }

  /**
   * A map of the entries named by `kept`, each moved from the key it has here to its new key
   * (its value moved as far); the others are left out. Pairs in order of their keys cost a run
   * each where they keep moving alike.
   */
  kept(kept: readonly (readonly [from: string, to: string])[]): PositionMap<V> {
    return this.keptMoves(movesOf(kept));
  }

  /** `kept` of the pairs as `movesOf` gives them. */
  keptMoves(moves: Float64Array): PositionMap<V> {
    const runs: Run<V>[] = [];
    // The run being made: entries lo..hi-1 of `source`, moved by `shift`.
    let source: Run<V> | null = null;
    let lo = 0;
    let hi = 0;
    let shift = 0;
    let r = 0;
    let i = this.runs[0]?.lo ?? 0;
    let count = 0;
    for (let k = 0; k < moves.length; k += 2) {
      const from = moves[k]!;
      const to = moves[k + 1]!;
      if (k > 0 && (from <= moves[k - 2]! || to <= moves[k - 1]!)) return this.keptOneByOne(moves);
      // The cursor moves on to the first entry not below `from`: the next one, mostly.
      let run = this.runs[r];
      while (run && lastKey(run) < from) {
        run = this.runs[++r];
        i = run?.lo ?? 0;
      }
      if (!run) continue;
      if (i >= run.hi || run.keys[i]! + run.shift !== from) {
        i = lowerBound(run.keys, i, run.hi, from - run.shift);
        if (i >= run.hi || run.keys[i]! + run.shift !== from) continue;
      }
      const moved = run.shift + to - from;
      if (source === run && hi === i && shift === moved) hi = i + 1;
      else {
        if (source) runs.push({ ...source, lo, hi, shift });
        source = run;
        lo = i;
        hi = i + 1;
        shift = moved;
      }
      count += 1;
      i += 1;
    }
    if (source) runs.push({ ...(source as Run<V>), lo, hi, shift });
    const out = this.empty();
    out.runs = runs;
    out.count = count;
    out.compact();
    return out;
  }

  /**
   * A map of the entries whose keys lie in the spans given as (from, to, shift) triples, ascending
   * and apart in their keys and in their keys moved, each moved by its span's shift; the others are
   * left out. Costs the spans and the runs, not the entries.
   */
  keptSpans(spans: Float64Array): PositionMap<V> {
    const runs: Run<V>[] = [];
    let count = 0;
    for (let k = 0; k < spans.length; k += 3) {
      const from = spans[k]!;
      const to = spans[k + 1]!;
      const by = spans[k + 2]!;
      for (const run of this.runs) {
        if (lastKey(run) < from || firstKey(run) >= to) continue;
        const lo = lowerBound(run.keys, run.lo, run.hi, from - run.shift);
        const hi = lowerBound(run.keys, lo, run.hi, to - run.shift);
        if (lo >= hi) continue;
        const last = runs[runs.length - 1];
        if (last && last.keys === run.keys && last.hi === lo && last.shift === run.shift + by) runs[runs.length - 1] = { ...last, hi };
        else runs.push({ ...run, lo, hi, shift: run.shift + by });
        count += hi - lo;
      }
    }
    const out = this.empty();
    out.runs = runs;
    out.count = count;
    out.compact();
    return out;
  }

  /** `keptMoves` for pairs out of order: entry by entry. */
  private keptOneByOne(moves: Float64Array): PositionMap<V> {
    const changes = new Map<number, { value: V; origin: number } | undefined>();
    for (let k = 0; k < moves.length; k += 2) {
      const at = this.locate(moves[k]!);
      if (!at) continue;
      const run = this.runs[at.r]!;
      changes.set(moves[k + 1]!, { value: run.values[at.i]!, origin: run.origins[at.i]! });
    }
    return this.empty().rebuilt(changes);
  }

  /** Sets (a value) or deletes (undefined) the entries of `changes` at once. */
  update(changes: ReadonlyMap<string, V | undefined>): this {
    if (changes.size > CHANGES_IN_PART_MAX) {
      const all = new Map<number, { value: V; origin: number } | undefined>();
      for (const [key, value] of changes) all.set(Number(key), value === undefined ? undefined : { value, origin: Number(key) });
      return this.rebuilt(all);
    }
    for (const [key, value] of changes) {
      if (value === undefined) this.delete(key);
      else this.set(key, value);
    }
    return this;
  }

  /** This map's entries with `changes` put over them, as one run. */
  private rebuilt(changes: ReadonlyMap<number, { value: V; origin: number } | undefined>): this {
    const entries: [number, number, V][] = [];
    for (const run of this.runs) {
      for (let i = run.lo; i < run.hi; i++) {
        const key = run.keys[i]! + run.shift;
        if (!changes.has(key)) entries.push([key, run.origins[i]!, run.values[i]!]);
      }
    }
    for (const [key, change] of changes) if (change !== undefined) entries.push([key, change.origin, change.value]);
    entries.sort((a, b) => a[0] - b[0]);
    this.runs = entries.length > 0 ? [{ keys: entries.map((e) => e[0]), origins: entries.map((e) => e[1]), values: entries.map((e) => e[2]), lo: 0, hi: entries.length, shift: 0 }] : [];
    this.count = entries.length;
    return this;
  }

  /** The run and index of `key`'s entry, or null. */
  private locate(key: number): { r: number; i: number } | null {
    let lo = 0;
    let hi = this.runs.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (lastKey(this.runs[mid]!) < key) lo = mid + 1;
      else hi = mid;
    }
    const run = this.runs[lo];
    if (!run || firstKey(run) > key) return null;
    const i = lowerBound(run.keys, run.lo, run.hi, key - run.shift);
    return i < run.hi && run.keys[i]! + run.shift === key ? { r: lo, i } : null;
  }

  private valueAt(run: Run<V>, i: number): V {
    const value = run.values[i]!;
    const by = run.keys[i]! + run.shift - run.origins[i]!;
    return by === 0 || !this.move ? value : this.move(value, by);
  }

  /** Past RUNS_MAX runs, the entries are made one run. */
  private compact(): void {
    if (this.runs.length <= RUNS_MAX) return;
    this.rebuilt(new Map());
  }

  override get(key: string): V | undefined {
    const at = this.locate(Number(key));
    return at ? this.valueAt(this.runs[at.r]!, at.i) : undefined;
  }

  override has(key: string): boolean {
    return this.locate(Number(key)) !== null;
  }

  override set(keyText: string, value: V): this {
    const key = Number(keyText);
    const at = this.locate(key);
    if (at) {
      const run = this.runs[at.r]!;
      this.runs.splice(at.r, 1, ...[view(run, run.lo, at.i), single(key, value), view(run, at.i + 1, run.hi)].filter((x) => x !== null));
    } else {
      // The first run ending at or after the key: the new entry goes before it, or inside it.
      let r = 0;
      while (r < this.runs.length && lastKey(this.runs[r]!) < key) r++;
      const run = this.runs[r];
      if (run && firstKey(run) < key) {
        const i = lowerBound(run.keys, run.lo, run.hi, key - run.shift);
        this.runs.splice(r, 1, view(run, run.lo, i)!, single(key, value), view(run, i, run.hi)!);
      } else {
        this.runs.splice(r, 0, single(key, value));
      }
      this.count += 1;
    }
    this.compact();
    return this;
  }

  override delete(keyText: string): boolean {
    const at = this.locate(Number(keyText));
    if (!at) return false;
    const run = this.runs[at.r]!;
    this.runs.splice(at.r, 1, ...[view(run, run.lo, at.i), view(run, at.i + 1, run.hi)].filter((x) => x !== null));
    this.count -= 1;
    this.compact();
    return true;
  }

  override clear(): void {
    this.runs = [];
    this.count = 0;
  }

  override get size(): number {
    return this.count;
  }

  override *entries(): MapIterator<[string, V]> {
    for (const run of this.runs) for (let i = run.lo; i < run.hi; i++) yield [String(run.keys[i]! + run.shift), this.valueAt(run, i)];
  }

  override *keys(): MapIterator<string> {
    for (const run of this.runs) for (let i = run.lo; i < run.hi; i++) yield String(run.keys[i]! + run.shift);
  }

  override *values(): MapIterator<V> {
    for (const run of this.runs) for (let i = run.lo; i < run.hi; i++) yield this.valueAt(run, i);
  }

  override [Symbol.iterator](): MapIterator<[string, V]> {
    return this.entries();
  }

  override forEach(callback: (value: V, key: string, map: Map<string, V>) => void, thisArg?: unknown): void {
    for (const [key, value] of this.entries()) callback.call(thisArg, value, key, this);
  }
}
