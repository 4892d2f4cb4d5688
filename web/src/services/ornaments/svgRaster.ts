// A small rasteriser for the catalogue artwork (filled paths of absolute M, L, C and Z commands
// under a translate-and-scale or matrix transform), so tests can tell a drawing from a blank.

type Matrix = [number, number, number, number, number, number];

const IDENTITY: Matrix = [1, 0, 0, 1, 0, 0];

function multiply(m: Matrix, n: Matrix): Matrix {
  return [
    m[0] * n[0] + m[2] * n[1],
    m[1] * n[0] + m[3] * n[1],
    m[0] * n[2] + m[2] * n[3],
    m[1] * n[2] + m[3] * n[3],
    m[0] * n[4] + m[2] * n[5] + m[4],
    m[1] * n[4] + m[3] * n[5] + m[5],
  ];
}

function parseTransform(text: string | null): Matrix {
  let m: Matrix = IDENTITY;
  if (!text) return m;
  for (const [, name, args] of text.matchAll(/(\w+)\(([^)]*)\)/g)) {
    const v = args!.split(/[\s,]+/).filter(Boolean).map(Number);
    if (name === "translate") m = multiply(m, [1, 0, 0, 1, v[0] ?? 0, v[1] ?? 0]);
    else if (name === "scale") m = multiply(m, [v[0] ?? 1, 0, 0, v[1] ?? v[0] ?? 1, 0, 0]);
    else if (name === "matrix") m = multiply(m, v as Matrix);
  }
  return m;
}

/** Closed polygons of a path, flattened, in the path's own coordinates. */
export function flattenPath(d: string): [number, number][][] {
  const polygons: [number, number][][] = [];
  let current: [number, number][] = [];
  const tokens = d.match(/[MLCZ]|-?\d+(?:\.\d+)?/g) ?? [];
  let i = 0;
  let command = "";
  const num = () => Number(tokens[i++]);
  while (i < tokens.length) {
    if (/[MLCZ]/.test(tokens[i]!)) command = tokens[i++]!;
    if (command === "M") {
      if (current.length) polygons.push(current);
      current = [[num(), num()]];
      command = "L";
    } else if (command === "L") current.push([num(), num()]);
    else if (command === "C") {
      const [x0, y0] = current[current.length - 1]!;
      const x1 = num(), y1 = num(), x2 = num(), y2 = num(), x3 = num(), y3 = num();
      for (let k = 1; k <= 8; k += 1) {
        const t = k / 8;
        const u = 1 - t;
        current.push([
          u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3,
          u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3,
        ]);
      }
    } else if (command === "Z") {
      if (current.length) polygons.push(current);
      current = [];
      command = "";
    } else i += 1;
  }
  if (current.length) polygons.push(current);
  return polygons;
}

export interface Raster {
  width: number;
  height: number;
  /** 1 where the pixel centre is inside the drawing (non-zero winding). */
  pixels: Uint8Array;
  /** Extent of the drawing in pixels: left, top, right, bottom. */
  bounds: [number, number, number, number];
}

/** Rasterises an SVG of the catalogue's form to a bitmap `size` pixels high. */
export function rasterizeSvg(svg: string, size = 48): Raster {
  const doc = new DOMParser().parseFromString(svg, "image/svg+xml");
  const root = doc.documentElement;
  const box = (root.getAttribute("viewBox") ?? "0 0 0 0").split(/\s+/).map(Number);
  const [, , vw = 0, vh = 0] = box;
  const height = size;
  const width = Math.max(1, Math.round((size * vw) / (vh || 1)));
  const scale = size / (vh || 1);
  const edges: [number, number, number, number, number][] = [];
  const bounds: [number, number, number, number] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const path of Array.from(root.getElementsByTagName("path"))) {
    let m = parseTransform(path.getAttribute("transform"));
    for (let node = path.parentElement; node && node !== root; node = node.parentElement) m = multiply(parseTransform(node.getAttribute("transform")), m);
    for (const polygon of flattenPath(path.getAttribute("d") ?? "")) {
      const points = polygon.map(([x, y]) => [(m[0] * x + m[2] * y + m[4]) * scale, (m[1] * x + m[3] * y + m[5]) * scale] as const);
      for (let k = 0; k < points.length; k += 1) {
        const [x1, y1] = points[k]!;
        bounds[0] = Math.min(bounds[0], x1);
        bounds[1] = Math.min(bounds[1], y1);
        bounds[2] = Math.max(bounds[2], x1);
        bounds[3] = Math.max(bounds[3], y1);
        const [x2, y2] = points[(k + 1) % points.length]!;
        if (y1 !== y2) edges.push(y1 < y2 ? [x1, y1, x2, y2, 1] : [x2, y2, x1, y1, -1]);
      }
    }
  }
  const pixels = new Uint8Array(width * height);
  for (let row = 0; row < height; row += 1) {
    const y = row + 0.5;
    const crossings: [number, number][] = [];
    for (const [x1, y1, x2, y2, dir] of edges) if (y >= y1 && y < y2) crossings.push([x1 + ((y - y1) * (x2 - x1)) / (y2 - y1), dir]);
    crossings.sort((a, b) => a[0] - b[0]);
    let winding = 0;
    for (let k = 0; k < crossings.length - 1; k += 1) {
      winding += crossings[k]![1];
      if (winding === 0) continue;
      const from = Math.max(0, Math.ceil(crossings[k]![0] - 0.5));
      const to = Math.min(width - 1, Math.floor(crossings[k + 1]![0] - 0.5));
      for (let col = from; col <= to; col += 1) pixels[row * width + col] = 1;
    }
  }
  return { width, height, pixels, bounds };
}

/** Share of the bitmap that is inked. */
export const inkCoverage = (raster: Raster) => raster.pixels.reduce((sum, p) => sum + p, 0) / raster.pixels.length;
