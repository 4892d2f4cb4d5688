import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clampSprintDuration, recommendedDaily, streakEndingOn, useWritingGoalsStore } from "./writingGoalsStore";

const g = () => useWritingGoalsStore.getState();
const at = (iso: string) => vi.setSystemTime(new Date(iso));

beforeEach(() => {
  vi.useFakeTimers();
  at("2026-03-10T09:00:00.000Z");
  g().reset();
});
afterEach(() => vi.useRealTimers());

describe("recording sessions", () => {
  it("adds recordings of one day and meets the daily goal once the day total reaches it", () => {
    g().setDailyGoal(500);
    g().startSession(1000);
    g().recordSession(1300);
    expect(g().history["2026-03-10"]).toEqual({ wordsWritten: 300, goalMet: false });
    g().recordSession(1550);
    expect(g().history["2026-03-10"]).toEqual({ wordsWritten: 550, goalMet: true });
    expect([g().currentStreak, g().longestStreak, g().sessionStartWordCount]).toEqual([1, 1, 1550]);
  });

  it("without a daily goal a day with words stays met when a later recording adds none", () => {
    g().startSession(10);
    g().recordSession(12);
    g().recordSession(12);
    g().recordSession(5); // words deleted count as none
    expect(g().history["2026-03-10"]).toEqual({ wordsWritten: 2, goalMet: true });
  });

  it("records nothing before a session started", () => {
    g().recordSession(500);
    expect([g().history, g().dirty]).toEqual([{}, false]);
  });

  it.each([
    ["three met days ending yesterday, today met", 500, 4],
    ["three met days ending yesterday, today short", 100, 0],
  ])("streak: %s", (_name, todayWords, streak) => {
    g().loadGoals({
      dailyGoal: 200,
      longestStreak: 3,
      history: {
        "2026-03-07": { wordsWritten: 300, goalMet: true },
        "2026-03-08": { wordsWritten: 300, goalMet: true },
        "2026-03-09": { wordsWritten: 300, goalMet: true },
      },
    });
    g().startSession(0);
    g().recordSession(todayWords);
    expect(g().currentStreak).toBe(streak);
    expect(g().longestStreak).toBe(Math.max(3, streak));
  });

  it("counts a streak across a month boundary and stops at the first gap", () => {
    const met = { wordsWritten: 1, goalMet: true };
    const history = { "2026-02-27": met, "2026-02-28": met, "2026-03-01": met, "2026-02-25": met };
    expect(streakEndingOn(history, "2026-03-01")).toBe(3);
    expect(streakEndingOn(history, "2026-03-02")).toBe(0);
  });

  it("a session belongs to its day: after midnight UTC it shows 0 while recordings go to the new day", () => {
    g().startSession(100);
    expect(g().getSessionWords(160)).toBe(60);
    at("2026-03-11T00:00:01.000Z");
    expect(g().getSessionWords(160)).toBe(0);
    g().recordSession(170);
    expect(g().history["2026-03-11"]?.wordsWritten).toBe(70);
    g().startSession(170);
    expect(g().sessionStartWordCount).toBe(170);
  });

  it("startSession on the same day resumes the session", () => {
    g().startSession(100);
    g().startSession(400);
    expect(g().getSessionWords(450)).toBe(350);
  });
});

describe("recommended daily words", () => {
  it.each([
    ["10,000 remaining, 3 days left", 60_000, "2026-03-13", 50_000, 3334],
    ["deadline in the past", 60_000, "2026-03-01", 50_000, 10_000],
    ["deadline today", 60_000, "2026-03-10", 59_000, 1000],
    ["goal reached", 60_000, "2026-03-13", 70_000, 0],
    ["no deadline", 60_000, null, 0, null],
    ["no goal", 0, "2026-03-13", 0, null],
  ] as const)("%s", (_name, goal, deadline, total, expected) => {
    expect(recommendedDaily(goal, deadline, total, "2026-03-10")).toBe(expected);
  });

  it("the store uses today's key", () => {
    g().setProjectGoal("80000");
    g().setProjectDeadline("2026-03-20");
    expect(g().getRecommendedDaily(79_000)).toBe(100);
  });
});

describe("settings input", () => {
  it.each([
    [0, 25],
    [500, 120],
    ["", 25],
    ["abc", 25],
    [-5, 1],
    ["45", 45],
  ] as const)("sprint duration %j becomes %j", (input, expected) => {
    expect(clampSprintDuration(input)).toBe(expected);
  });

  it("goals take 0 for empty or non-numeric input and never go below 0", () => {
    for (const [input, expected] of [["", 0], ["x", 0], [-3, 0], ["1200", 1200]] as const) {
      g().setDailyGoal(input);
      expect(g().dailyGoal).toBe(expected);
    }
    g().setProjectDeadline("");
    expect([g().projectDeadline, g().dirty]).toEqual([null, true]);
  });
});

describe("sprints", () => {
  it("start, pause, resume and stop", () => {
    g().startSprint(1000);
    expect([g().sprintActive, g().sprintStartTime, g().sprintPaused, g().sprintElapsed]).toEqual([true, Date.now(), false, 0]);
    expect(g().getSprintWords(1240)).toBe(240);
    expect(g().getSprintWords(900)).toBe(0);
    g().updateSprintElapsed(61);
    g().pauseSprint();
    expect(g().sprintPaused).toBe(true);
    g().pauseSprint();
    expect(g().sprintPaused).toBe(false);
    g().stopSprint();
    expect([g().sprintActive, g().sprintStartTime, g().sprintPaused, g().sprintElapsed]).toEqual([false, null, false, 0]);
    expect(g().dirty).toBe(false);
  });
});

describe("saved form", () => {
  it("is null for a project without goals and history", () => {
    g().setSprintDuration(40);
    expect(g().toJSON()).toBeNull();
  });

  it("round-trips through loadGoals with the seven fields in order, absent ones defaulted", () => {
    g().setProjectGoal(90_000);
    g().setProjectDeadline("2026-12-31");
    g().setSprintDuration(30);
    const saved = JSON.parse(JSON.stringify(g().toJSON()));
    expect(Object.keys(saved)).toEqual(["projectGoal", "projectDeadline", "dailyGoal", "history", "currentStreak", "longestStreak", "sprintDuration"]);
    g().reset();
    g().loadGoals(saved);
    expect(g().toJSON()).toEqual(saved);
    expect(g().dirty).toBe(false);
    g().loadGoals({ dailyGoal: 300 });
    expect(g().toJSON()).toEqual({ projectGoal: 0, projectDeadline: null, dailyGoal: 300, history: {}, currentStreak: 0, longestStreak: 0, sprintDuration: 25 });
    g().loadGoals(undefined);
    expect(g().dailyGoal).toBe(300);
  });
});
