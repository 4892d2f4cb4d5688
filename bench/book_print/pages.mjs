// The pages of a typeset book as poppler reads them: each page's text lines with their boxes,
// parted by the page's margins into the running head (above the text area), the folio (below
// it) and the body. The book-print measurement and the book-print e2e test read PDFs through it.
import { execFileSync } from 'node:child_process';

const unescape = (t) =>
  t.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&apos;|&#39;/g, "'").replace(/&amp;/g, '&');
const attr = (tag, name) => Number(new RegExp(`\\b${name}="([^"]*)"`).exec(tag)[1]);

// The baseline of a line, as the bottom of its box: the bottom most of its words share (a word
// in another face may reach lower), the lowest among the most shared.
function baselineOf(words) {
  const counts = new Map();
  for (const w of words) {
    const y = Math.round(w.yMax * 100) / 100;
    counts.set(y, (counts.get(y) ?? 0) + 1);
  }
  let best = null;
  for (const [y, n] of counts) if (best === null || n > best[1] || (n === best[1] && y > best[0])) best = [y, n];
  return best[0];
}

/**
 * The pages of `pdf`: {number, width, height, head, body, foot}, each of the last three a list of
 * lines {text, xMin, yMin, xMax, yMax, baseline} from the top down (points, y growing down).
 * A line wholly above the top margin is the running head, one wholly below the bottom margin the
 * folio; `margins` gives {top, bottom} in points.
 */
export function readPages(pdf, margins) {
  const xml = execFileSync('pdftotext', ['-bbox-layout', pdf, '-'], { encoding: 'utf8', maxBuffer: 1 << 30 });
  const pages = [];
  for (const page of xml.matchAll(/<page ([^>]*)>([\s\S]*?)<\/page>/g)) {
    const width = attr(page[1], 'width');
    const height = attr(page[1], 'height');
    const lines = [];
    for (const line of page[2].matchAll(/<line ([^>]*)>([\s\S]*?)<\/line>/g)) {
      const words = [...line[2].matchAll(/<word ([^>]*)>([\s\S]*?)<\/word>/g)].map((w) => ({
        yMax: attr(w[1], 'yMax'),
        text: unescape(w[2]),
      }));
      if (!words.length) continue;
      lines.push({
        text: words.map((w) => w.text).join(' '),
        xMin: attr(line[1], 'xMin'),
        yMin: attr(line[1], 'yMin'),
        xMax: attr(line[1], 'xMax'),
        yMax: attr(line[1], 'yMax'),
        baseline: baselineOf(words),
      });
    }
    lines.sort((a, b) => a.baseline - b.baseline || a.xMin - b.xMin);
    const head = lines.filter((l) => l.yMax <= margins.top);
    const foot = lines.filter((l) => l.yMin >= height - margins.bottom);
    const body = lines.filter((l) => !head.includes(l) && !foot.includes(l));
    pages.push({ number: pages.length + 1, width, height, head, body, foot });
  }
  return pages;
}

/**
 * The body lines of a page merged into rows: pieces poppler reads as lines of their own on one
 * baseline (a drop cap's neighbours, a justified line split in two) become one row.
 */
export function bodyRows(page, tolerance = 0.5) {
  const rows = [];
  for (const l of page.body) {
    const last = rows[rows.length - 1];
    if (last && Math.abs(l.baseline - last.baseline) <= tolerance) last.text += ` ${l.text}`;
    else rows.push({ baseline: l.baseline, text: l.text });
  }
  return rows;
}

/** The page margins of the program's trim sizes with facing pages (top and bottom, in points). */
export const FACING_MARGINS = {
  '5x8': { top: 54, bottom: 54 },
  a5: { top: 54, bottom: 54 },
  '6x9': { top: 72, bottom: 72 },
  'us-letter': { top: 72, bottom: 72 },
  '5.5x8.5': { top: 61.2, bottom: 61.2 },
};
