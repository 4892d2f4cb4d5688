// Labels and geometry of the insights charts: axis labels, the squarified treemap, arcs and
// the monotone curve of the area graphs.

/** Colours of the donut segments and storyline blocks, repeating after eight. */
export const CHART_PALETTE = ["var(--color-accent)", "#e67e22", "#27ae60", "#8e44ad", "#e74c3c", "#2980b9", "#f39c12", "#1abc9c"] as const;
export const paletteColour = (i: number): string => CHART_PALETTE[i % CHART_PALETTE.length]!;

/** A number with the web view's digit grouping. */
export const formatNumber = (n: number): string => n.toLocaleString();

/** A histogram bound: as is below 1000, else thousands with "k" (one decimal unless whole). */
export function boundLabel(n: number): string {
  if (n < 1000) return String(n);
  if (n % 1000 === 0) return `${n / 1000}k`;
  return `${(Math.round(n / 100) / 10).toFixed(1)}k`;
}

export const binLabel = (bin: { min: number; max: number }): string => `${boundLabel(bin.min)}–${boundLabel(bin.max)}`;

/** A bar label longer than `max` characters keeps its first `max − 1` and "…". */
export const truncateLabel = (label: string, max = 12): string => (label.length > max ? `${label.slice(0, max - 1)}…` : label);

/** A bar standing on its base with its top corners rounded (radius cut to fit the bar). */
export function topRoundedBar(x: number, y: number, w: number, h: number, r: number): string {
  if (h <= 0 || w <= 0) return "";
  const k = Math.min(r, w / 2, h);
  return `M ${x} ${y + h} V ${y + k} Q ${x} ${y} ${x + k} ${y} H ${x + w - k} Q ${x + w} ${y} ${x + w} ${y + k} V ${y + h} Z`;
}

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/**
 * Squarified treemap of `values` (largest first for the best shapes) over a rectangle; each
 * result is the cell of the value at the same index. Rows are laid along the shorter side and
 * grow while the worst aspect ratio (against `target`) does not get worse.
 */
export function squarify(values: readonly number[], width: number, height: number, target = 4 / 3): Rect[] {
  const out: Rect[] = values.map(() => ({ x: 0, y: 0, w: 0, h: 0 }));
  const total = values.reduce((a, b) => a + Math.max(0, b), 0);
  if (total <= 0 || width <= 0 || height <= 0) return out;
  const scale = (width * height) / total;
  const order = values.map((v, i) => [Math.max(0, v) * scale, i] as const).filter(([a]) => a > 0);
  let box: Rect = { x: 0, y: 0, w: width, h: height };
  const worst = (row: readonly number[], side: number): number => {
    const sum = row.reduce((a, b) => a + b, 0);
    const thick = sum / side;
    return Math.max(...row.map((a) => {
      const len = a / thick;
      const ratio = Math.max(len / thick, thick / len);
      return Math.max(ratio / target, target / ratio);
    }));
  };
  let i = 0;
  while (i < order.length) {
    const side = Math.min(box.w, box.h);
    const row: number[] = [order[i]![0]];
    let j = i + 1;
    while (j < order.length && worst([...row, order[j]![0]], side) <= worst(row, side)) row.push(order[j++]![0]);
    const sum = row.reduce((a, b) => a + b, 0);
    const horizontal = box.w >= box.h; // the row stands as a column on the left, else as a row on top
    const thick = sum / side;
    let offset = 0;
    row.forEach((a, k) => {
      const len = a / thick;
      const index = order[i + k]![1];
      out[index] = horizontal ? { x: box.x, y: box.y + offset, w: thick, h: len } : { x: box.x + offset, y: box.y, w: len, h: thick };
      offset += len;
    });
    box = horizontal ? { x: box.x + thick, y: box.y, w: box.w - thick, h: box.h } : { x: box.x, y: box.y + thick, w: box.w, h: box.h - thick };
    i = j;
  }
  return out;
}

/** How many characters of a treemap label fit a cell of this width, or 0 when none is written. */
export function treemapLabelLength(w: number, h: number): number {
  if (w <= 28 || h <= 16) return 0;
  return Math.floor(w / (w > 70 ? 7 : w > 50 ? 6 : 5));
}

/** A treemap label cut to fit, with "…" when cut. */
export function fitLabel(label: string, w: number, h: number): string | null {
  const n = treemapLabelLength(w, h);
  if (n === 0) return null;
  return label.length > n ? `${label.slice(0, n)}…` : label;
}

const polar = (cx: number, cy: number, r: number, angle: number): [number, number] => [cx + r * Math.sin(angle), cy - r * Math.cos(angle)];

/** The path of a ring segment from `start` to `end` (radians, clockwise from the top). */
export function ringSegment(cx: number, cy: number, outer: number, inner: number, start: number, end: number): string {
  if (end - start >= Math.PI * 2 - 1e-9) {
    // A full ring: two half arcs each way, the hole cut out by the even-odd rule.
    return [
      `M ${cx} ${cy - outer} A ${outer} ${outer} 0 1 1 ${cx} ${cy + outer} A ${outer} ${outer} 0 1 1 ${cx} ${cy - outer} Z`,
      `M ${cx} ${cy - inner} A ${inner} ${inner} 0 1 0 ${cx} ${cy + inner} A ${inner} ${inner} 0 1 0 ${cx} ${cy - inner} Z`,
    ].join(" ");
  }
  const large = end - start > Math.PI ? 1 : 0;
  const [x1, y1] = polar(cx, cy, outer, start);
  const [x2, y2] = polar(cx, cy, outer, end);
  const [x3, y3] = polar(cx, cy, inner, end);
  const [x4, y4] = polar(cx, cy, inner, start);
  return `M ${x1} ${y1} A ${outer} ${outer} 0 ${large} 1 ${x2} ${y2} L ${x3} ${y3} A ${inner} ${inner} 0 ${large} 0 ${x4} ${y4} Z`;
}

/** A smooth monotone line (cubic Hermite with Fritsch–Carlson slopes) through the points. */
export function monotonePath(points: readonly [number, number][]): string {
  const n = points.length;
  if (n === 0) return "";
  if (n === 1) return `M ${points[0]![0]} ${points[0]![1]}`;
  const dx = points.slice(1).map((p, i) => p[0] - points[i]![0]);
  const slope = points.slice(1).map((p, i) => (dx[i]! === 0 ? 0 : (p[1] - points[i]![1]) / dx[i]!));
  const m = points.map((_, i) => {
    if (i === 0) return slope[0]!;
    if (i === n - 1) return slope[n - 2]!;
    const a = slope[i - 1]!;
    const b = slope[i]!;
    return a * b <= 0 ? 0 : (3 * (dx[i - 1]! + dx[i]!)) / ((2 * dx[i]! + dx[i - 1]!) / a + (dx[i]! + 2 * dx[i - 1]!) / b);
  });
  let d = `M ${points[0]![0]} ${points[0]![1]}`;
  for (let i = 0; i < n - 1; i++) {
    const [x0, y0] = points[i]!;
    const [x1, y1] = points[i + 1]!;
    const h = dx[i]! / 3;
    d += ` C ${x0 + h} ${y0 + m[i]! * h} ${x1 - h} ${y1 - m[i + 1]! * h} ${x1} ${y1}`;
  }
  return d;
}
