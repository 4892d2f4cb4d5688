import { describe, expect, it } from "vitest";
import { ALL_TYPES, ForceSimulation, buildGraph, edgePath, fitTransform, initials, nodeLabel, nodeRadius } from "./relationshipGraph";

const rel = (id: string, characterA: string, characterB: string, type: string) => ({ id, characterA, characterB, type });

describe("the relationship graph", () => {
  it("gives 12 links the radius 36 (the cap) and 1 link 18", () => {
    expect([nodeRadius(12), nodeRadius(1), nodeRadius(0)]).toEqual([36, 18, 16]);
    const relationships = Array.from({ length: 12 }, (_, i) => rel(`r${i}`, "Hub", `Spoke ${i}`, "friendship"));
    const { nodes } = buildGraph({ relationships, characters: [], activeTypes: ALL_TYPES });
    expect(nodeRadius(nodes.find((n) => n.id === "Hub")!.linkCount)).toBe(36);
    expect(nodeRadius(nodes.find((n) => n.id === "Spoke 0")!.linkCount)).toBe(18);
  });

  it("bows Anna–Ben family and rivalry to −15 and +15; family both ways is one edge counted twice", () => {
    const { nodes, links } = buildGraph({
      relationships: [rel("1", "Anna", "Ben", "family"), rel("2", "Anna", "Ben", "rivalry"), rel("3", "Ben", "Anna", "family")],
      characters: [],
      activeTypes: ALL_TYPES,
    });
    expect(links.map((l) => [l.id, l.type, l.offset])).toEqual([["1", "family", -15], ["2", "rivalry", 15]]);
    expect(nodes.map((n) => [n.name, n.linkCount])).toEqual([["Anna", 3], ["Ben", 3]]);
  });

  it("resolves aliases: Liz–Elizabeth draws nothing; a matching node knows its character", () => {
    const characters = [{ id: "e", name: "Elizabeth", aliases: ["Liz"] }];
    expect(buildGraph({ relationships: [rel("1", "Liz", "Elizabeth", "family")], characters, activeTypes: ALL_TYPES })).toEqual({ nodes: [], links: [] });
    const { nodes } = buildGraph({ relationships: [rel("1", "liz", "Ben", "family")], characters, activeTypes: ALL_TYPES });
    expect(nodes.map((n) => [n.name, n.characterId])).toEqual([["Elizabeth", "e"], ["Ben", undefined]]);
  });

  it("draws a type outside the eight as other, and filters by type", () => {
    const relationships = [rel("1", "A", "B", "nemesis"), rel("2", "A", "C", "family")];
    expect(buildGraph({ relationships, characters: [], activeTypes: ALL_TYPES }).links.map((l) => l.type)).toEqual(["other", "family"]);
    expect(buildGraph({ relationships, characters: [], activeTypes: new Set(["family"]) }).links.map((l) => l.id)).toEqual(["2"]);
  });

  it("labels, initials and edge paths", () => {
    expect([initials("Anna Maria Vale"), initials("ben"), nodeLabel("A".repeat(20)), nodeLabel("A".repeat(18))]).toEqual(["AM", "BE", `${"A".repeat(17)}…`, "A".repeat(18)]);
    expect(edgePath({ x: 0, y: 0 }, { x: 10, y: 0 }, 0)).toBe("M0,0L10,0");
    expect(edgePath({ x: 0, y: 0 }, { x: 10, y: 0 }, 15)).toBe("M0,0Q5,15 10,0");
  });
});

describe("the simulation", () => {
  it("comes to rest with linked nodes near the link distance and unlinked ones apart", () => {
    const { nodes, links } = buildGraph({ relationships: [rel("1", "A", "B", "family"), rel("2", "B", "C", "family")], characters: [], activeTypes: ALL_TYPES });
    const sim = new ForceSimulation(nodes, links, 800, 600);
    let ticks = 0;
    while (!sim.done && ticks < 1000) {
      sim.tick();
      ticks++;
    }
    expect(sim.done).toBe(true);
    const [a, b, c] = nodes;
    const dist = (p: typeof a, q: typeof a) => Math.hypot(p!.x - q!.x, p!.y - q!.y);
    expect(dist(a, b)).toBeGreaterThan(120);
    expect(dist(a, b)).toBeLessThan(400);
    expect(dist(a, c)).toBeGreaterThan(dist(a, b));
    const fit = fitTransform(nodes, 800, 600);
    expect(fit.k).toBeLessThanOrEqual(1.5);
    // The fitted box lands about the canvas centre (radii differ by a few units).
    const mid = (Math.min(...nodes.map((n) => n.x)) + Math.max(...nodes.map((n) => n.x))) / 2;
    expect(Math.abs(fit.k * mid + fit.x - 400)).toBeLessThan(5);
  });
});
