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

/** The splice that makes `after` from `before`, keeping their longest common ends; null when they are equal. */
export function spliceBetween(before: string, after: string): Splice | null {
  if (before === after) return null;
  const most = Math.min(before.length, after.length);
  let head = 0;
  while (head + STRETCH <= most && before.slice(head, head + STRETCH) === after.slice(head, head + STRETCH)) head += STRETCH;
  while (head < most && before.charCodeAt(head) === after.charCodeAt(head)) head++;
  if (head > 0 && isHigh(before.charCodeAt(head - 1))) head--;
  const rest = most - head;
  let tail = 0;
  while (
    tail + STRETCH <= rest &&
    before.slice(before.length - tail - STRETCH, before.length - tail) === after.slice(after.length - tail - STRETCH, after.length - tail)
  )
    tail += STRETCH;
  while (tail < rest && before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)) tail++;
  if (tail > 0 && isLow(before.charCodeAt(before.length - tail))) tail--;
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
