import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createChapterRecord, createSceneRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { useWritingGoalsStore } from "../../stores/writingGoalsStore";
import { SessionIndicator } from "../layout/StatusBar";
import { GoalsPanel, RECORD_INTERVAL_MS, formatClock, lastSevenDays } from "./GoalsPanel";

const goals = () => useWritingGoalsStore.getState();
const setWords = (n: number) => useEditorStore.getState().updateSceneContent("s1", "<p>x</p>", n);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
  vi.setSystemTime(new Date("2026-03-10T12:00:00.000Z"));
  useEditorStore.getState().reset();
  useEditorStore.getState().loadProject({
    chapters: [createChapterRecord({ id: "c1" })],
    scenes: [createSceneRecord({ id: "s1", chapterId: "c1", order: 0, wordCount: 1000 })],
  });
  goals().reset();
  goals().startSession(1000);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("GoalsPanel", () => {
  it("shows the session against the daily goal and says when it is reached", () => {
    goals().setDailyGoal(500);
    render(<GoalsPanel />);
    expect(screen.getByTestId("session-words").textContent).toBe("0 / 500 words");
    act(() => setWords(1600));
    expect(screen.getByTestId("session-words").textContent).toBe("600 / 500 words");
    expect(screen.getByText("Daily goal reached!")).toBeTruthy();
  });

  it("shows project progress and the recommendation only with a project goal", () => {
    render(<GoalsPanel />);
    expect(screen.queryByText("Project Progress")).toBeNull();
    act(() => {
      goals().setProjectGoal(4000);
      goals().setProjectDeadline("2026-03-13");
    });
    expect(screen.getByText("Project Progress")).toBeTruthy();
    expect(screen.getByText("3,000 remaining")).toBeTruthy();
    expect(screen.getByText("Recommended: 1,000 words/day to hit deadline")).toBeTruthy();
  });

  it("records the session every minute while shown", () => {
    render(<GoalsPanel />);
    act(() => setWords(1250));
    act(() => vi.advanceTimersByTime(RECORD_INTERVAL_MS));
    expect(goals().history["2026-03-10"]).toEqual({ wordsWritten: 250, goalMet: true });
    expect(screen.getByText("1 day streak")).toBeTruthy();
    expect(screen.getByTitle("2026-03-10: 250 words ✓")).toBeTruthy();
  });

  it("runs the sprint clock and stops the sprint at its length", () => {
    goals().setSprintDuration(1);
    render(<GoalsPanel />);
    fireEvent.click(screen.getByText("Start Sprint"));
    act(() => vi.advanceTimersByTime(15_000));
    expect(screen.getByTestId("sprint-clock").textContent).toBe("00:45");
    fireEvent.click(screen.getByText("Pause"));
    expect(screen.getByText("Resume")).toBeTruthy();
    fireEvent.click(screen.getByText("Resume"));
    act(() => vi.advanceTimersByTime(46_000));
    expect(goals().sprintActive).toBe(false);
    expect(screen.getByText("Start Sprint")).toBeTruthy();
  });

  it("stores the settings when a field loses the focus, with the sprint duration clamped", () => {
    render(<GoalsPanel />);
    fireEvent.click(screen.getByText("Goal Settings"));
    const field = (label: string) => screen.getByText(label).parentElement!.querySelector("input")!;
    fireEvent.change(field("Daily session goal (words)"), { target: { value: "750" } });
    expect(goals().dailyGoal).toBe(0);
    fireEvent.blur(field("Daily session goal (words)"));
    expect(goals().dailyGoal).toBe(750);
    fireEvent.change(field("Sprint duration (minutes)"), { target: { value: "500" } });
    fireEvent.blur(field("Sprint duration (minutes)"));
    expect(goals().sprintDuration).toBe(120);
    fireEvent.change(field("Deadline"), { target: { value: "2026-06-01" } });
    expect(goals().projectDeadline).toBe("2026-06-01");
  });

  it("the close button closes the panel", () => {
    useEditorStore.getState().toggleGoalsPanel();
    render(<GoalsPanel />);
    fireEvent.click(screen.getByLabelText("Close"));
    expect(useEditorStore.getState().goalsPanelOpen).toBe(false);
  });
});

describe("helpers", () => {
  it("formats the remaining time as two-digit minutes and seconds", () => {
    expect([formatClock(1500), formatClock(61), formatClock(-3)]).toEqual(["25:00", "01:01", "00:00"]);
  });

  it("the week ends today and names the days in US English", () => {
    const days = lastSevenDays(new Date("2026-03-10T12:00:00.000Z"));
    expect(days.map((d) => d.key)).toEqual(["2026-03-04", "2026-03-05", "2026-03-06", "2026-03-07", "2026-03-08", "2026-03-09", "2026-03-10"]);
    expect(days.at(-1)).toMatchObject({ name: "T", today: true });
  });
});

describe("status bar session", () => {
  it("shows the session against the daily goal and opens the goals panel", () => {
    usePersistenceStore.setState({ projectHandle: "/books/winter" });
    goals().setDailyGoal(1000);
    render(<SessionIndicator total={1250} />);
    const button = screen.getByTitle("Session: 250 / 1000 words");
    expect(button.textContent!.trim()).toBe("250 / 1,000");
    fireEvent.click(button);
    expect(useEditorStore.getState().goalsPanelOpen).toBe(true);
  });

  it("shows the day's words as the panel does, a recording moving none of them", () => {
    goals().setDailyGoal(500);
    goals().recordSession(1200); // recorded: 200 words, the session counts on from 1,200
    render(<SessionIndicator total={1250} />);
    expect(screen.getByTitle("Session: 250 / 500 words").textContent!.trim()).toBe("250 / 500");
    cleanup();
    useEditorStore.setState({ scenes: [createSceneRecord({ id: "s1", chapterId: "c1", order: 0, wordCount: 1250 })] });
    render(<GoalsPanel />);
    expect(screen.getByTestId("session-words").textContent).toMatch(/^250 \/ 500 words/);
  });

  it("without a daily goal it shows only a running session", () => {
    const { container, rerender } = render(<SessionIndicator total={1000} />);
    expect(container.textContent).toBe("");
    rerender(<SessionIndicator total={1040} />);
    expect(container.textContent!.trim()).toBe("40");
    expect(screen.getByTitle("Session: 40 words")).toBeTruthy();
  });
});
