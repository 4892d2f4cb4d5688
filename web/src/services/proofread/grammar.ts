// The local grammar layer of proofreading: seven prose checks over a scene's plain text, run on
// this machine, each finding with its offsets in the text.
import { generateIssueId, type ProofreadIssue } from "./taxonomy";

interface Finding {
  check: keyof typeof CHECKS;
  ruleId: string;
  start: number;
  end: number;
  message: string;
  fix?: string;
}

const CHECKS = {
  passive: { category: "passive-voice", confidence: 0.6 },
  readability: { category: "readability", confidence: 0.5 },
  "repeated-words": { category: "repeated-words", confidence: 0.9 },
  "indefinite-article": { category: "indefinite-article", confidence: 0.85 },
  "sentence-spacing": { category: "sentence-spacing", confidence: 0.7 },
  quotes: { category: "quotes", confidence: 0.85 },
  contractions: { category: "contractions", confidence: 0.9 },
} as const;

const PARTICIPLES = new Set(
  (
    "arisen awoken backslid beaten become begun bent bet bid bidden bitten bled blown born borne bought bound bred broken brought built burnt burst cast caught chosen clung come cost crept cut dealt done drawn dreamt driven drunk dug dwelt eaten fallen fed felt fought found fled flung flown forbidden forecast forgotten forgiven forsaken frozen given gone got gotten ground grown hung heard hidden hit held hurt kept knelt known laid led leant leapt learnt left lent let lain lit lost made meant met mistaken misunderstood mown overcome overdone overtaken overthrown paid proven put quit read rid ridden rung risen run sawn said seen sought sold sent set sewn shaken shaved shaven shed shone shod shot shown shrunk shut sung sunk sat slain slept slid slung slit smelt sown spoken sped spelt spent spilt spun spat split spoilt spread sprung stood stolen stuck stung stunk strewn stridden struck strung striven sworn swept swollen swum swung taken taught torn told thought thriven thrown thrust trodden understood undertaken undergone undone upset woken worn woven wed wept wet won wound withdrawn withheld withstood wrung written abandoned accused admired adopted arrested asked attacked banned blamed called carried chased covered crushed defeated destroyed discovered dragged elected filled followed forced handed hated helped ignored injured invited killed kissed loved moved named noticed offered opened ordered owned painted pulled pushed raised released rescued robbed saved scared shocked signed stopped surprised trapped used visited warned watched wanted washed wrapped"
  ).split(" "),
);
const BE_FORMS = "am|are|were|being|is|been|was|be";

const CONTRACTIONS: Record<string, string> = {
  dont: "don\u2019t",
  doesnt: "doesn\u2019t",
  didnt: "didn\u2019t",
  isnt: "isn\u2019t",
  arent: "aren\u2019t",
  wasnt: "wasn\u2019t",
  werent: "weren\u2019t",
  havent: "haven\u2019t",
  hasnt: "hasn\u2019t",
  hadnt: "hadn\u2019t",
  couldnt: "couldn\u2019t",
  wouldnt: "wouldn\u2019t",
  shouldnt: "shouldn\u2019t",
  mustnt: "mustn\u2019t",
  neednt: "needn\u2019t",
  aint: "ain\u2019t",
  youre: "you\u2019re",
  youve: "you\u2019ve",
  theyre: "they\u2019re",
  theyve: "they\u2019ve",
  theyll: "they\u2019ll",
  weve: "we\u2019ve",
  wouldve: "would\u2019ve",
  couldve: "could\u2019ve",
  shouldve: "should\u2019ve",
  ive: "I\u2019ve",
  im: "I\u2019m",
  thats: "that\u2019s",
  whats: "what\u2019s",
};

interface Sentence {
  start: number;
  end: number;
  text: string;
}

/** Sentences of the text, ending after their closing marks. */
export function sentencesOf(text: string): Sentence[] {
  const out: Sentence[] = [];
  const boundary = /[.!?\u2026]+["'\u201d\u2019)\]]*(?=\s|[A-Z\u201c"]|$)/g;
  let start = 0;
  for (const m of text.matchAll(boundary)) {
    const end = m.index + m[0].length;
    if (text.slice(start, end).trim() !== "") out.push({ start, end, text: text.slice(start, end) });
    start = end;
  }
  if (text.slice(start).trim() !== "") out.push({ start, end: text.length, text: text.slice(start) });
  return out;
}

const WORD = /[A-Za-z\u00c0-\u024f]+(?:['\u2019][A-Za-z]+)*/g;

function syllables(word: string): number {
  const w = word.toLowerCase().replace(/[^a-z]/g, "");
  if (w.length <= 3) return 1;
  const groups = w.replace(/(?:[^laeiouy]es|ed|[^laeiouy]e)$/, "").replace(/^y/, "").match(/[aeiouy]{1,2}/g);
  return Math.max(1, groups?.length ?? 1);
}

/** Reading ages of one sentence by seven formulas. */
export function readingAges(sentence: string): number[] {
  const words = sentence.match(WORD) ?? [];
  const count = words.length;
  if (count === 0) return [];
  const letters = words.reduce((n, w) => n + w.replace(/[^A-Za-z]/g, "").length, 0);
  const syllableCounts = words.map(syllables);
  const totalSyllables = syllableCounts.reduce((a, b) => a + b, 0);
  const poly = syllableCounts.filter((n) => n >= 3).length;
  const hardPercent = (100 * poly) / count;
  // Long words stand in for words outside the easy-word lists.
  const unfamiliarPercent = (100 * words.filter((w) => w.length > 6).length) / count;
  const ari = 4.71 * (letters / count) + 0.5 * count - 21.43;
  const colemanLiau = 0.0588 * ((100 * letters) / count) - 0.296 * (100 / count) - 15.8;
  const daleChallScore = 0.1579 * hardPercent + 0.0496 * count + (hardPercent > 5 ? 3.6365 : 0);
  const daleChall = daleChallScore < 5 ? 4 : daleChallScore < 6 ? 5.5 : daleChallScore < 7 ? 7.5 : daleChallScore < 8 ? 9.5 : daleChallScore < 9 ? 11.5 : daleChallScore < 10 ? 14 : 16;
  const ease = 206.835 - 1.015 * count - 84.6 * (totalSyllables / count);
  const flesch = (100 - ease) / 10 + 5;
  const fog = 0.4 * (count + hardPercent);
  const smog = 1.043 * Math.sqrt(poly * 30) + 3.1291;
  const spache = 0.121 * count + 0.082 * unfamiliarPercent + 0.659;
  return [ari, colemanLiau, daleChall, flesch, fog, smog, spache].map((grade) => grade + 5);
}

function vowelSound(word: string): boolean | null {
  const w = word.toLowerCase();
  if (w === "") return null;
  if (/^(?:hour|honest|honou?r|heir|herb)/.test(w)) return true;
  if (/^(?:uni|use|usu|uti|ure|uri|ura|eu|ewe|one|once|ufo|ubi|uku)/.test(w)) return false;
  if (/^[aeiou]/.test(w)) return true;
  return false;
}

const matchCase = (expected: string, found: string) => (found[0] === found[0]!.toUpperCase() ? expected[0]!.toUpperCase() + expected.slice(1) : expected);

function findingsOf(text: string): Finding[] {
  const out: Finding[] = [];

  for (const m of text.matchAll(new RegExp(`\\b(?:${BE_FORMS})\\s+([A-Za-z]+)\\b`, "gi"))) {
    const participle = m[1]!;
    if (!PARTICIPLES.has(participle.toLowerCase())) continue;
    const start = m.index + m[0].length - participle.length;
    out.push({ check: "passive", ruleId: participle.toLowerCase().replace(/\s+/g, "-"), start, end: start + participle.length, message: `Don\u2019t use the passive voice: \u201c${participle}\u201d` });
  }

  for (const s of sentencesOf(text)) {
    // A sentence spoken in quotation marks starts after its opening mark.
    const lead = /^[\s\u201c"\u2018]*/.exec(s.text)![0].length;
    const trimmedStart = s.start + lead;
    const body = s.text.slice(lead).trimEnd();
    const words = body.match(WORD) ?? [];
    if (words.length >= 8) {
      const above = readingAges(body).filter((age) => age > 16).length;
      if (above >= 5) out.push({ check: "readability", ruleId: "readability", start: trimmedStart, end: trimmedStart + body.length, message: `Hard to read sentence (${above} of 7 readability measures put it above age 16)` });
    }
    const wordRe = /[A-Za-z]+/g;
    let previous: RegExpExecArray | null = null;
    for (let m = wordRe.exec(s.text); m; m = wordRe.exec(s.text)) {
      if (previous && previous[0].toLowerCase() === m[0].toLowerCase() && /^\s+$/.test(s.text.slice(previous.index + previous[0].length, m.index))) {
        const start = s.start + previous.index;
        const end = s.start + m.index + m[0].length;
        out.push({ check: "repeated-words", ruleId: m[0].toLowerCase(), start, end, message: `Expected \u201c${previous[0]}\u201d once, not twice`, fix: previous[0] });
      }
      previous = m;
    }
  }

  for (const m of text.matchAll(/\b(an?)(\s+)([A-Za-z][A-Za-z-]*)/gi)) {
    const article = m[1]!;
    const next = m[3]!;
    // Acronyms and single letters depend on how they are read.
    if (next === next.toUpperCase() || next.length === 1) continue;
    const vowel = vowelSound(next);
    if (vowel === null) continue;
    const isAn = article.toLowerCase() === "an";
    if (isAn === vowel) continue;
    const expected = matchCase(vowel ? "an" : "a", article);
    out.push({ check: "indefinite-article", ruleId: "article-sound", start: m.index, end: m.index + article.length, message: `Use \u201c${expected}\u201d before \u201c${next}\u201d, not \u201c${article}\u201d`, fix: expected });
  }

  for (const m of text.matchAll(/([.!?]["'\u201d\u2019)]*)( {2,})(?=\S)/g)) {
    const start = m.index + m[1]!.length;
    out.push({ check: "sentence-spacing", ruleId: "space", start, end: start + m[2]!.length, message: `Expected 1 space between sentences, not ${m[2]!.length}`, fix: " " });
  }

  for (const m of text.matchAll(/\b([A-Za-z]+)(?:'([A-Za-z]+))?\b/g)) {
    const joined = (m[1]! + (m[2] ?? "")).toLowerCase();
    const expected = CONTRACTIONS[joined];
    if (!expected) continue;
    if (m[2] === undefined && !/^(?:dont|doesnt|didnt|isnt|arent|wasnt|werent|havent|hasnt|hadnt|couldnt|wouldnt|shouldnt|mustnt|neednt|aint|youre|youve|theyre|theyve|weve|wouldve|couldve|shouldve)$/.test(joined)) continue;
    const word = m[0];
    out.push({
      check: "contractions",
      ruleId: m[2] === undefined ? "missing-apostrophe" : "straight-apostrophe",
      start: m.index,
      end: m.index + word.length,
      message: m[2] === undefined ? `Expected an apostrophe in \u201c${word}\u201d: \u201c${matchCase(expected, word)}\u201d` : `Use a typographic apostrophe in \u201c${word}\u201d`,
    });
  }

  const contractionApostrophes = new Set(out.filter((f) => f.check === "contractions" && f.ruleId === "straight-apostrophe").map((f) => text.indexOf("'", f.start)));
  for (let i = text.indexOf('"'); i >= 0; i = text.indexOf('"', i + 1)) out.push({ check: "quotes", ruleId: "quote", start: i, end: i + 1, message: "Use typographic quotation marks (\u201c and \u201d) instead of straight ones" });
  for (let i = text.indexOf("'"); i >= 0; i = text.indexOf("'", i + 1)) {
    if (contractionApostrophes.has(i)) continue;
    out.push({ check: "quotes", ruleId: "apostrophe", start: i, end: i + 1, message: "Use a typographic apostrophe or quotation mark (\u2019) instead of a straight one" });
  }
  out.push(...wrongKindQuotes(text));

  return out.sort((a, b) => a.start - b.start || a.end - b.end);
}

const LETTER = /\p{L}|\p{N}/u;

/**
 * Typographic quotation marks of the wrong kind for their nesting level: double marks outside,
 * single marks within them, double again within those. A right single mark closes a quote only
 * when a left single mark is open; otherwise it is an apostrophe.
 */
function wrongKindQuotes(text: string): Finding[] {
  const out: Finding[] = [];
  const open: { level: number; mark: string }[] = [];
  const flag = (i: number, level: number, opening: boolean) => {
    const expected = level % 2 === 0 ? (opening ? "\u201c" : "\u201d") : opening ? "\u2018" : "\u2019";
    out.push({ check: "quotes", ruleId: "quote", start: i, end: i + 1, message: `Expected \u201c${expected}\u201d for a quotation ${level % 2 === 0 ? "" : "inside a quotation "}but found \u201c${text[i]}\u201d` });
  };
  for (let i = 0; i < text.length; i++) {
    const c = text[i]!;
    if (c === "\u201c" || c === "\u2018") {
      const level = open.length;
      if ((level % 2 === 0) !== (c === "\u201c")) flag(i, level, true);
      open.push({ level, mark: c });
    } else if (c === "\u201d" || (c === "\u2019" && open.at(-1)?.mark === "\u2018" && !(LETTER.test(text[i - 1] ?? "") && LETTER.test(text[i + 1] ?? "")))) {
      const top = open.pop();
      if (top && (top.level % 2 === 0) !== (c === "\u201d")) flag(i, top.level, false);
    }
  }
  return out;
}

/** The grammar issues of a plain text; an empty list for short texts and on any failure. */
export async function checkGrammar(plainText: string): Promise<ProofreadIssue[]> {
  if (!plainText || plainText.length < 10) return [];
  try {
    const issues: ProofreadIssue[] = [];
    for (const f of findingsOf(plainText)) {
      if (f.start < 0 || f.end <= f.start || f.end > plainText.length) continue;
      const { category, confidence } = CHECKS[f.check];
      const span = plainText.slice(f.start, f.end);
      const rule = `${f.check}:${f.ruleId}`;
      const fix = f.fix !== undefined && (f.check !== "repeated-words" || span.split(/\s+/).length === 2) ? f.fix : undefined;
      issues.push({
        id: generateIssueId("grammar", rule, span, issues.length),
        layer: "grammar",
        category,
        severity: "warning",
        message: f.message || "Grammar issue detected",
        details: null,
        span,
        rangeStart: f.start,
        rangeEnd: f.end,
        replacement: fix ?? null,
        replacements: fix === undefined ? [] : [fix],
        rule,
        confidence,
      });
    }
    return issues;
  } catch (error) {
    console.warn("Grammar check failed:", error);
    return [];
  }
}

/** The text of scene HTML as its text nodes joined without separators; offsets point into it. */
export function htmlToPlainText(html: string): string {
  if (!html) return "";
  return new DOMParser().parseFromString(`<body>${html}</body>`, "text/html").body.textContent ?? "";
}
