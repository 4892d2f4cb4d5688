// A change of a text as one replaced stretch: `removed` units from `at` give way to `text`.
// Offsets are in UTF-16 units and never fall between the two halves of a surrogate pair.

export interface Splice {
  at: number;
  removed: number;
  text: string;
}

const isHigh = (code: number) => code >= 0xd800 && code <= 0xdbff;
const isLow = (code: number) => code >= 0xdc00 && code <= 0xdfff;

// Compared a stretch at a time before a character at a time: a long text differs in few places.
const STRETCH = 4096;

/** How many characters the comparisons of texts looked at since the page started (tests read it). */
export let charsCompared = 0;

// The lengths of the common start and end of before[b0, b1) and after[a0, a1), never between the
// halves of a surrogate pair and together no longer than the shorter stretch.
function commonEnds(before: string, b0: number, b1: number, after: string, a0: number, a1: number): [number, number] {
  const most = Math.min(b1 - b0, a1 - a0);
  let head = 0;
  while (head + STRETCH <= most && before.slice(b0 + head, b0 + head + STRETCH) === after.slice(a0 + head, a0 + head + STRETCH)) head += STRETCH;
  while (head < most && before.charCodeAt(b0 + head) === after.charCodeAt(a0 + head)) head++;
  if (head > 0 && isHigh(before.charCodeAt(b0 + head - 1))) head--;
  const rest = most - head;
  let tail = 0;
  while (tail + STRETCH <= rest && before.slice(b1 - tail - STRETCH, b1 - tail) === after.slice(a1 - tail - STRETCH, a1 - tail)) tail += STRETCH;
  while (tail < rest && before.charCodeAt(b1 - 1 - tail) === after.charCodeAt(a1 - 1 - tail)) tail++;
  if (tail > 0 && isLow(before.charCodeAt(b1 - tail))) tail--;
  charsCompared += Math.min(most, head + tail + 2 * STRETCH);
  return [head, tail];
}

/** The splice that makes `after` from `before`, keeping their longest common ends; null when they are equal. */
export function spliceBetween(before: string, after: string): Splice | null {
  if (before === after) return null;
  const [head, tail] = commonEnds(before, 0, before.length, after, 0, after.length);
  return { at: head, removed: before.length - head - tail, text: after.slice(head, after.length - tail) };
}

/** `text` with the splice made. */
export function applySplice(text: string, splice: Splice): string {
  return text.slice(0, splice.at) + splice.text + text.slice(splice.at + splice.removed);
}

/**
 * A text's place in a line of reads: the read it is, and, when it was made from the read before
 * by a splice, that read and the splice. Lets a follower of the reads skip comparing the texts.
 */
export interface TextEdit {
  read: number;
  from?: number;
  splice?: Splice;
}

// Past this many levels of halving, the rest of a stretch goes as one splice.
const SPLIT_DEPTH = 8;
const PROBE = 64;

/**
 * Splices that make `after` from `before`, in order and apart, their offsets in `before`: where
 * the texts differ in several places far apart (a file's header and a paragraph), one splice for
 * each. The stretch between the common ends is halved at a probe of `before`'s text found in
 * `after` near the same place; a stretch where it is not found goes as one splice. Empty for equal texts.
 */
export function splicesBetween(before: string, after: string): Splice[] {
  const out: Splice[] = [];
  const slack = Math.abs(after.length - before.length) + PROBE;
  const walk = (b0: number, b1: number, a0: number, a1: number, depth: number): void => {
    const [head, tail] = commonEnds(before, b0, b1, after, a0, a1);
    b0 += head;
    a0 += head;
    b1 -= tail;
    a1 -= tail;
    if (b0 === b1 && a0 === a1) return;
    if (depth < SPLIT_DEPTH && b1 - b0 > 4 * PROBE && a1 - a0 > 4 * PROBE) {
      let c = b0 + ((b1 - b0) >> 1);
      if (isLow(before.charCodeAt(c))) c++;
      const probe = before.slice(c, c + PROBE);
      const near = a0 + (c - b0);
      const from = Math.max(a0, near - slack);
      const q = after.indexOf(probe, from);
      charsCompared += (q === -1 ? after.length : q + PROBE) - from;
      if (q !== -1 && q + PROBE <= a1 && q <= near + slack) {
        walk(b0, c, a0, q, depth + 1);
        walk(c, b1, q, a1, depth + 1);
        return;
      }
    }
    out.push({ at: b0, removed: b1 - b0, text: after.slice(a0, a1) });
  };
  walk(0, before.length, 0, after.length, 0);
  return out;
}

/** `text` with the splices made, as `splicesBetween` gives them. */
export function applySplices(text: string, splices: readonly Splice[]): string {
  const parts: string[] = [];
  let at = 0;
  for (const s of splices) {
    parts.push(text.slice(at, s.at), s.text);
    at = s.at + s.removed;
  }
  parts.push(text.slice(at));
  return parts.join("");
}

// Texts made from another by splices their maker knew (a file written again with one paragraph
// changed), the last few: the next send of such a text need not compare the two.
const MADE_KEPT = 8;
const made: { before: string; after: string; splices: readonly Splice[] }[] = [];

// The stretch around the last splice that `applySplicesInTurn` edits, and how far it may grow.
const WINDOW = 4096;

/**
 * `text` with splices made one after another, each at an offset of the text the ones before made.
 * A run of nearby splices edits a short stretch between the text's untouched head and tail, so
 * that the long text is joined again only when a splice falls outside it, not once a splice.
 */
export function applySplicesInTurn(text: string, splices: readonly Splice[]): string {
  let head = "";
  let mid = text;
  let tail = "";
  for (const s of splices) {
    const at = s.at - head.length;
    if (at < 0 || at + s.removed > mid.length || mid.length > 4 * WINDOW) {
      const whole = head + mid + tail;
      const from = Math.max(0, s.at - WINDOW);
      const to = Math.min(whole.length, s.at + s.removed + WINDOW);
      head = whole.slice(0, from);
      mid = whole.slice(from, to);
      tail = whole.slice(to);
    }
    mid = applySplice(mid, { ...s, at: s.at - head.length });
  }
  return head + mid + tail;
}

/** Records that `after` is `before` with `splices` made (as `splicesBetween` gives them). */
export function noteSplices(before: string, after: string, splices: readonly Splice[]): void {
  const at = made.findIndex((m) => m.after === after);
  if (at >= 0) made.splice(at, 1);
  made.unshift({ before, after, splices });
  made.length = Math.min(made.length, MADE_KEPT);
}

/** The text `after` was recorded as made from, with the splices, or null. */
export function madeFrom(after: string): { before: string; splices: readonly Splice[] } | null {
  for (const m of made) if (m.after.length === after.length && m.after === after) return m;
  return null;
}

/** The splices recorded that make `after` from `before`, or null. */
export function knownSplices(before: string, after: string): readonly Splice[] | null {
  const m = madeFrom(after);
  return m && m.before.length === before.length && m.before === before ? m.splices : null;
}

/** The length of `text` with the splices made. */
export const splicedLength = (length: number, splices: readonly Splice[]): number => splices.reduce((n, s) => n - s.removed + s.text.length, length);
