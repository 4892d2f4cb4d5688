// A spell checker over dictionaries in the Hunspell format (an affix file and a word list):
// prefixes and suffixes with their conditions and cross products, compound rules (the ordinal
// numbers), words only valid inside compounds, words never suggested, input conversion, and
// suggestions from the replacement table and single edits over the TRY letters.

interface Affix {
  flag: string;
  strip: string;
  add: string;
  condition: RegExp | null;
  crossProduct: boolean;
  /** Flags the affixed form carries on (continuation classes). */
  flags: string;
}

export interface SpellChecker {
  correct(word: string): boolean;
  suggest(word: string, limit?: number): string[];
  add(word: string): void;
}

const MAX_COMPOUND_PARTS = 12;

/** The flags of a word list entry ("word/flags"); single-character flags only. */
function splitEntry(line: string): [string, string] {
  // A slash escaped with a backslash belongs to the word.
  let i = 0;
  while ((i = line.indexOf("/", i)) >= 0) {
    if (i > 0 && line[i - 1] === "\\") {
      i++;
      continue;
    }
    return [line.slice(0, i).replace(/\\\//g, "/"), line.slice(i + 1)];
  }
  return [line.replace(/\\\//g, "/"), ""];
}

function conditionOf(pattern: string, suffix: boolean): RegExp | null {
  if (pattern === "." || pattern === "") return null;
  // Conditions use only letters, "." and bracket classes, which read the same as a pattern.
  const source = pattern.replace(/[*+?${}()|\\]/g, (c) => `\\${c}`);
  return new RegExp(suffix ? `${source}$` : `^${source}`);
}

export function createSpellChecker(affText: string, dicText: string): SpellChecker {
  const prefixes: Affix[] = [];
  const suffixes: Affix[] = [];
  const replacements: [string, string][] = [];
  const compoundRules: string[] = [];
  const conversions: [string, string][] = [];
  let tryChars = "";
  let noSuggest = "";
  let onlyInCompound = "";
  let compoundMin = 3;
  const headers = new Map<string, { cross: boolean }>();

  for (const raw of affText.split(/\r?\n/)) {
    const line = raw.replace(/\s+#.*$/, "").trim();
    if (line === "" || line.startsWith("#")) continue;
    const parts = line.split(/\s+/);
    const [key] = parts;
    switch (key) {
      case "TRY":
        tryChars = parts[1] ?? "";
        break;
      case "NOSUGGEST":
        noSuggest = parts[1] ?? "";
        break;
      case "ONLYINCOMPOUND":
        onlyInCompound = parts[1] ?? "";
        break;
      case "COMPOUNDMIN":
        compoundMin = Number(parts[1]) || 1;
        break;
      case "COMPOUNDRULE":
        if (parts.length >= 2 && !/^\d+$/.test(parts[1]!)) compoundRules.push(parts[1]!);
        break;
      case "ICONV":
        if (parts.length >= 3) conversions.push([parts[1]!, parts[2]!]);
        break;
      case "REP":
        if (parts.length >= 3) replacements.push([parts[1]!.replace(/_/g, " "), parts[2]!.replace(/_/g, " ")]);
        break;
      case "PFX":
      case "SFX": {
        const suffix = key === "SFX";
        const flag = parts[1]!;
        const id = `${key}${flag}`;
        if (!headers.has(id)) {
          headers.set(id, { cross: parts[2] === "Y" });
          break;
        }
        if (parts.length < 4) break;
        const [addText, flags = ""] = parts[3]!.split("/");
        const affix: Affix = {
          flag,
          strip: parts[2] === "0" ? "" : parts[2]!,
          add: addText === "0" ? "" : addText!,
          condition: conditionOf(parts[4] ?? ".", suffix),
          crossProduct: headers.get(id)!.cross,
          flags,
        };
        (suffix ? suffixes : prefixes).push(affix);
        break;
      }
    }
  }

  const words = new Map<string, string[]>();
  const lines = dicText.split(/\r?\n/);
  for (let i = 1; i < lines.length; i++) {
    const line = lines[i]!.trim();
    if (line === "") continue;
    const [word, flags] = splitEntry(line);
    const list = words.get(word);
    if (list) list.push(flags);
    else words.set(word, [flags]);
  }

  const suffixesByEnd = new Map<string, Affix[]>();
  for (const s of suffixes) {
    const list = suffixesByEnd.get(s.add);
    if (list) list.push(s);
    else suffixesByEnd.set(s.add, [s]);
  }
  const maxSuffix = Math.max(0, ...suffixes.map((s) => s.add.length));

  const convert = (word: string) => conversions.reduce((w, [from, to]) => w.split(from).join(to), word);
  const standalone = (flags: string) => !onlyInCompound || !flags.includes(onlyInCompound);

  /** Whether `word` is a dictionary entry carrying `flag` (or any standalone entry when no flag). */
  function entryWith(word: string, test: (flags: string) => boolean): boolean {
    const list = words.get(word);
    return !!list && list.some(test);
  }

  function suffixed(word: string, needPrefixFlag: string | null): boolean {
    for (let len = 0; len <= Math.min(maxSuffix, word.length - 1); len++) {
      const candidates = suffixesByEnd.get(word.slice(word.length - len));
      if (!candidates) continue;
      for (const s of candidates) {
        const base = word.slice(0, word.length - len) + s.strip;
        if (base === "" || (s.condition && !s.condition.test(base))) continue;
        if (needPrefixFlag !== null && !s.crossProduct) continue;
        if (entryWith(base, (f) => f.includes(s.flag) && standalone(f) && (needPrefixFlag === null || f.includes(needPrefixFlag)))) return true;
      }
    }
    return false;
  }

  function prefixed(word: string): boolean {
    for (const p of prefixes) {
      if (!word.startsWith(p.add) || word.length <= p.add.length) continue;
      const base = p.strip + word.slice(p.add.length);
      if (p.condition && !p.condition.test(base)) continue;
      if (entryWith(base, (f) => f.includes(p.flag) && standalone(f))) return true;
      if (p.crossProduct && suffixed(base, p.flag)) return true;
    }
    return false;
  }

  /** Compound rules: the word splits into entries whose flags follow one of the rule patterns. */
  const rulePatterns = compoundRules.map((rule) => {
    const items: { flag: string; many: boolean }[] = [];
    for (let i = 0; i < rule.length; i++) {
      if (rule[i + 1] === "*") {
        items.push({ flag: rule[i]!, many: true });
        i++;
      } else items.push({ flag: rule[i]!, many: false });
    }
    return items;
  });
  const ruleFlags = new Set(compoundRules.join("").replace(/[*?]/g, ""));

  function compound(word: string): boolean {
    if (rulePatterns.length === 0) return false;
    const matches = (parts: string[][], items: { flag: string; many: boolean }[], p: number, r: number): boolean => {
      if (r === items.length) return p === parts.length;
      const item = items[r]!;
      if (item.many && matches(parts, items, p, r + 1)) return true;
      if (p < parts.length && parts[p]!.some((f) => f.includes(item.flag))) {
        return item.many ? matches(parts, items, p + 1, r) : matches(parts, items, p + 1, r + 1);
      }
      return false;
    };
    const walk = (start: number, parts: string[][]): boolean => {
      if (start === word.length) return parts.length >= 2 && rulePatterns.some((items) => matches(parts, items, 0, 0));
      if (parts.length >= MAX_COMPOUND_PARTS) return false;
      for (let end = start + compoundMin; end <= word.length; end++) {
        const list = words.get(word.slice(start, end));
        if (!list) continue;
        const useful = list.filter((f) => [...f].some((c) => ruleFlags.has(c)));
        if (useful.length && walk(end, [...parts, useful])) return true;
      }
      return false;
    };
    return walk(0, []);
  }

  function correctAsIs(word: string): boolean {
    return entryWith(word, standalone) || suffixed(word, null) || prefixed(word) || compound(word);
  }

  function correct(input: string): boolean {
    const word = convert(input);
    if (word === "") return true;
    if (correctAsIs(word)) return true;
    const lower = word.toLowerCase();
    if (word === word.toUpperCase() && word !== lower) {
      const capital = lower[0]!.toUpperCase() + lower.slice(1);
      return correctAsIs(lower) || correctAsIs(capital);
    }
    if (word[0] !== word[0]!.toLowerCase() && word.slice(1) === word.slice(1).toLowerCase()) return correctAsIs(lower);
    return false;
  }

  const suggestable = (w: string) => correct(w) && !(noSuggest && (words.get(w) ?? words.get(w.toLowerCase()) ?? []).some((f) => f.includes(noSuggest)));

  function suggest(input: string, limit = 5): string[] {
    const word = convert(input);
    const out: string[] = [];
    const seen = new Set<string>([word]);
    const capital = word[0] !== undefined && word[0] !== word[0].toLowerCase();
    const offer = (candidate: string) => {
      if (out.length >= limit || seen.has(candidate)) return;
      seen.add(candidate);
      const parts = candidate.split(" ");
      if (parts.every((p) => p !== "" && suggestable(p))) out.push(candidate);
    };
    const base = capital ? word.toLowerCase() : word;
    const shape = (w: string) => (capital ? w[0]!.toUpperCase() + w.slice(1) : w);
    for (const [from, to] of replacements) {
      for (let i = base.indexOf(from); i >= 0; i = base.indexOf(from, i + 1)) offer(shape(base.slice(0, i) + to + base.slice(i + from.length)));
    }
    for (let i = 0; i + 1 < base.length; i++) offer(shape(base.slice(0, i) + base[i + 1] + base[i] + base.slice(i + 2)));
    const letters = tryChars.replace(/[A-Z]/g, "");
    for (let i = 0; i < base.length; i++) offer(shape(base.slice(0, i) + base.slice(i + 1)));
    for (let i = 0; i < base.length; i++) for (const c of letters) offer(shape(base.slice(0, i) + c + base.slice(i + 1)));
    for (let i = 0; i <= base.length; i++) for (const c of letters) offer(shape(base.slice(0, i) + c + base.slice(i)));
    for (let i = 1; i < base.length; i++) offer(shape(`${base.slice(0, i)} ${base.slice(i)}`));
    return out;
  }

  return {
    correct,
    suggest,
    add(word) {
      if (!words.has(word)) words.set(word, [""]);
    },
  };
}
