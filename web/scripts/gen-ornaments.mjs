#!/usr/bin/env node
// Draws the artwork of the ornament catalogue: one SVG per catalogue entry, made of filled
// geometric shapes chosen by the entry's set and seeded by its id, so every run gives the same
// files. Used by the front-end build (the Vite plugin below writes "ornaments/<id>.svg" into the
// build output and serves them in development) and from the command line:
//   node scripts/gen-ornaments.mjs OUT_DIR
import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import {
  artworkIsWide,
  catalogueSetOf,
  getOrnamentCatalogue,
  hashText,
  seededRandom,
} from "../libs/shared/src/models/ornamentCatalogue.mjs";

const H = 100; // drawing height in viewBox units
const K = 0.5523; // cubic approximation of a quarter circle

// ---- path building -------------------------------------------------------------------------

/** Collects sub-paths in viewBox units; writes them in the traced-artwork frame (x10, y up). */
class Shape {
  constructor() {
    this.parts = [];
  }
  n(v) {
    return String(Math.round(v * 10));
  }
  p(x, y) {
    return `${this.n(x)} ${this.n(H - y)}`;
  }
  /** A closed polygon; filled shapes run clockwise, holes (`hole` set) the other way. */
  poly(points, hole = false) {
    if (points.length < 3) return this;
    const list = (signedArea(points) < 0) !== hole ? [...points].reverse() : points;
    this.parts.push(`M${list.map(([x, y]) => this.p(x, y)).join("L")}Z`);
    return this;
  }
  /** Closed cubic path: start point, then [c1, c2, end] triples; oriented like `poly`. */
  curves(start, segments, hole = false) {
    let points = [start, ...segments.flat()];
    if ((signedArea(points) < 0) !== hole) points = points.reverse();
    let d = `M${this.p(...points[0])}`;
    for (let i = 1; i + 2 < points.length; i += 3) d += `C${this.p(...points[i])} ${this.p(...points[i + 1])} ${this.p(...points[i + 2])}`;
    this.parts.push(`${d}Z`);
    return this;
  }
  ellipse(cx, cy, rx, ry, rotation = 0, reverse = false) {
    const cos = Math.cos(rotation);
    const sin = Math.sin(rotation);
    const at = (x, y) => [cx + x * cos - y * sin, cy + x * sin + y * cos];
    const quarters = [
      [[rx, K * ry], [K * rx, ry], [0, ry]],
      [[-K * rx, ry], [-rx, K * ry], [-rx, 0]],
      [[-rx, -K * ry], [-K * rx, -ry], [0, -ry]],
      [[K * rx, -ry], [rx, -K * ry], [rx, 0]],
    ];
    return this.curves(at(rx, 0), quarters.map((q) => q.map(([x, y]) => at(x, y))), reverse);
  }
  circle(cx, cy, r, reverse = false) {
    return this.ellipse(cx, cy, r, r, 0, reverse);
  }
  ring(cx, cy, r, width) {
    return this.circle(cx, cy, r).circle(cx, cy, Math.max(0.5, r - width), true);
  }
  rect(x, y, w, h) {
    return this.poly([[x, y], [x + w, y], [x + w, y + h], [x, y + h]]);
  }
  /** A regular star or polygon (inner = outer gives a polygon with 2n corners). */
  star(cx, cy, points, outer, inner, rotation = -Math.PI / 2) {
    const list = [];
    for (let i = 0; i < points * 2; i += 1) {
      const r = i % 2 ? inner : outer;
      const a = rotation + (i * Math.PI) / points;
      list.push([cx + r * Math.cos(a), cy + r * Math.sin(a)]);
    }
    return this.poly(list);
  }
  /** A pointed leaf or petal from its base, pointing at `angle`. */
  leaf(x, y, angle, length, width) {
    const ux = Math.cos(angle);
    const uy = Math.sin(angle);
    const nx = -uy;
    const ny = ux;
    const tip = [x + ux * length, y + uy * length];
    const w = width / 2;
    const c = (f, side) => [x + ux * length * f + nx * w * side * 1.3, y + uy * length * f + ny * w * side * 1.3];
    return this.curves([x, y], [
      [c(0.25, 1), c(0.7, 1), tip],
      [c(0.7, -1), c(0.25, -1), [x, y]],
    ]);
  }
  /** A band of `width` along a polyline, narrowing towards both ends when `taper` is set. */
  band(points, width, taper = 0) {
    if (points.length < 2) return this;
    const left = [];
    const right = [];
    const last = points.length - 1;
    points.forEach(([x, y], i) => {
      const [ax, ay] = points[Math.max(0, i - 1)];
      const [bx, by] = points[Math.min(last, i + 1)];
      const len = Math.hypot(bx - ax, by - ay) || 1;
      const t = i / last;
      const w = (width / 2) * (1 - taper * Math.abs(2 * t - 1) ** 2);
      const nx = (-(by - ay) / len) * w;
      const ny = ((bx - ax) / len) * w;
      left.push([x + nx, y + ny]);
      right.push([x - nx, y - ny]);
    });
    return this.poly([...left, ...right.reverse()]);
  }
  line(x1, y1, x2, y2, width) {
    return this.band([[x1, y1], [x2, y2]], width);
  }
  /** An inward spiral from angle a0, radius r0, over `turns` turns; dir 1 or -1. */
  spiral(cx, cy, r0, a0, turns, dir, width) {
    const steps = Math.max(8, Math.round(turns * 24));
    const points = [];
    for (let i = 0; i <= steps; i += 1) {
      const t = i / steps;
      const a = a0 + dir * t * turns * 2 * Math.PI;
      const r = r0 * (1 - 0.82 * t);
      points.push([cx + r * Math.cos(a), cy + r * Math.sin(a)]);
    }
    this.band(points, width, 0.6);
    const [ex, ey] = points[points.length - 1];
    return this.circle(ex, ey, width * 0.7);
  }
  /** A curve sampled from a function of t in [0, 1]. */
  curve(f, steps, width, taper = 0.5) {
    const points = [];
    for (let i = 0; i <= steps; i += 1) points.push(f(i / steps));
    return this.band(points, width, taper);
  }
  heart(cx, cy, s) {
    return this.curves([cx, cy + s * 0.45], [
      [[cx - s * 0.9, cy - s * 0.1], [cx - s * 0.45, cy - s * 0.75], [cx, cy - s * 0.28]],
      [[cx + s * 0.45, cy - s * 0.75], [cx + s * 0.9, cy - s * 0.1], [cx, cy + s * 0.45]],
    ]);
  }
  d() {
    return this.parts.join("");
  }
}

/** Twice the signed area of a point list; positive when it runs clockwise on screen. */
function signedArea(points) {
  let sum = 0;
  for (let i = 0; i < points.length; i += 1) {
    const [x1, y1] = points[i];
    const [x2, y2] = points[(i + 1) % points.length];
    sum += x1 * y2 - x2 * y1;
  }
  return sum;
}

const pick = (rnd, list) => list[Math.floor(rnd() * list.length)];
const between = (rnd, lo, hi) => lo + (hi - lo) * rnd();

// ---- motifs: each draws into a square of side s centred on (cx, cy) -------------------------

function quadruped(g, cx, cy, s, rnd, kind) {
  const body = { bear: [0.34, 0.2], cat: [0.28, 0.13], cow: [0.34, 0.18], dog: [0.3, 0.14], fox: [0.28, 0.12], horse: [0.32, 0.15], elephant: [0.33, 0.22] }[kind] ?? [0.3, 0.15];
  const bx = cx - s * 0.05;
  const by = cy + s * 0.02;
  g.ellipse(bx, by, s * body[0], s * body[1], between(rnd, -0.08, 0.08));
  const legLength = { horse: 0.34, cow: 0.26, elephant: 0.24, bear: 0.2 }[kind] ?? 0.24;
  const legWidth = { elephant: 0.1, bear: 0.09, cow: 0.07 }[kind] ?? 0.055;
  for (const f of [-0.75, -0.45, 0.45, 0.75]) {
    const lx = bx + f * s * body[0];
    const swing = kind === "horse" ? between(rnd, -0.12, 0.12) * s : 0;
    g.band([[lx, by + s * body[1] * 0.4], [lx + swing, by + s * (body[1] + legLength)]], s * legWidth, 0.2);
  }
  const hx = bx + s * body[0] * 1.05;
  const hy = by - s * body[1] * (kind === "horse" ? 1.6 : 1.0);
  if (kind === "horse") {
    g.band([[bx + s * body[0] * 0.6, by - s * 0.05], [hx, hy]], s * 0.12, 0.1);
    g.ellipse(hx + s * 0.08, hy + s * 0.03, s * 0.13, s * 0.06, 0.5);
    g.band([[bx + s * body[0] * 0.55, by - s * 0.12], [hx - s * 0.02, hy - s * 0.04]], s * 0.05, 0.3);
  } else {
    const hr = s * ({ bear: 0.13, cat: 0.11, elephant: 0.15, cow: 0.12 }[kind] ?? 0.11);
    g.circle(hx, hy, hr);
    if (kind === "bear") g.circle(hx - hr * 0.6, hy - hr * 0.85, hr * 0.38).circle(hx + hr * 0.6, hy - hr * 0.85, hr * 0.38);
    if (kind === "cat" || kind === "fox")
      g.poly([[hx - hr * 0.9, hy - hr * 0.3], [hx - hr * 0.55, hy - hr * 1.7], [hx - hr * 0.05, hy - hr * 0.8]])
        .poly([[hx + hr * 0.9, hy - hr * 0.3], [hx + hr * 0.55, hy - hr * 1.7], [hx + hr * 0.05, hy - hr * 0.8]]);
    if (kind === "dog") g.ellipse(hx - hr * 0.8, hy + hr * 0.2, hr * 0.35, hr * 0.8, 0.3);
    if (kind === "cow")
      g.band([[hx - hr * 0.6, hy - hr * 0.7], [hx - hr * 1.2, hy - hr * 1.4]], hr * 0.25, 0.4)
        .band([[hx + hr * 0.6, hy - hr * 0.7], [hx + hr * 1.2, hy - hr * 1.4]], hr * 0.25, 0.4);
    if (kind === "fox" || kind === "dog") g.ellipse(hx + hr * 0.9, hy + hr * 0.25, hr * 0.6, hr * 0.35);
    if (kind === "elephant") {
      g.ellipse(hx - hr * 0.5, hy, hr * 0.75, hr * 0.95);
      g.curve((t) => [hx + hr * (0.7 + 0.2 * t), hy + hr * (0.2 + 1.8 * t)], 8, hr * 0.45, 0.3);
    }
  }
  // tail
  const tx = bx - s * body[0];
  const tail = { cat: [-0.1, -0.3], fox: [-0.25, 0.0], horse: [-0.08, 0.28], squirrel: [0, 0], dog: [-0.12, -0.18], cow: [-0.04, 0.25], bear: [-0.04, -0.02], elephant: [-0.05, 0.2] }[kind] ?? [-0.1, -0.1];
  g.band([[tx, by - s * 0.02], [tx + tail[0] * s, by + tail[1] * s]], s * (kind === "fox" || kind === "horse" ? 0.08 : 0.035), 0.5);
}

function bird(g, cx, cy, s, rnd) {
  const lift = between(rnd, -0.6, 0.3);
  g.ellipse(cx, cy, s * 0.26, s * 0.13, -0.15);
  g.circle(cx + s * 0.24, cy - s * 0.1, s * 0.09);
  g.poly([[cx + s * 0.31, cy - s * 0.12], [cx + s * 0.42, cy - s * 0.08], [cx + s * 0.31, cy - s * 0.06]]);
  g.poly([[cx - s * 0.22, cy], [cx - s * 0.45, cy - s * 0.1], [cx - s * 0.42, cy + s * 0.06]]);
  g.leaf(cx - s * 0.02, cy - s * 0.04, -Math.PI / 2 + lift - 0.6, s * 0.38, s * 0.16);
}

function squirrel(g, cx, cy, s) {
  g.ellipse(cx + s * 0.05, cy + s * 0.08, s * 0.16, s * 0.2, 0.2);
  g.circle(cx + s * 0.16, cy - s * 0.16, s * 0.1);
  g.poly([[cx + s * 0.12, cy - s * 0.24], [cx + s * 0.15, cy - s * 0.36], [cx + s * 0.2, cy - s * 0.25]]);
  g.curve((t) => [cx - s * (0.1 + 0.25 * Math.sin(t * 2.6)), cy + s * (0.28 - 0.65 * t)], 14, s * 0.16, 0.4);
  g.ellipse(cx + s * 0.06, cy + s * 0.3, s * 0.14, s * 0.04);
}

function scroll(g, cx, cy, s, rnd, wide = 1) {
  const turns = between(rnd, 1.1, 1.8);
  const w = s * 0.045;
  const dx = s * 0.24 * wide;
  g.curve((t) => [cx - dx + 2 * dx * t, cy + Math.sin(t * Math.PI * 2) * s * 0.12], 24, w, 0.2);
  g.spiral(cx - dx, cy - s * 0.06, s * 0.18, Math.PI / 2, turns, -1, w);
  g.spiral(cx + dx, cy + s * 0.06, s * 0.18, -Math.PI / 2, turns, -1, w);
  if (rnd() < 0.6) g.leaf(cx, cy, -Math.PI / 2 + between(rnd, -0.4, 0.4), s * 0.28, s * 0.12);
}

function flourish(g, cx, cy, s, rnd) {
  const amp = between(rnd, 0.12, 0.25) * s;
  const span = s * 0.45;
  g.curve((t) => [cx - span + 2 * span * t, cy + Math.sin(t * Math.PI * 2 + 0.4) * amp * Math.sin(t * Math.PI)], 32, s * 0.06, 0.8);
  g.spiral(cx - span * 0.55, cy - amp * 0.4, s * 0.12, 0, between(rnd, 0.9, 1.5), 1, s * 0.035);
  g.spiral(cx + span * 0.55, cy + amp * 0.4, s * 0.12, Math.PI, between(rnd, 0.9, 1.5), 1, s * 0.035);
  g.circle(cx, cy, s * 0.04);
}

function petals(g, cx, cy, s, count, length, width, offset = 0) {
  for (let i = 0; i < count; i += 1) g.leaf(cx, cy, offset + (i * 2 * Math.PI) / count, length * s, width * s);
}

function flower(g, cx, cy, s, rnd) {
  const count = pick(rnd, [5, 6, 8]);
  g.band([[cx, cy + s * 0.05], [cx + between(rnd, -0.05, 0.05) * s, cy + s * 0.46]], s * 0.04, 0.2);
  g.leaf(cx, cy + s * 0.3, between(rnd, -0.6, -0.2), s * 0.2, s * 0.08);
  g.leaf(cx, cy + s * 0.36, Math.PI + between(rnd, 0.2, 0.6), s * 0.2, s * 0.08);
  petals(g, cx, cy - s * 0.1, s, count, 0.24, 0.12, rnd());
  g.ring(cx, cy - s * 0.1, s * 0.07, s * 0.03);
}

function rosette(g, cx, cy, s, rnd, lobes) {
  const count = lobes ?? pick(rnd, [6, 8, 10, 12]);
  if (lobes === 4) {
    for (let i = 0; i < 4; i += 1) {
      const a = (i * Math.PI) / 2 + Math.PI / 4 * (rnd() < 0.5 ? 1 : 0);
      g.ring(cx + Math.cos(a) * s * 0.18, cy + Math.sin(a) * s * 0.18, s * 0.2, s * 0.05);
    }
    g.circle(cx, cy, s * 0.08);
    return;
  }
  petals(g, cx, cy, s, count, 0.42, 0.15, rnd());
  g.ring(cx, cy, s * 0.45, s * 0.03);
  g.ring(cx, cy, s * 0.14, s * 0.04);
}

function leafy(g, cx, cy, s, rnd) {
  const bend = between(rnd, -0.15, 0.15) * s;
  const path = (t) => [cx - s * 0.45 + s * 0.9 * t, cy + Math.sin(t * Math.PI) * bend];
  g.curve(path, 20, s * 0.035, 0.6);
  const n = pick(rnd, [3, 4, 5]);
  for (let i = 1; i <= n; i += 1) {
    const [x, y] = path(i / (n + 1));
    g.leaf(x, y, -Math.PI / 2 - 0.6 + between(rnd, -0.2, 0.2), s * 0.22, s * 0.1);
    g.leaf(x, y, Math.PI / 2 + 0.6 + between(rnd, -0.2, 0.2), s * 0.22, s * 0.1);
  }
  if (rnd() < 0.5) g.circle(cx + s * 0.46, cy, s * 0.04);
}

function tree(g, cx, cy, s, rnd) {
  g.rect(cx - s * 0.04, cy + s * 0.1, s * 0.08, s * 0.36);
  const round = rnd() < 0.5;
  if (round) g.circle(cx, cy - s * 0.08, s * 0.26).circle(cx - s * 0.18, cy + s * 0.05, s * 0.16).circle(cx + s * 0.18, cy + s * 0.05, s * 0.16);
  else for (let i = 0; i < 3; i += 1) g.poly([[cx, cy - s * (0.46 - i * 0.16)], [cx + s * (0.2 + i * 0.06), cy - s * (0.16 - i * 0.16)], [cx - s * (0.2 + i * 0.06), cy - s * (0.16 - i * 0.16)]]);
}

function xmastree(g, cx, cy, s, rnd) {
  for (let i = 0; i < 3; i += 1) g.poly([[cx, cy - s * (0.36 - i * 0.14)], [cx + s * (0.16 + i * 0.07), cy - s * (0.08 - i * 0.16)], [cx - s * (0.16 + i * 0.07), cy - s * (0.08 - i * 0.16)]]);
  g.rect(cx - s * 0.05, cy + s * 0.32, s * 0.1, s * 0.12);
  g.star(cx, cy - s * 0.4, 5, s * 0.08, s * 0.035);
  if (rnd() < 0.5) g.circle(cx - s * 0.1, cy + s * 0.05, s * 0.025).circle(cx + s * 0.12, cy + s * 0.2, s * 0.025);
}

function wheat(g, cx, cy, s, rnd) {
  const stalks = pick(rnd, [1, 3]);
  for (let k = 0; k < stalks; k += 1) {
    const a = (k - (stalks - 1) / 2) * 0.35;
    const tx = cx + Math.sin(a) * s * 0.4;
    const ty = cy - Math.cos(a) * s * 0.4;
    g.line(cx, cy + s * 0.45, tx, ty, s * 0.03);
    for (let i = 0; i < 5; i += 1) {
      const f = 0.45 + i * 0.11;
      const x = cx + (tx - cx) * f;
      const y = cy + s * 0.45 + (ty - cy - s * 0.45) * f;
      g.leaf(x, y, -Math.PI / 2 + a - 0.5, s * 0.13, s * 0.06).leaf(x, y, -Math.PI / 2 + a + 0.5, s * 0.13, s * 0.06);
    }
  }
}

function star(g, cx, cy, s, rnd) {
  const kind = pick(rnd, ["star", "moon", "sun", "sparkle"]);
  if (kind === "moon") g.circle(cx, cy, s * 0.36).circle(cx + s * 0.14, cy - s * 0.08, s * 0.3, true);
  else if (kind === "sun") {
    g.circle(cx, cy, s * 0.2);
    g.star(cx, cy, 12, s * 0.46, s * 0.26);
  } else if (kind === "sparkle") g.star(cx, cy, 4, s * 0.46, s * 0.09);
  else g.star(cx, cy, pick(rnd, [5, 6, 7, 8]), s * 0.46, s * between(rnd, 0.16, 0.24));
  if (rnd() < 0.6) g.star(cx + s * 0.38, cy - s * 0.34, 4, s * 0.08, s * 0.02);
}

function weather(g, cx, cy, s, rnd) {
  const cloud = () => g.ellipse(cx, cy, s * 0.32, s * 0.12).circle(cx - s * 0.12, cy - s * 0.08, s * 0.13).circle(cx + s * 0.08, cy - s * 0.12, s * 0.17);
  const kind = pick(rnd, ["rain", "sun", "snow", "storm"]);
  if (kind === "sun") g.star(cx - s * 0.18, cy - s * 0.12, 10, s * 0.26, s * 0.16);
  cloud();
  if (kind === "rain") for (let i = -2; i <= 2; i += 1) g.leaf(cx + i * s * 0.1, cy + s * 0.4, -Math.PI / 2, s * 0.14, s * 0.05);
  if (kind === "storm") g.poly([[cx, cy + s * 0.1], [cx + s * 0.08, cy + s * 0.1], [cx + s * 0.02, cy + s * 0.26], [cx + s * 0.1, cy + s * 0.26], [cx - s * 0.06, cy + s * 0.48], [cx - s * 0.01, cy + s * 0.3], [cx - s * 0.08, cy + s * 0.3]]);
  if (kind === "snow") for (let i = -1; i <= 1; i += 1) g.star(cx + i * s * 0.16, cy + s * 0.32, 6, s * 0.06, s * 0.02);
}

function snowflake(g, cx, cy, s, rnd) {
  const arms = 6;
  for (let i = 0; i < arms; i += 1) {
    const a = (i * Math.PI * 2) / arms;
    const ux = Math.cos(a);
    const uy = Math.sin(a);
    g.line(cx, cy, cx + ux * s * 0.46, cy + uy * s * 0.46, s * 0.04);
    for (const f of [0.22, 0.34]) {
      const x = cx + ux * s * f;
      const y = cy + uy * s * f;
      const l = s * (0.16 - f * 0.2);
      g.line(x, y, x + Math.cos(a + 0.8) * l, y + Math.sin(a + 0.8) * l, s * 0.03);
      g.line(x, y, x + Math.cos(a - 0.8) * l, y + Math.sin(a - 0.8) * l, s * 0.03);
    }
  }
  g.star(cx, cy, 6, s * 0.1, s * between(rnd, 0.04, 0.07));
}

function centerpiece(g, cx, cy, s, rnd) {
  g.ellipse(cx, cy, s * 0.1, s * 0.16);
  g.leaf(cx, cy - s * 0.12, -Math.PI / 2, s * 0.34, s * 0.14);
  g.spiral(cx - s * 0.22, cy + s * 0.02, s * 0.16, -Math.PI / 2, between(rnd, 1, 1.6), -1, s * 0.04);
  g.spiral(cx + s * 0.22, cy + s * 0.02, s * 0.16, -Math.PI / 2, between(rnd, 1, 1.6), 1, s * 0.04);
  g.leaf(cx, cy + s * 0.14, Math.PI / 2, s * 0.24, s * 0.1);
}

function finial(g, cx, cy, s, rnd) {
  g.rect(cx - s * 0.03, cy - s * 0.2, s * 0.06, s * 0.66);
  g.ellipse(cx, cy + s * 0.1, s * 0.1, s * 0.06);
  g.ellipse(cx, cy - s * 0.06, s * 0.14, s * 0.08);
  g.leaf(cx, cy - s * 0.2, -Math.PI / 2, s * 0.26, s * 0.14);
  g.leaf(cx, cy - s * 0.16, -Math.PI / 2 - 0.9, s * 0.2, s * 0.08).leaf(cx, cy - s * 0.16, -Math.PI / 2 + 0.9, s * 0.2, s * 0.08);
  if (rnd() < 0.5) g.circle(cx, cy + s * 0.44, s * 0.05);
}

function lunette(g, cx, cy, s, rnd) {
  const r = s * 0.44;
  const points = [];
  for (let i = 0; i <= 24; i += 1) points.push([cx - r * Math.cos((i * Math.PI) / 24), cy + s * 0.18 - r * Math.sin((i * Math.PI) / 24)]);
  g.band(points, s * 0.06);
  const rays = pick(rnd, [5, 7, 9]);
  for (let i = 0; i < rays; i += 1) {
    const a = Math.PI + ((i + 0.5) * Math.PI) / rays;
    g.leaf(cx, cy + s * 0.18, a, r * 0.8, s * 0.09);
  }
  g.rect(cx - r, cy + s * 0.18, 2 * r, s * 0.05);
}

function corner(g, cx, cy, s, rnd) {
  const x0 = cx - s * 0.45;
  const y0 = cy - s * 0.45;
  g.rect(x0, y0, s * 0.9, s * 0.06).rect(x0, y0, s * 0.06, s * 0.9);
  g.spiral(x0 + s * 0.3, y0 + s * 0.3, s * 0.2, Math.PI * 1.25, between(rnd, 1, 1.6), 1, s * 0.045);
  g.leaf(x0 + s * 0.1, y0 + s * 0.1, Math.PI / 4, s * 0.22, s * 0.1);
  g.circle(x0 + s * 0.9, y0 + s * 0.03, s * 0.05).circle(x0 + s * 0.03, y0 + s * 0.9, s * 0.05);
}

function dots(g, cx, cy, s, rnd) {
  const r = s * between(rnd, 0.05, 0.1);
  g.circle(cx, cy, r * 1.4);
  if (rnd() < 0.5) g.ring(cx, cy, r * 3, r * 0.5);
}

function mask(g, cx, cy, s, rnd) {
  const sad = rnd() < 0.3;
  g.curves([cx - s * 0.34, cy - s * 0.3], [
    [[cx - s * 0.1, cy - s * 0.4], [cx + s * 0.1, cy - s * 0.4], [cx + s * 0.34, cy - s * 0.3]],
    [[cx + s * 0.4, cy + s * 0.2], [cx + s * 0.2, cy + s * 0.44], [cx, cy + s * 0.44]],
    [[cx - s * 0.2, cy + s * 0.44], [cx - s * 0.4, cy + s * 0.2], [cx - s * 0.34, cy - s * 0.3]],
  ]);
  g.ellipse(cx - s * 0.14, cy - s * 0.1, s * 0.08, s * 0.05, sad ? 0.3 : -0.3, true);
  g.ellipse(cx + s * 0.14, cy - s * 0.1, s * 0.08, s * 0.05, sad ? -0.3 : 0.3, true);
  const my = cy + s * 0.18;
  const bend = sad ? -1 : 1;
  g.curves([cx - s * 0.16, my], [
    [[cx - s * 0.08, my + bend * s * 0.12], [cx + s * 0.08, my + bend * s * 0.12], [cx + s * 0.16, my]],
    [[cx + s * 0.08, my + bend * s * 0.04], [cx - s * 0.08, my + bend * s * 0.04], [cx - s * 0.16, my]],
  ]);
}

function key(g, cx, cy, s) {
  g.ring(cx - s * 0.26, cy, s * 0.16, s * 0.06);
  g.rect(cx - s * 0.11, cy - s * 0.03, s * 0.55, s * 0.06);
  g.rect(cx + s * 0.3, cy, s * 0.05, s * 0.14).rect(cx + s * 0.38, cy, s * 0.05, s * 0.1);
}

function dagger(g, cx, cy, s) {
  g.poly([[cx - s * 0.1, cy - s * 0.07], [cx + s * 0.46, cy], [cx - s * 0.1, cy + s * 0.07]]);
  g.rect(cx - s * 0.15, cy - s * 0.18, s * 0.06, s * 0.36);
  g.rect(cx - s * 0.38, cy - s * 0.045, s * 0.24, s * 0.09);
  g.circle(cx - s * 0.42, cy, s * 0.07);
}

function urn(g, cx, cy, s, rnd) {
  const belly = between(rnd, 0.22, 0.3) * s;
  g.curves([cx - s * 0.12, cy - s * 0.3], [
    [[cx - s * 0.12, cy - s * 0.16], [cx - belly * 1.5, cy - s * 0.1], [cx - belly, cy + s * 0.16]],
    [[cx - belly * 0.6, cy + s * 0.3], [cx - s * 0.1, cy + s * 0.32], [cx - s * 0.08, cy + s * 0.34]],
    [[cx, cy + s * 0.34], [cx, cy + s * 0.34], [cx + s * 0.08, cy + s * 0.34]],
    [[cx + s * 0.1, cy + s * 0.32], [cx + belly * 0.6, cy + s * 0.3], [cx + belly, cy + s * 0.16]],
    [[cx + belly * 1.5, cy - s * 0.1], [cx + s * 0.12, cy - s * 0.16], [cx + s * 0.12, cy - s * 0.3]],
  ]);
  g.rect(cx - s * 0.18, cy - s * 0.36, s * 0.36, s * 0.06);
  g.rect(cx - s * 0.16, cy + s * 0.34, s * 0.32, s * 0.1);
  if (rnd() < 0.6) g.ring(cx - belly * 1.05, cy - s * 0.08, s * 0.1, s * 0.03).ring(cx + belly * 1.05, cy - s * 0.08, s * 0.1, s * 0.03);
}

function weapon(g, cx, cy, s, rnd) {
  if (rnd() < 0.5) {
    g.curves([cx - s * 0.3, cy - s * 0.4], [
      [[cx, cy - s * 0.34], [cx, cy - s * 0.34], [cx + s * 0.3, cy - s * 0.4]],
      [[cx + s * 0.32, cy + s * 0.1], [cx + s * 0.1, cy + s * 0.34], [cx, cy + s * 0.46]],
      [[cx - s * 0.1, cy + s * 0.34], [cx - s * 0.32, cy + s * 0.1], [cx - s * 0.3, cy - s * 0.4]],
    ]);
    g.star(cx, cy - s * 0.02, 5, s * 0.14, s * 0.06, -Math.PI / 2);
  } else {
    for (const dir of [-1, 1]) {
      const a = dir * 0.7;
      const ux = Math.sin(a);
      const uy = -Math.cos(a);
      g.band([[cx - ux * s * 0.3, cy - uy * s * 0.3], [cx + ux * s * 0.46, cy + uy * s * 0.46]], s * 0.06, 0.3);
      g.line(cx - ux * s * 0.2 - uy * s * 0.1, cy - uy * s * 0.2 + ux * s * 0.1, cx - ux * s * 0.2 + uy * s * 0.1, cy - uy * s * 0.2 - ux * s * 0.1, s * 0.05);
    }
  }
}

function cross(g, cx, cy, s, rnd) {
  const w = s * between(rnd, 0.09, 0.13);
  g.rect(cx - w / 2, cy - s * 0.44, w, s * 0.88);
  g.rect(cx - s * 0.28, cy - s * 0.2 - w / 2, s * 0.56, w);
  if (rnd() < 0.5) g.ring(cx, cy - s * 0.2, s * 0.16, s * 0.03);
}

function egg(g, cx, cy, s, rnd) {
  g.curves([cx, cy - s * 0.42], [
    [[cx + s * 0.22, cy - s * 0.42], [cx + s * 0.32, cy + s * 0.05], [cx + s * 0.3, cy + s * 0.16]],
    [[cx + s * 0.28, cy + s * 0.44], [cx - s * 0.28, cy + s * 0.44], [cx - s * 0.3, cy + s * 0.16]],
    [[cx - s * 0.32, cy + s * 0.05], [cx - s * 0.22, cy - s * 0.42], [cx, cy - s * 0.42]],
  ]);
  const y = cy + between(rnd, -0.1, 0.1) * s;
  g.curve((t) => [cx - s * 0.26 + s * 0.52 * t, y + Math.sin(t * Math.PI * 4) * s * 0.04], 16, s * 0.035, 0);
}

function leaf(g, cx, cy, s, rnd) {
  const lobes = pick(rnd, [3, 5]);
  for (let i = 0; i < lobes; i += 1) {
    const a = -Math.PI / 2 + (i - (lobes - 1) / 2) * 0.55;
    g.leaf(cx, cy + s * 0.12, a, s * (i === (lobes - 1) / 2 ? 0.52 : 0.38), s * 0.22);
  }
  g.band([[cx, cy + s * 0.1], [cx - s * 0.04, cy + s * 0.46]], s * 0.035, 0.2);
}

function pumpkin(g, cx, cy, s, rnd) {
  g.ellipse(cx - s * 0.14, cy + s * 0.06, s * 0.2, s * 0.3).ellipse(cx + s * 0.14, cy + s * 0.06, s * 0.2, s * 0.3).ellipse(cx, cy + s * 0.06, s * 0.2, s * 0.32);
  g.band([[cx, cy - s * 0.24], [cx + s * 0.06, cy - s * 0.42]], s * 0.06, 0);
  if (rnd() < 0.5) {
    g.poly([[cx - s * 0.16, cy - s * 0.02], [cx - s * 0.06, cy - s * 0.02], [cx - s * 0.11, cy - s * 0.1]], true);
    g.poly([[cx + s * 0.06, cy - s * 0.02], [cx + s * 0.16, cy - s * 0.02], [cx + s * 0.11, cy - s * 0.1]], true);
  }
}

function burst(g, cx, cy, s, rnd) {
  const rays = pick(rnd, [8, 12, 16]);
  for (let i = 0; i < rays; i += 1) {
    const a = (i * 2 * Math.PI) / rays;
    g.line(cx + Math.cos(a) * s * 0.12, cy + Math.sin(a) * s * 0.12, cx + Math.cos(a) * s * 0.4, cy + Math.sin(a) * s * 0.4, s * 0.035);
    g.circle(cx + Math.cos(a) * s * 0.45, cy + Math.sin(a) * s * 0.45, s * 0.03);
  }
  g.circle(cx, cy, s * 0.07);
}

function sun(g, cx, cy, s, rnd) {
  g.circle(cx, cy, s * 0.2);
  const rays = pick(rnd, [8, 12]);
  for (let i = 0; i < rays; i += 1) g.leaf(cx, cy, (i * 2 * Math.PI) / rays, s * 0.46, s * 0.08);
}

function city(g, cx, cy, s, rnd) {
  const base = cy + s * 0.4;
  g.rect(cx - s * 0.48, base, s * 0.96, s * 0.05);
  let x = cx - s * 0.46;
  while (x < cx + s * 0.4) {
    const w = between(rnd, 0.08, 0.16) * s;
    const h = between(rnd, 0.2, 0.75) * s;
    g.rect(x, base - h, w, h);
    if (rnd() < 0.3) g.poly([[x, base - h], [x + w / 2, base - h - s * 0.12], [x + w, base - h]]);
    x += w + s * 0.02;
  }
}

function crane(g, cx, cy, s, rnd) {
  g.rect(cx - s * 0.2, cy - s * 0.38, s * 0.06, s * 0.82);
  g.rect(cx - s * 0.4, cy - s * 0.38, s * 0.84, s * 0.05);
  const hook = between(rnd, 0.1, 0.4) * s;
  g.rect(cx + s * 0.3, cy - s * 0.33, s * 0.015, hook);
  g.rect(cx + s * 0.26, cy - s * 0.33 + hook, s * 0.1, s * 0.08);
  for (let i = 0; i < 5; i += 1) g.line(cx - s * 0.2, cy - s * 0.3 + i * s * 0.15, cx - s * 0.14, cy - s * 0.22 + i * s * 0.15, s * 0.02);
  g.rect(cx - s * 0.34, cy + s * 0.42, s * 0.34, s * 0.04);
}

function house(g, cx, cy, s, rnd) {
  g.poly([[cx, cy - s * 0.42], [cx + s * 0.4, cy - s * 0.04], [cx - s * 0.4, cy - s * 0.04]]);
  g.rect(cx - s * 0.3, cy - s * 0.04, s * 0.6, s * 0.46);
  g.rect(cx - s * 0.07, cy + s * 0.16, s * 0.14, s * 0.26);
  if (rnd() < 0.6) g.rect(cx + s * 0.16, cy - s * 0.38, s * 0.08, s * 0.2);
}

function globe(g, cx, cy, s, rnd) {
  g.ring(cx, cy, s * 0.4, s * 0.05);
  g.ellipse(cx, cy, s * 0.16, s * 0.36).ellipse(cx, cy, s * 0.1, s * 0.3, 0, true);
  g.rect(cx - s * 0.38, cy - s * 0.02, s * 0.76, s * 0.04);
  if (rnd() < 0.5) g.star(cx + s * 0.38, cy - s * 0.36, 4, s * 0.1, s * 0.025);
}

function vehicle(g, cx, cy, s, rnd) {
  if (rnd() < 0.5) {
    g.poly([[cx - s * 0.45, cy], [cx + s * 0.45, cy], [cx + s * 0.32, cy + s * 0.2], [cx - s * 0.34, cy + s * 0.2]]);
    g.rect(cx - s * 0.02, cy - s * 0.4, s * 0.03, s * 0.4);
    g.poly([[cx + s * 0.02, cy - s * 0.38], [cx + s * 0.3, cy - s * 0.06], [cx + s * 0.02, cy - s * 0.06]]);
  } else {
    g.rect(cx - s * 0.44, cy - s * 0.04, s * 0.88, s * 0.18);
    g.poly([[cx - s * 0.24, cy - s * 0.04], [cx - s * 0.14, cy - s * 0.22], [cx + s * 0.16, cy - s * 0.22], [cx + s * 0.26, cy - s * 0.04]]);
    g.ring(cx - s * 0.24, cy + s * 0.16, s * 0.1, s * 0.04).ring(cx + s * 0.24, cy + s * 0.16, s * 0.1, s * 0.04);
  }
}

function cup(g, cx, cy, s, rnd) {
  g.poly([[cx - s * 0.26, cy - s * 0.16], [cx + s * 0.2, cy - s * 0.16], [cx + s * 0.14, cy + s * 0.28], [cx - s * 0.2, cy + s * 0.28]]);
  g.ring(cx + s * 0.24, cy, s * 0.1, s * 0.04);
  g.ellipse(cx - s * 0.03, cy + s * 0.34, s * 0.32, s * 0.04);
  for (let i = 0; i < 2; i += 1) g.curve((t) => [cx - s * 0.1 + i * s * 0.12 + Math.sin(t * 6) * s * 0.03, cy - s * 0.22 - t * s * 0.2], 8, s * 0.025, 0.5);
  if (rnd() < 0.3) g.circle(cx - s * 0.03, cy + s * 0.06, s * 0.05);
}

function fruit(g, cx, cy, s, rnd) {
  g.circle(cx - s * 0.08, cy + s * 0.05, s * 0.26).circle(cx + s * 0.08, cy + s * 0.05, s * 0.26);
  g.band([[cx, cy - s * 0.16], [cx + s * 0.04, cy - s * 0.36]], s * 0.04, 0);
  g.leaf(cx + s * 0.03, cy - s * 0.3, -0.5 + between(rnd, -0.3, 0.3), s * 0.2, s * 0.1);
}

function coins(g, cx, cy, s, rnd) {
  const n = pick(rnd, [3, 4, 5]);
  for (let i = 0; i < n; i += 1) g.ellipse(cx - s * 0.15, cy + s * 0.36 - i * s * 0.1, s * 0.22, s * 0.06);
  g.ring(cx + s * 0.18, cy - s * 0.12, s * 0.22, s * 0.05);
  g.rect(cx + s * 0.16, cy - s * 0.24, s * 0.04, s * 0.24);
}

function flute(g, cx, cy, s, rnd) {
  const tilt = between(rnd, -0.15, 0.15);
  for (const dx of [-0.14, 0.14]) {
    const x = cx + dx * s;
    const a = dx < 0 ? tilt - 0.12 : tilt + 0.12;
    g.poly([[x - s * 0.08, cy - s * 0.42], [x + s * 0.08, cy - s * 0.42], [x + s * 0.03, cy], [x - s * 0.03, cy]].map(([px, py]) => [px + Math.sin(a) * (cy - py), py]));
    g.rect(x - s * 0.012, cy, s * 0.024, s * 0.3);
    g.ellipse(x, cy + s * 0.32, s * 0.1, s * 0.025);
  }
}

function gear(g, cx, cy, s, rnd) {
  const teeth = pick(rnd, [8, 10, 12]);
  const list = [];
  for (let i = 0; i < teeth * 4; i += 1) {
    const a = (i * Math.PI * 2) / (teeth * 4);
    const r = i % 4 < 2 ? s * 0.44 : s * 0.34;
    list.push([cx + r * Math.cos(a), cy + r * Math.sin(a)]);
  }
  g.poly(list);
  g.circle(cx, cy, s * 0.14, true);
}

function horns(g, cx, cy, s) {
  g.circle(cx, cy + s * 0.08, s * 0.26);
  g.curve((t) => [cx - s * (0.16 + 0.2 * t), cy - s * (0.06 + 0.36 * t * t)], 10, s * 0.1, 0.9);
  g.curve((t) => [cx + s * (0.16 + 0.2 * t), cy - s * (0.06 + 0.36 * t * t)], 10, s * 0.1, 0.9);
  g.poly([[cx - s * 0.16, cy + s * 0.02], [cx - s * 0.04, cy + s * 0.08], [cx - s * 0.14, cy + s * 0.1]], true);
  g.poly([[cx + s * 0.16, cy + s * 0.02], [cx + s * 0.14, cy + s * 0.1], [cx + s * 0.04, cy + s * 0.08]], true);
}

function skull(g, cx, cy, s, rnd) {
  g.circle(cx, cy - s * 0.08, s * 0.3);
  g.rect(cx - s * 0.16, cy + s * 0.1, s * 0.32, s * 0.18);
  g.circle(cx - s * 0.11, cy - s * 0.06, s * 0.08, true).circle(cx + s * 0.11, cy - s * 0.06, s * 0.08, true);
  if (rnd() < 0.6) g.line(cx - s * 0.42, cy + s * 0.42, cx + s * 0.42, cy + s * 0.28, s * 0.06).line(cx - s * 0.42, cy + s * 0.28, cx + s * 0.42, cy + s * 0.42, s * 0.06);
}

function heart(g, cx, cy, s, rnd) {
  g.heart(cx, cy, s * 0.85);
  if (rnd() < 0.4) g.heart(cx + s * 0.36, cy - s * 0.3, s * 0.25);
}

function rocket(g, cx, cy, s, rnd) {
  g.curves([cx, cy - s * 0.46], [
    [[cx + s * 0.16, cy - s * 0.3], [cx + s * 0.14, cy + s * 0.1], [cx + s * 0.1, cy + s * 0.26]],
    [[cx, cy + s * 0.26], [cx, cy + s * 0.26], [cx - s * 0.1, cy + s * 0.26]],
    [[cx - s * 0.14, cy + s * 0.1], [cx - s * 0.16, cy - s * 0.3], [cx, cy - s * 0.46]],
  ]);
  g.poly([[cx - s * 0.1, cy + s * 0.04], [cx - s * 0.24, cy + s * 0.3], [cx - s * 0.1, cy + s * 0.24]]);
  g.poly([[cx + s * 0.1, cy + s * 0.04], [cx + s * 0.1, cy + s * 0.24], [cx + s * 0.24, cy + s * 0.3]]);
  g.circle(cx, cy - s * 0.12, s * 0.05, true);
  g.leaf(cx, cy + s * 0.28, Math.PI / 2, s * between(rnd, 0.12, 0.2), s * 0.08);
}

function atom(g, cx, cy, s) {
  for (let i = 0; i < 3; i += 1) {
    const a = (i * Math.PI) / 3;
    g.ellipse(cx, cy, s * 0.44, s * 0.14, a).ellipse(cx, cy, s * 0.4, s * 0.1, a, true);
  }
  g.circle(cx, cy, s * 0.08);
}

function circuit(g, cx, cy, s, rnd) {
  g.rect(cx - s * 0.18, cy - s * 0.18, s * 0.36, s * 0.36);
  for (let i = -1; i <= 1; i += 1) {
    const o = i * s * 0.1;
    g.rect(cx - s * 0.44, cy + o - s * 0.012, s * 0.26, s * 0.024).rect(cx + s * 0.18, cy + o - s * 0.012, s * 0.26, s * 0.024);
    g.circle(cx - s * 0.44, cy + o, s * 0.03).circle(cx + s * 0.44, cy + o, s * 0.03);
  }
  if (rnd() < 0.5) g.circle(cx, cy, s * 0.07, true);
}

function tower(g, cx, cy, s, rnd) {
  g.poly([[cx - s * 0.06, cy - s * 0.3], [cx + s * 0.06, cy - s * 0.3], [cx + s * 0.14, cy + s * 0.44], [cx - s * 0.14, cy + s * 0.44]]);
  g.poly([[cx, cy - s * 0.48], [cx + s * 0.05, cy - s * 0.3], [cx - s * 0.05, cy - s * 0.3]]);
  g.ellipse(cx, cy - s * 0.1, s * 0.2, s * 0.05);
  if (rnd() < 0.6) g.ring(cx, cy - s * 0.1, s * 0.32, s * 0.025);
}

function rule(g, cx, cy, s, rnd, width) {
  const half = width / 2 - s * 0.08;
  const style = pick(rnd, ["diamond", "dots", "double", "wave"]);
  if (style === "wave") {
    g.curve((t) => [cx - half + 2 * half * t, cy + Math.sin(t * Math.PI * Math.round(width / (s * 0.6))) * s * 0.12], Math.round(width / 4), s * 0.06, 0.3);
  } else if (style === "double") {
    g.rect(cx - half, cy - s * 0.1, 2 * half, s * 0.05).rect(cx - half, cy + s * 0.05, 2 * half, s * 0.05);
  } else {
    g.band([[cx - half, cy], [cx + half, cy]], s * 0.07, 0.9);
  }
  if (style === "dots") for (let x = cx - half * 0.8; x <= cx + half * 0.8; x += s * 0.4) g.circle(x, cy, s * 0.06);
  g.star(cx, cy, 2, s * 0.24, s * 0.14, 0);
}

const MOTIFS = {
  mask, key, dagger, urn, tree, leafy, weather, wheat, flower, scroll, centerpiece, finial, flourish, lunette,
  rosette4: (g, cx, cy, s, rnd) => rosette(g, cx, cy, s, rnd, 4),
  rosette: (g, cx, cy, s, rnd) => rosette(g, cx, cy, s, rnd),
  dots, star, corner,
  bear: (g, cx, cy, s, rnd) => quadruped(g, cx, cy, s, rnd, "bear"),
  cat: (g, cx, cy, s, rnd) => quadruped(g, cx, cy, s, rnd, "cat"),
  cow: (g, cx, cy, s, rnd) => quadruped(g, cx, cy, s, rnd, "cow"),
  dog: (g, cx, cy, s, rnd) => quadruped(g, cx, cy, s, rnd, "dog"),
  fox: (g, cx, cy, s, rnd) => quadruped(g, cx, cy, s, rnd, "fox"),
  horse: (g, cx, cy, s, rnd) => quadruped(g, cx, cy, s, rnd, "horse"),
  elephant: (g, cx, cy, s, rnd) => quadruped(g, cx, cy, s, rnd, "elephant"),
  mascot: (g, cx, cy, s, rnd) => {
    g.ring(cx, cy, s * 0.46, s * 0.05);
    MOTIFS[pick(rnd, ["bear", "cat", "dog", "horse", "bird"])](g, cx, cy, s * 0.72, rnd);
  },
  bird, squirrel, weapon, cross, xmastree, egg, leaf, pumpkin, burst, sun, snowflake, city, crane, house, globe,
  vehicle, cup, fruit, coins, flute, gear, horns, skull, heart, rocket, atom, circuit, tower,
};

// ---- layouts -------------------------------------------------------------------------------

function compose(entry, set) {
  const rnd = seededRandom(hashText(`art:${entry.id}`));
  const motif = MOTIFS[set.motif] ?? MOTIFS.dots;
  const g = new Shape();
  const s = 84;
  let width;
  if (set.motif === "rule" || set.motif === "dots") {
    width = Math.round(between(rnd, 3.2, set.motif === "rule" ? 10.7 : 6) * H);
    if (set.motif === "rule") rule(g, width / 2, H / 2, s, rnd, width);
    else {
      const count = pick(rnd, [3, 5, 7]);
      const step = width / count;
      for (let i = 0; i < count; i += 1) dots(g, step * (i + 0.5), H / 2, i === (count - 1) / 2 ? s : s * 0.7, rnd);
    }
  } else if (!artworkIsWide(entry.id, set.motif)) {
    width = Math.round(between(rnd, 0.8, 1.4) * H);
    motif(g, width / 2, H / 2, Math.min(s, width * 0.78), rnd);
  } else {
    const style = pick(rnd, ["flanked", "row", "leafy"]);
    if (style === "row") {
      const count = pick(rnd, [2, 3]);
      width = Math.round(count * H * between(rnd, 0.95, 1.15));
      const step = width / count;
      for (let i = 0; i < count; i += 1) motif(g, step * (i + 0.5), H / 2, s * (i === 1 && count === 3 ? 1 : 0.86), rnd);
    } else {
      width = Math.round(between(rnd, 2.2, 4.2) * H);
      const cx = width / 2;
      motif(g, cx, H / 2, s, rnd);
      const reach = cx - s * 0.55;
      for (const dir of [-1, 1]) {
        const x0 = cx + dir * s * 0.55;
        if (style === "leafy") {
          g.curve((t) => [x0 + dir * reach * 0.9 * t, H / 2 + Math.sin(t * Math.PI) * 8], 16, 3.2, 0.7);
          for (let i = 1; i <= 3; i += 1) g.leaf(x0 + dir * reach * 0.22 * i, H / 2 + 4, -Math.PI / 2 + dir * 0.7, 14, 6);
        } else {
          g.curve((t) => [x0 + dir * reach * 0.75 * t, H / 2 + Math.sin(t * Math.PI * 2) * 9], 20, 3.6, 0.5);
          g.spiral(x0 + dir * reach * 0.8, H / 2 - 6, 12, dir < 0 ? 0 : Math.PI, 1.3, dir, 3.2);
        }
      }
    }
  }
  return { width: Math.max(77, width), d: g.d() };
}

// Sixteen files come without width and height and with an XML declaration; three carry the
// scale on each path as a matrix. Chosen once by the lowest hashes of their ids.
function specialIds(entries) {
  const ranked = [...entries].map((e) => [hashText(`file:${e.id}`), e.id]).sort((a, b) => a[0] - b[0]);
  return {
    bare: new Set(ranked.slice(0, 16).map(([, id]) => id)),
    matrix: new Set(ranked.slice(16, 19).map(([, id]) => id)),
  };
}

let special = null;

/** The SVG text of one catalogue entry. */
export function renderOrnamentSvg(entry) {
  const set = catalogueSetOf(entry.id);
  if (!set) throw new Error(`not a catalogue ornament: ${entry.id}`);
  special ??= specialIds(getOrnamentCatalogue());
  const { width, d } = compose(entry, set);
  const viewBox = `0 0 ${width} ${H}`;
  const paths = d.split(/(?=M)/);
  if (special.bare.has(entry.id)) {
    return `<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" viewBox="${viewBox}" fill="currentColor"><g transform="translate(0,${H}) scale(0.1,-0.1)"><path d="${d}"/></g></svg>\n`;
  }
  const head = `<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="${viewBox}" fill="currentColor">`;
  if (special.matrix.has(entry.id)) {
    const half = Math.ceil(paths.length / 2);
    const body = [paths.slice(0, half).join(""), paths.slice(half).join("")]
      .filter(Boolean)
      .map((p) => `<path transform="matrix(0.1 0 0 -0.1 0 ${H})" d="${p}"/>`)
      .join("");
    return `${head}${body}</svg>\n`;
  }
  return `${head}<g transform="translate(0,${H}) scale(0.1,-0.1)"><path d="${d}"/></g></svg>\n`;
}

/** Writes "<id>.svg" for every catalogue entry into `dir`; returns the number of files. */
export function writeOrnamentFiles(dir) {
  mkdirSync(dir, { recursive: true });
  const entries = getOrnamentCatalogue();
  for (const entry of entries) writeFileSync(join(dir, `${entry.id}.svg`), renderOrnamentSvg(entry));
  return entries.length;
}

/** Vite plugin: emits the artwork into the build output and serves it to the dev server. */
export function ornamentArtwork() {
  let outDir = null;
  return {
    name: "proselane-ornament-artwork",
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir);
    },
    configureServer(server) {
      server.middlewares.use("/ornaments/", (req, res, next) => {
        const name = decodeURIComponent((req.url ?? "").split("?")[0].replace(/^\//, ""));
        const entry = name.endsWith(".svg") ? getOrnamentCatalogue().find((e) => `${e.id}.svg` === name) : null;
        if (!entry) return next();
        res.setHeader("Content-Type", "image/svg+xml");
        res.end(renderOrnamentSvg(entry));
      });
    },
    writeBundle() {
      if (outDir) writeOrnamentFiles(join(outDir, "ornaments"));
    },
  };
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const dir = process.argv[2];
  if (!dir) {
    console.error("usage: node scripts/gen-ornaments.mjs OUT_DIR");
    process.exit(2);
  }
  console.log(`${writeOrnamentFiles(dir)} ornament files written to ${dir}`);
}
