import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { binLabel, boundLabel, fitLabel, squarify, topRoundedBar, truncateLabel } from "../../services/insights/chartGeometry";
import { BarChart, DonutChart, Histogram, StorylineStrip } from "./charts";

afterEach(cleanup);

describe("chart labels", () => {
  it.each([
    [999, "999"],
    [1000, "1k"],
    [1499, "1.5k"],
    [1250, "1.3k"],
    [2000, "2k"],
  ])("bound %d reads %s", (n, label) => expect(boundLabel(n)).toBe(label));

  it("cuts bar labels longer than 12 characters to 11 and an ellipsis", () => {
    expect(truncateLabel("The Long Night Falls")).toBe("The Long Ni…");
    expect(truncateLabel("Twelve chars")).toBe("Twelve chars");
    expect(binLabel({ min: 1000, max: 1499 })).toBe("1k–1.5k");
  });

  it("rounds a histogram bar's top corners only, and draws nothing for an empty bin", () => {
    expect(topRoundedBar(10, 20, 40, 100, 3)).toBe("M 10 120 V 23 Q 10 20 13 20 H 47 Q 50 20 50 23 V 120 Z");
    expect(topRoundedBar(0, 0, 40, 2, 3)).toBe("M 0 2 V 2 Q 0 0 2 0 H 38 Q 40 0 40 2 V 2 Z");
    expect(topRoundedBar(0, 0, 40, 0, 3)).toBe("");
  });

  it("fits treemap labels to the cell or leaves them out", () => {
    expect(fitLabel("Protagonist", 20, 40)).toBeNull();
    expect(fitLabel("Protagonist", 40, 10)).toBeNull();
    expect(fitLabel("Protagonist", 45, 40)).toBe("Protagonist".slice(0, 9) + "…");
    expect(fitLabel("Ann", 80, 40)).toBe("Ann");
  });

  it("squarifies cells whose areas follow the values and fill the box", () => {
    const rects = squarify([6, 6, 4, 3, 2, 2, 1], 600, 400);
    const total = 24;
    rects.forEach((r, i) => expect(r.w * r.h).toBeCloseTo(([6, 6, 4, 3, 2, 2, 1][i]! / total) * 600 * 400, 3));
    for (const r of rects) {
      expect(r.x).toBeGreaterThanOrEqual(-1e-9);
      expect(r.y + r.h).toBeLessThanOrEqual(400 + 1e-6);
      expect(r.x + r.w).toBeLessThanOrEqual(600 + 1e-6);
    }
  });
});

describe("charts", () => {
  it("histogram labels a bin by thousands and its tooltip in full", () => {
    const { container } = render(<Histogram distribution={{ bins: [{ min: 1000, max: 1499, count: 2, sceneIds: ["a", "b"] }] }} />);
    expect(container.querySelector(".axis-label")?.textContent).toBe("1k–1.5k");
    expect(container.querySelector(".histogram-bar title")?.textContent).toBe("1,000–1,499 words\n2 scenes");
  });

  it("bar chart shortens long labels, keeps the full one in the tooltip and scales to the genre high", () => {
    const { container } = render(
      <BarChart items={[{ id: "c1", label: "A Very Long Chapter", value: 2000 }]} benchmark={{ low: 2000, typical: 4000, high: 8000 }} />,
    );
    expect(container.querySelector(".bar-label")?.textContent).toBe("A Very Long…");
    expect(container.querySelector(".bar title")?.textContent).toBe("A Very Long Chapter: 2,000");
    const bar = container.querySelector(".bar rect")!;
    expect(Number(bar.getAttribute("height"))).toBeCloseTo((200 - 60) / 4);
    expect(container.querySelector(".benchmark-band title")?.textContent).toBe("Genre range: 2,000–8,000 (typical: 4,000)");
  });

  it("draws nothing without data", () => {
    const { container } = render(
      <>
        <BarChart items={[]} />
        <Histogram distribution={{ bins: [] }} />
        <DonutChart items={[{ id: "a", label: "A", value: 0 }]} />
        <StorylineStrip sequence={[]} names={new Map()} />
      </>,
    );
    expect(container.querySelector("svg")).toBeNull();
  });

  it("donut shows the total, percentages and passes a clicked segment", () => {
    const clicked: string[] = [];
    render(<DonutChart items={[{ id: "a", label: "Ann", value: 3 }, { id: "b", label: "Ben", value: 1 }]} onClick={(s) => clicked.push(`${s.id}:${s.percentage}`)} />);
    expect(screen.getByText("4")).toBeTruthy();
    expect(screen.getByText("75%")).toBeTruthy();
    fireEvent.click(screen.getByText("Ben"));
    expect(clicked).toEqual(["b:25"]);
  });

  it("storyline names each block by its point of view", () => {
    const { container } = render(
      <StorylineStrip sequence={[{ sceneId: "s1", pov: "x", chapterId: "c" }, { sceneId: "s2", pov: null, chapterId: "c" }]} names={new Map([["x", "Ann"]])} />,
    );
    expect([...container.querySelectorAll("rect title")].map((t) => t.textContent)).toEqual(["Scene 1: Ann", "Scene 2: (none)"]);
  });
});
