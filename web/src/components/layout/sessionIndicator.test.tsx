import { cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useWritingGoalsStore } from "../../stores/writingGoalsStore";
import { SessionIndicator } from "./StatusBar";

const today = new Date().toISOString().slice(0, 10);
afterEach(cleanup);
beforeEach(() => useWritingGoalsStore.getState().reset());

describe("the session counter", () => {
  it.each([
    [500, 120, "120 / 500", "Session: 120 / 500 words", false],
    [500, 620, "620 / 500", "Session: 620 / 500 words", true],
    [0, 42, "42", "Session: 42 words", false],
  ])("goal %i, session %i words", (goal, words, text, title, met) => {
    useWritingGoalsStore.setState({ dailyGoal: goal, sessionDate: today, sessionStartWordCount: 1000 });
    const { container } = render(<SessionIndicator total={1000 + words} />);
    const button = container.querySelector("button")!;
    expect(button.textContent!.trim()).toBe(text);
    expect(button.title).toBe(title);
    expect(button.classList.contains("success")).toBe(met);
  });

  it("counts the day's recorded words with the session's, as the goals panel does", () => {
    useWritingGoalsStore.setState({ dailyGoal: 500, sessionDate: today, sessionStartWordCount: 1000 });
    useWritingGoalsStore.getState().recordSession(1118);
    const store = useWritingGoalsStore.getState();
    expect(store.getSessionWords(1130)).toBe(12);
    const { container } = render(<SessionIndicator total={1130} />);
    expect(container.querySelector("button")!.textContent!.trim()).toBe(`130 / 500`);
    expect(store.getTodayWords(1130)).toBe(130);
  });

  it("is not shown before a session has started", () => {
    useWritingGoalsStore.setState({ dailyGoal: 500, sessionDate: null });
    expect(render(<SessionIndicator total={10} />).container.textContent).toBe("");
  });
});
