// The relationship map's graph: nodes for the characters named in relationships (names resolved
// through characters' aliases), one link per pair and type, curve offsets of parallel links, and
// a force-directed simulation of the node positions.
import { RELATIONSHIP_TYPES, type RelationshipType, drawnType } from "./records";

export const LINK_DISTANCE = 180;
export const CHARGE = -600;
export const CENTER_PULL = 0.03;
export const ALPHA_DECAY = 0.02;
export const PARALLEL_SPACING = 30;

export interface GraphNode {
  id: string;
  name: string;
  linkCount: number;
  characterId?: string;
  x: number;
  y: number;
  vx: number;
  vy: number;
  fx?: number | null;
  fy?: number | null;
}

export interface GraphLink {
  id: string;
  source: string;
  target: string;
  type: RelationshipType;
  description: string;
  offset: number;
}

export interface GraphInput {
  relationships: readonly { id: string; characterA: string; characterB: string; type: string; description?: string }[];
  characters: readonly { id: string; name: string; aliases?: readonly string[] }[];
  activeTypes: ReadonlySet<string>;
}

export const nodeRadius = (linkCount: number): number => Math.min(36, Math.max(16, 16 + 2 * linkCount));

export function initials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length >= 2) return (words[0]![0]! + words[1]![0]!).toUpperCase();
  return (words[0] ?? "").slice(0, 2).toUpperCase();
}

export const nodeLabel = (name: string): string => (name.length > 18 ? `${name.slice(0, 17)}…` : name);

/** Relationships whose type (unknown types as "other") is active. */
export function filteredRelationships<R extends { type: string }>(relationships: readonly R[], activeTypes: ReadonlySet<string>): R[] {
  return relationships.filter((r) => activeTypes.has(drawnType(r.type)));
}

export function buildGraph(input: GraphInput): { nodes: GraphNode[]; links: GraphLink[] } {
  const resolve = new Map<string, string>();
  const characterOf = new Map<string, string>();
  for (const c of input.characters) {
    resolve.set(c.name.toLowerCase(), c.name);
    characterOf.set(c.name.toLowerCase(), c.id);
    for (const a of c.aliases ?? []) {
      resolve.set(a.toLowerCase(), c.name);
      characterOf.set(a.toLowerCase(), c.id);
    }
  }
  const name = (n: string) => resolve.get(n.toLowerCase()) ?? n;
  const nodes = new Map<string, GraphNode>();
  const node = (n: string) => {
    let found = nodes.get(n);
    if (!found) {
      const characterId = characterOf.get(n.toLowerCase());
      found = { id: n, name: n, linkCount: 0, x: 0, y: 0, vx: 0, vy: 0, ...(characterId ? { characterId } : {}) };
      nodes.set(n, found);
    }
    return found;
  };
  const links: GraphLink[] = [];
  const seen = new Set<string>();
  for (const r of filteredRelationships(input.relationships, input.activeTypes)) {
    const a = name(r.characterA);
    const b = name(r.characterB);
    if (a === b) continue;
    node(a).linkCount++;
    node(b).linkCount++;
    const type = drawnType(r.type);
    const key = `${[a, b].sort().join("||")}||${type}`;
    if (seen.has(key)) continue;
    seen.add(key);
    links.push({ id: r.id, source: a, target: b, type, description: r.description ?? "", offset: 0 });
  }
  const byPair = new Map<string, GraphLink[]>();
  for (const l of links) {
    const pair = [l.source, l.target].sort().join("||");
    byPair.set(pair, [...(byPair.get(pair) ?? []), l]);
  }
  for (const group of byPair.values()) group.forEach((l, i) => (l.offset = (i - (group.length - 1) / 2) * PARALLEL_SPACING));
  return { nodes: [...nodes.values()], links };
}

export const ALL_TYPES: ReadonlySet<string> = new Set(RELATIONSHIP_TYPES);

/**
 * A force simulation: links pull towards their distance, nodes repel (Barnes–Hut over a
 * quadtree), collide, and are drawn weakly to the centre. `tick` advances one step.
 */
export class ForceSimulation {
  alpha = 1;
  alphaTarget = 0;
  private readonly byId: Map<string, GraphNode>;
  private cx: number;
  private cy: number;

  constructor(
    readonly nodes: GraphNode[],
    readonly links: readonly GraphLink[],
    width: number,
    height: number,
  ) {
    this.byId = new Map(nodes.map((n) => [n.id, n]));
    this.cx = width / 2;
    this.cy = height / 2;
    // Start on a phyllotaxis spiral, as force layouts do.
    nodes.forEach((n, i) => {
      const r = 10 * Math.sqrt(0.5 + i);
      const a = i * Math.PI * (3 - Math.sqrt(5));
      n.x = this.cx + r * Math.cos(a);
      n.y = this.cy + r * Math.sin(a);
      n.vx = 0;
      n.vy = 0;
    });
  }

  setCenter(width: number, height: number): void {
    this.cx = width / 2;
    this.cy = height / 2;
  }

  get done(): boolean {
    return this.alpha < 0.001 && this.alphaTarget === 0;
  }

  tick(): void {
    this.alpha += (this.alphaTarget - this.alpha) * ALPHA_DECAY;
    const alpha = this.alpha;
    const nodes = this.nodes;
    // Links.
    for (const l of this.links) {
      const s = this.byId.get(l.source);
      const t = this.byId.get(l.target);
      if (!s || !t) continue;
      let dx = t.x + t.vx - s.x - s.vx || 1e-6;
      let dy = t.y + t.vy - s.y - s.vy || 1e-6;
      const d = Math.sqrt(dx * dx + dy * dy);
      const strength = 1 / Math.max(1, Math.min(s.linkCount, t.linkCount));
      const k = ((d - LINK_DISTANCE) / d) * alpha * strength;
      dx *= k;
      dy *= k;
      const bias = s.linkCount / (s.linkCount + t.linkCount || 1);
      t.vx -= dx * bias;
      t.vy -= dy * bias;
      s.vx += dx * (1 - bias);
      s.vy += dy * (1 - bias);
    }
    // Many-body repulsion through a quadtree.
    const tree = buildQuadtree(nodes);
    for (const n of nodes) applyCharge(tree, n, alpha);
    // Collision: pairs closer than their radii plus 20 push apart.
    collide(nodes);
    // Centring and the weak pull on each axis.
    let sx = 0;
    let sy = 0;
    for (const n of nodes) {
      sx += n.x;
      sy += n.y;
    }
    if (nodes.length > 0) {
      sx = sx / nodes.length - this.cx;
      sy = sy / nodes.length - this.cy;
    }
    for (const n of nodes) {
      n.vx += (this.cx - n.x) * CENTER_PULL * alpha;
      n.vy += (this.cy - n.y) * CENTER_PULL * alpha;
      if (n.fx != null) {
        n.x = n.fx;
        n.vx = 0;
      } else {
        n.vx *= 0.6;
        n.x += n.vx - sx;
      }
      if (n.fy != null) {
        n.y = n.fy;
        n.vy = 0;
      } else {
        n.vy *= 0.6;
        n.y += n.vy - sy;
      }
    }
  }
}

interface Quad {
  x0: number;
  y0: number;
  size: number;
  mass: number;
  mx: number;
  my: number;
  node: GraphNode | null;
  children: (Quad | null)[] | null;
}

function buildQuadtree(nodes: readonly GraphNode[]): Quad {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const n of nodes) {
    x0 = Math.min(x0, n.x);
    y0 = Math.min(y0, n.y);
    x1 = Math.max(x1, n.x);
    y1 = Math.max(y1, n.y);
  }
  const size = Math.max(x1 - x0, y1 - y0, 1);
  const root: Quad = { x0, y0, size, mass: 0, mx: 0, my: 0, node: null, children: null };
  for (const n of nodes) insert(root, n, 0);
  return root;
}

function insert(q: Quad, n: GraphNode, depth: number): void {
  q.mx = (q.mx * q.mass + n.x) / (q.mass + 1);
  q.my = (q.my * q.mass + n.y) / (q.mass + 1);
  q.mass++;
  if (q.mass === 1) {
    q.node = n;
    return;
  }
  if (depth > 40) return;
  if (!q.children) {
    q.children = [null, null, null, null];
    const old = q.node;
    q.node = null;
    if (old) place(q, old, depth);
  }
  place(q, n, depth);
}

function place(q: Quad, n: GraphNode, depth: number): void {
  const half = q.size / 2;
  const right = n.x >= q.x0 + half ? 1 : 0;
  const down = n.y >= q.y0 + half ? 1 : 0;
  const i = right + 2 * down;
  let child = q.children![i];
  if (!child) {
    child = { x0: q.x0 + right * half, y0: q.y0 + down * half, size: half, mass: 0, mx: 0, my: 0, node: null, children: null };
    q.children![i] = child;
  }
  insert(child, n, depth + 1);
}

function applyCharge(q: Quad, n: GraphNode, alpha: number): void {
  if (q.mass === 0 || q.node === n) return;
  const dx = q.mx - n.x;
  const dy = q.my - n.y;
  const d2 = dx * dx + dy * dy || 1e-6;
  // Far enough away (theta 0.9): the cell acts as one body.
  if (!q.children || (q.size * q.size) / d2 < 0.81) {
    const w = (CHARGE * alpha * q.mass) / Math.max(d2, 1);
    n.vx += dx * w;
    n.vy += dy * w;
    return;
  }
  for (const c of q.children) if (c) applyCharge(c, n, alpha);
}

function collide(nodes: readonly GraphNode[]): void {
  // A grid of cells as wide as the largest collision distance keeps this near linear.
  const cell = 2 * (36 + 20);
  const grid = new Map<string, GraphNode[]>();
  const at = (x: number, y: number) => `${Math.floor(x / cell)},${Math.floor(y / cell)}`;
  for (const n of nodes) {
    const k = at(n.x, n.y);
    grid.set(k, [...(grid.get(k) ?? []), n]);
  }
  for (const n of nodes) {
    const gx = Math.floor(n.x / cell);
    const gy = Math.floor(n.y / cell);
    const rn = nodeRadius(n.linkCount) + 20;
    for (let i = -1; i <= 1; i++)
      for (let j = -1; j <= 1; j++)
        for (const m of grid.get(`${gx + i},${gy + j}`) ?? []) {
          if (m === n || m.id < n.id) continue;
          const r = rn + nodeRadius(m.linkCount) + 20;
          let dx = n.x - m.x || 1e-6;
          let dy = n.y - m.y || 1e-6;
          const d = Math.sqrt(dx * dx + dy * dy);
          if (d >= r) continue;
          const push = ((r - d) / d) * 0.5;
          dx *= push;
          dy *= push;
          n.vx += dx;
          n.vy += dy;
          m.vx -= dx;
          m.vy -= dy;
        }
  }
}

/** The view transform that fits every node (widened by its radius) with a margin of 60. */
export function fitTransform(nodes: readonly GraphNode[], width: number, height: number): { k: number; x: number; y: number } {
  if (nodes.length === 0) return { k: 1, x: 0, y: 0 };
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const n of nodes) {
    const r = nodeRadius(n.linkCount);
    x0 = Math.min(x0, n.x - r);
    y0 = Math.min(y0, n.y - r);
    x1 = Math.max(x1, n.x + r);
    y1 = Math.max(y1, n.y + r);
  }
  x0 -= 60;
  y0 -= 60;
  x1 += 60;
  y1 += 60;
  const k = Math.min(width / (x1 - x0), height / (y1 - y0), 1.5);
  return { k, x: width / 2 - k * ((x0 + x1) / 2), y: height / 2 - k * ((y0 + y1) / 2) };
}

/** The SVG path of an edge: straight without offset, else a quadratic curve bowed by it. */
export function edgePath(s: { x: number; y: number }, t: { x: number; y: number }, offset: number): string {
  if (offset === 0) return `M${s.x},${s.y}L${t.x},${t.y}`;
  const dx = t.x - s.x;
  const dy = t.y - s.y;
  const len = Math.sqrt(dx * dx + dy * dy) || 1;
  const mx = (s.x + t.x) / 2 + (-dy / len) * offset;
  const my = (s.y + t.y) / 2 + (dx / len) * offset;
  return `M${s.x},${s.y}Q${mx},${my} ${t.x},${t.y}`;
}
