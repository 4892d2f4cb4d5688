// The relationship map: characters as nodes of a force-directed graph, one coloured edge per
// relationship type, with type filters, zoom, pan, node dragging and a detail panel.
import { Filter, Maximize2, X, ZoomIn, ZoomOut } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useCharacterStore } from "../../stores/characterStore";
import { useEditorStore } from "../../stores/editorStore";
import { useRelationshipStore } from "../../stores/relationshipStore";
import { RELATIONSHIP_COLORS, RELATIONSHIP_TYPES, drawnType, sameName } from "../../services/storyBible/records";
import {
  ForceSimulation,
  type GraphNode,
  buildGraph,
  edgePath,
  filteredRelationships,
  fitTransform,
  initials,
  nodeLabel,
  nodeRadius,
} from "../../services/storyBible/relationshipGraph";
import { Button } from "../ui/Button";
import "./relationshipMap.css";

const clampZoom = (k: number) => Math.min(4, Math.max(0.1, k));
const capital = (s: string) => s[0]!.toUpperCase() + s.slice(1);
const connections = (n: number) => `${n} connection${n === 1 ? "" : "s"}`;

interface View {
  k: number;
  x: number;
  y: number;
}

function useCanvasSize(ref: React.RefObject<HTMLDivElement | null>) {
  const [size, setSize] = useState({ w: 800, h: 600 });
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => {
      const { width, height } = entry!.contentRect;
      setSize((s) => (Math.abs(s.w - width) > 5 || Math.abs(s.h - height) > 5 ? { w: width, h: height } : s));
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [ref]);
  return size;
}

export function RelationshipMapView() {
  const relationships = useRelationshipStore((s) => s.relationships);
  const characters = useCharacterStore((s) => s.characters);
  const [active, setActive] = useState<Set<string>>(() => new Set(RELATIONSHIP_TYPES));
  const [showFilters, setShowFilters] = useState(false);
  const [view, setView] = useState<View>({ k: 1, x: 0, y: 0 });
  const [hover, setHover] = useState<{ id: string; x: number; y: number } | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [dragging, setDragging] = useState<string | null>(null);
  const [, redraw] = useState(0);
  const canvas = useRef<HTMLDivElement>(null);
  const size = useCanvasSize(canvas);
  const filtered = useMemo(() => filteredRelationships(relationships, active), [relationships, active]);
  const graph = useMemo(() => buildGraph({ relationships, characters, activeTypes: active }), [relationships, characters, active]);
  const identity = `${graph.nodes.map((n) => n.id).sort().join("\u0000")}|${graph.links.map((l) => l.id).sort().join("\u0000")}`;
  const sim = useRef<{ key: string; sim: ForceSimulation; fitted: boolean } | null>(null);
  const viewRef = useRef(view);
  viewRef.current = view;

  // A new simulation only when the set of nodes or links changes.
  if (!sim.current || sim.current.key !== identity) {
    sim.current = { key: identity, sim: new ForceSimulation(graph.nodes, graph.links, size.w, size.h), fitted: false };
  }
  const current = sim.current;

  useEffect(() => {
    current.sim.setCenter(size.w, size.h);
  }, [current, size.w, size.h]);

  useEffect(() => {
    let frame = 0;
    const fit = () => {
      if (current.fitted) return;
      current.fitted = true;
      setView(fitTransform(current.sim.nodes, size.w, size.h));
    };
    const timer = setTimeout(fit, 2000);
    const step = () => {
      if (!current.sim.done) {
        current.sim.tick();
        redraw((n) => n + 1);
        frame = requestAnimationFrame(step);
      } else fit();
    };
    frame = requestAnimationFrame(step);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
    // Restarted by a new simulation or a drag, not by resizes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [current, dragging]);

  if (relationships.length === 0)
    return (
      <div className="sb-view sb-empty" data-view="relationship-map">
        <h3>No Relationships Yet</h3>
        <p>Relationships are extracted from your manuscript on the Structure Dashboard. Approve the ones you want to keep and they’ll appear here as a visual map.</p>
        <Button variant="primary" size="sm" onClick={() => useEditorStore.getState().navigateToView("structure-dashboard")}>
          Go to Structure Dashboard
        </Button>
      </div>
    );

  const nodes = current.sim.nodes;
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const highlight = hover?.id ?? selected;
  const neighbours = new Set<string>();
  if (highlight) for (const l of graph.links) if (l.source === highlight || l.target === highlight) neighbours.add(l.source).add(l.target);
  const distinctNames = new Set(filtered.flatMap((r) => [r.characterA, r.characterB])).size;
  const toGraph = (clientX: number, clientY: number) => {
    const rect = canvas.current?.getBoundingClientRect();
    const v = viewRef.current;
    return { x: (clientX - (rect?.left ?? 0) - v.x) / v.k, y: (clientY - (rect?.top ?? 0) - v.y) / v.k };
  };
  const zoomBy = (factor: number, cx = size.w / 2, cy = size.h / 2) =>
    setView((v) => {
      const k = clampZoom(v.k * factor);
      return { k, x: cx - ((cx - v.x) * k) / v.k, y: cy - ((cy - v.y) * k) / v.k };
    });
  const selectedNode = selected ? byId.get(selected) : undefined;
  const selectedRels = selectedNode ? filtered.filter((r) => sameName(r.characterA, selectedNode.name) || sameName(r.characterB, selectedNode.name)) : [];
  const selectedCharacter = selectedNode?.characterId ? characters.find((c) => c.id === selectedNode.characterId) : undefined;

  const startPan = (e: React.PointerEvent) => {
    if (e.target !== e.currentTarget) return;
    const start = { x: e.clientX, y: e.clientY, v: viewRef.current };
    const move = (ev: PointerEvent) => setView({ ...start.v, x: start.v.x + ev.clientX - start.x, y: start.v.y + ev.clientY - start.y });
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  const startDrag = (node: GraphNode) => (e: React.PointerEvent) => {
    e.stopPropagation();
    node.fx = node.x;
    node.fy = node.y;
    current.sim.alphaTarget = 0.3;
    setDragging(node.id);
    const move = (ev: PointerEvent) => {
      const p = toGraph(ev.clientX, ev.clientY);
      node.fx = p.x;
      node.fy = p.y;
    };
    const up = () => {
      node.fx = null;
      node.fy = null;
      current.sim.alphaTarget = 0;
      setDragging(null);
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };

  return (
    <div className="sb-view rm-view" data-view="relationship-map">
      <header className="rm-toolbar">
        <h2>Relationship Map</h2>
        <span className="rm-counts">
          {distinctNames} characters · {filtered.length} relationship{filtered.length === 1 ? "" : "s"}
        </span>
        <Button variant="icon" size="sm" title="Filter by type" aria-label="Filter by type" onClick={() => setShowFilters(!showFilters)}>
          <Filter size={14} />
        </Button>
      </header>
      {showFilters ? (
        <div className="rm-filters">
          <span>Show:</span>
          {RELATIONSHIP_TYPES.map((t) => (
            <button
              key={t}
              type="button"
              className="rm-chip"
              aria-pressed={active.has(t)}
              style={active.has(t) ? { background: RELATIONSHIP_COLORS[t], color: "#fff" } : { opacity: 0.45 }}
              onClick={() => {
                const next = new Set(active);
                if (!next.delete(t)) next.add(t);
                setActive(next);
              }}
            >
              {t}
            </button>
          ))}
        </div>
      ) : null}
      <div className="rm-canvas" ref={canvas}>
        <svg
          width="100%"
          height="100%"
          onPointerDown={startPan}
          onWheel={(e) => {
            const rect = canvas.current?.getBoundingClientRect();
            zoomBy(e.deltaY < 0 ? 1.1 : 0.9, e.clientX - (rect?.left ?? 0), e.clientY - (rect?.top ?? 0));
          }}
          onPointerLeave={() => setHover(null)}
        >
          <g transform={`translate(${view.x},${view.y}) scale(${view.k})`}>
            {graph.links.map((l) => {
              const s = byId.get(l.source);
              const t = byId.get(l.target);
              if (!s || !t) return null;
              const on = !!highlight && (l.source === highlight || l.target === highlight);
              const color = RELATIONSHIP_COLORS[l.type];
              const dx = t.x - s.x;
              const dy = t.y - s.y;
              const len = Math.hypot(dx, dy) || 1;
              const lx = (s.x + t.x) / 2 + (-dy / len) * (l.offset / 2);
              const ly = (s.y + t.y) / 2 + (dx / len) * (l.offset / 2) - 6 / view.k;
              return (
                <g key={l.id} data-type={l.type}>
                  <path d={edgePath(s, t, l.offset)} fill="none" stroke={color} strokeWidth={on ? 3 : 1} strokeOpacity={highlight ? (on ? 0.9 : 0.04) : 0.3} />
                  {on && view.k > 0.6 ? (
                    <g transform={`translate(${lx},${ly})`}>
                      <rect x={-20 / view.k} y={-6 / view.k} width={40 / view.k} height={12 / view.k} fill="var(--color-bg)" />
                      <text textAnchor="middle" dominantBaseline="central" fontSize={9 / view.k} fill={color}>
                        {l.type}
                      </text>
                    </g>
                  ) : null}
                </g>
              );
            })}
            {nodes.map((n) => {
              const r = nodeRadius(n.linkCount);
              const isSelected = selected === n.id;
              const isHover = hover?.id === n.id;
              const faded = !!highlight && !neighbours.has(n.id) && highlight !== n.id;
              const label = view.k > 0.5 || isSelected || isHover;
              return (
                <g
                  key={n.id}
                  className="rm-node"
                  data-name={n.name}
                  transform={`translate(${n.x},${n.y})`}
                  opacity={faded ? 0.05 : 1}
                  onPointerDown={startDrag(n)}
                  onPointerEnter={(e) => setHover({ id: n.id, x: e.clientX, y: e.clientY })}
                  onPointerMove={(e) => setHover({ id: n.id, x: e.clientX, y: e.clientY })}
                  onPointerLeave={() => setHover(null)}
                  onClick={() => setSelected(isSelected ? null : n.id)}
                  onDoubleClick={() => setView({ k: 1.5, x: size.w / 2 - 1.5 * n.x, y: size.h / 2 - 1.5 * n.y })}
                >
                  {isHover || isSelected ? <circle r={r + 4} fill="none" stroke="var(--color-accent)" strokeWidth={1.5} /> : null}
                  {dragging === n.id ? <circle r={r + 6} fill="none" stroke="var(--color-accent)" strokeDasharray="3 3" /> : null}
                  <circle r={r} className="rm-circle" fill={isSelected ? "var(--color-accent)" : isHover ? "color-mix(in srgb, var(--color-accent) 20%, var(--color-bg))" : "var(--color-bg-secondary)"} />
                  <text textAnchor="middle" dominantBaseline="central" fontSize={0.75 * r} className="rm-initials">
                    {initials(n.name)}
                  </text>
                  {label ? (
                    <g transform={`translate(${r + 4},0)`}>
                      <rect y={-8} height={16} width={6.2 * nodeLabel(n.name).length + 8} rx={3} fill="var(--color-bg)" opacity={0.85} />
                      <text x={4} dominantBaseline="central" fontSize={11}>
                        {nodeLabel(n.name)}
                      </text>
                    </g>
                  ) : null}
                </g>
              );
            })}
          </g>
        </svg>
        <div className="rm-legend">
          {RELATIONSHIP_TYPES.filter((t) => active.has(t)).map((t) => (
            <div key={t}>
              <span className="rm-swatch" style={{ background: RELATIONSHIP_COLORS[t] }} /> {capital(t)}
            </div>
          ))}
        </div>
        <div className="rm-zoom">
          <Button variant="icon" size="xs" title="Zoom in" aria-label="Zoom in" onClick={() => zoomBy(1.3)}>
            <ZoomIn size={14} />
          </Button>
          <Button variant="icon" size="xs" title="Zoom out" aria-label="Zoom out" onClick={() => zoomBy(1 / 1.3)}>
            <ZoomOut size={14} />
          </Button>
          <Button variant="icon" size="xs" title="Fit to view" aria-label="Fit to view" onClick={() => setView(fitTransform(nodes, size.w, size.h))}>
            <Maximize2 size={14} />
          </Button>
        </div>
        {hover && !selected && byId.get(hover.id) ? (
          <div className="rm-tooltip" style={{ left: hover.x - (canvas.current?.getBoundingClientRect().left ?? 0) + 16, top: hover.y - (canvas.current?.getBoundingClientRect().top ?? 0) - 12 }}>
            <strong>{byId.get(hover.id)!.name}</strong> {connections(byId.get(hover.id)!.linkCount)}
          </div>
        ) : null}
        {selectedNode ? (
          <aside className="rm-detail">
            <header>
              <strong>{selectedNode.name}</strong>
              <span>{connections(selectedRels.length)}</span>
              <Button variant="icon" size="xs" aria-label="Close" onClick={() => setSelected(null)}>
                <X size={12} />
              </Button>
            </header>
            {selectedCharacter?.profile.description ? <p className="rm-clamp3">{selectedCharacter.profile.description}</p> : null}
            <ul>
              {selectedRels.map((r) => {
                const other = sameName(r.characterA, selectedNode.name) ? r.characterB : r.characterA;
                return (
                  <li key={r.id}>
                    <span className="rm-swatch" style={{ background: RELATIONSHIP_COLORS[drawnType(r.type)] }} /> {other} ({r.type})
                    {r.description ? <p className="rm-clamp2">{r.description}</p> : null}
                  </li>
                );
              })}
            </ul>
            {selectedCharacter ? (
              <Button
                variant="link"
                size="xs"
                onClick={() => {
                  useCharacterStore.getState().setActiveCharacter(selectedCharacter.id);
                  useEditorStore.getState().navigateToView("characters");
                }}
              >
                View character profile →
              </Button>
            ) : null}
          </aside>
        ) : null}
      </div>
    </div>
  );
}
