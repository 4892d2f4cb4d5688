// Writing goals of the open project: a word target with an optional deadline, a daily target,
// the words recorded per day with the streak of days that met it, and timed sprints. The
// saved part lives in project.json (settings.writingGoals); session and sprint are in memory.
import { create } from "zustand";
import { registerUnsavedSource, storeSource } from "./unsavedWork";

export interface GoalDay {
  wordsWritten: number;
  goalMet: boolean;
}

/** What project.json keeps, in this order. */
export interface WritingGoalsData {
  projectGoal: number;
  projectDeadline: string | null;
  dailyGoal: number;
  history: Record<string, GoalDay>;
  currentStreak: number;
  longestStreak: number;
  sprintDuration: number;
}

interface GoalsFields extends WritingGoalsData {
  sessionStartWordCount: number;
  sessionDate: string | null;
  sprintActive: boolean;
  sprintStartTime: number | null;
  sprintStartWordCount: number;
  sprintPaused: boolean;
  sprintElapsed: number;
  dirty: boolean;
}

export interface WritingGoalsState extends GoalsFields {
  setProjectGoal(words: number | string | null | undefined): void;
  setDailyGoal(words: number | string | null | undefined): void;
  setProjectDeadline(dateKey: string | null | undefined): void;
  setSprintDuration(minutes: number | string | null | undefined): void;
  getRecommendedDaily(total: number): number | null;
  startSession(total: number): void;
  getSessionWords(total: number): number;
  /** Today's words: those recorded today (earlier sessions included) and the session's since. */
  getTodayWords(total: number): number;
  recordSession(total: number): void;
  startSprint(total: number): void;
  pauseSprint(): void;
  stopSprint(): void;
  updateSprintElapsed(seconds: number): void;
  getSprintWords(total: number): number;
  loadGoals(data: unknown): void;
  toJSON(): WritingGoalsData | null;
  /** With a revision, only when nothing changed since `toJSON` was taken at it. */
  markClean(revision?: number): void;
  reset(): void;
}

export const DEFAULT_SPRINT_MINUTES = 25;
const DAY_MS = 86_400_000;

/** "YYYY-MM-DD" of a moment in UTC. */
export const dateKeyOf = (ms: number): string => new Date(ms).toISOString().slice(0, 10);
export const todayKey = (): string => dateKeyOf(Date.now());
/** The date key `days` days before the given one. */
export const daysBefore = (key: string, days: number): string => dateKeyOf(Date.parse(key) - days * DAY_MS);

const INITIAL: GoalsFields = {
  projectGoal: 0,
  projectDeadline: null,
  dailyGoal: 0,
  sessionStartWordCount: 0,
  sessionDate: null,
  history: {},
  currentStreak: 0,
  longestStreak: 0,
  sprintDuration: DEFAULT_SPRINT_MINUTES,
  sprintActive: false,
  sprintStartTime: null,
  sprintStartWordCount: 0,
  sprintPaused: false,
  sprintElapsed: 0,
  dirty: false,
};

/** A whole number from user input; NaN when it is none. */
function parseWhole(value: number | string | null | undefined): number {
  if (value === null || value === undefined) return NaN;
  const n = typeof value === "number" ? value : Number.parseInt(String(value).trim(), 10);
  return Number.isFinite(n) ? Math.trunc(n) : NaN;
}

const wordsOrZero = (value: number | string | null | undefined) => {
  const n = parseWhole(value);
  return Number.isNaN(n) ? 0 : Math.max(0, n);
};

/** 25 for nothing or 0; otherwise 1 … 120. */
export function clampSprintDuration(value: number | string | null | undefined): number {
  const n = parseWhole(value);
  if (Number.isNaN(n) || n === 0) return DEFAULT_SPRINT_MINUTES;
  return Math.min(120, Math.max(1, n));
}

/** Days met in a row, counted back from `today`. */
export function streakEndingOn(history: Record<string, GoalDay>, today: string): number {
  let streak = 0;
  for (let key = today; history[key]?.goalMet; key = daysBefore(key, 1)) streak++;
  return streak;
}

/** Words per day still needed to reach the goal by the deadline; null without goal or deadline. */
export function recommendedDaily(goal: number, deadline: string | null, total: number, today: string): number | null {
  if (!goal || !deadline) return null;
  const remaining = Math.max(0, goal - total);
  if (remaining === 0) return 0;
  const daysLeft = Math.round((Date.parse(deadline) - Date.parse(today)) / DAY_MS);
  if (!Number.isFinite(daysLeft)) return null;
  return daysLeft <= 0 ? remaining : Math.ceil(remaining / daysLeft);
}

const count = (value: unknown, fallback: number) =>
  typeof value === "number" && Number.isFinite(value) ? Math.max(0, Math.trunc(value)) : fallback;

function historyOf(value: unknown): Record<string, GoalDay> {
  if (!value || typeof value !== "object" || Array.isArray(value)) return {};
  const out: Record<string, GoalDay> = {};
  for (const [key, day] of Object.entries(value as Record<string, unknown>)) {
    if (!/^\d{4}-\d{2}-\d{2}$/.test(key) || !day || typeof day !== "object") continue;
    const d = day as Record<string, unknown>;
    out[key] = { wordsWritten: count(d.wordsWritten, 0), goalMet: d.goalMet === true };
  }
  return out;
}

// Changes of the saved fields; a save notes the count it wrote. Not state: nothing renders it.
let revision = 0;
/** The change count of the saved fields, taken by a save together with `toJSON`. */
export const goalsRevision = (): number => revision;

export const useWritingGoalsStore = create<WritingGoalsState>()((set, get) => {
  const touch = (patch: Partial<GoalsFields>) => {
    revision++;
    set({ ...patch, dirty: true });
  };
  return {
    ...INITIAL,

    setProjectGoal: (words) => touch({ projectGoal: wordsOrZero(words) }),
    setDailyGoal: (words) => touch({ dailyGoal: wordsOrZero(words) }),
    setProjectDeadline: (dateKey) => touch({ projectDeadline: dateKey ? dateKey : null }),
    setSprintDuration: (minutes) => set({ sprintDuration: clampSprintDuration(minutes) }),

    getRecommendedDaily(total) {
      const { projectGoal, projectDeadline } = get();
      return recommendedDaily(projectGoal, projectDeadline, total, todayKey());
    },

    startSession(total) {
      const today = todayKey();
      if (get().sessionDate === today) return;
      set({ sessionStartWordCount: total, sessionDate: today });
    },
    getSessionWords(total) {
      const { sessionDate, sessionStartWordCount } = get();
      if (sessionDate === null || sessionDate !== todayKey()) return 0;
      return Math.max(0, total - sessionStartWordCount);
    },
    getTodayWords(total) {
      return (get().history[todayKey()]?.wordsWritten ?? 0) + get().getSessionWords(total);
    },
    recordSession(total) {
      const s = get();
      if (s.sessionDate === null) return;
      const today = todayKey();
      const written = Math.max(0, total - s.sessionStartWordCount);
      const before = s.history[today] ?? { wordsWritten: 0, goalMet: false };
      const wordsWritten = before.wordsWritten + written;
      const goalMet = s.dailyGoal > 0 ? wordsWritten >= s.dailyGoal : wordsWritten > 0;
      const history = { ...s.history, [today]: { wordsWritten, goalMet } };
      const streak = streakEndingOn(history, today);
      touch({ history, currentStreak: streak, longestStreak: Math.max(s.longestStreak, streak), sessionStartWordCount: total });
    },

    startSprint: (total) =>
      set({ sprintActive: true, sprintStartTime: Date.now(), sprintStartWordCount: total, sprintPaused: false, sprintElapsed: 0 }),
    pauseSprint: () => set((s) => ({ sprintPaused: !s.sprintPaused })),
    stopSprint: () => set({ sprintActive: false, sprintStartTime: null, sprintPaused: false, sprintElapsed: 0 }),
    updateSprintElapsed: (seconds) => set({ sprintElapsed: seconds }),
    getSprintWords: (total) => Math.max(0, total - get().sprintStartWordCount),

    loadGoals(data) {
      if (!data || typeof data !== "object" || Array.isArray(data)) return;
      const d = data as Record<string, unknown>;
      set({
        projectGoal: count(d.projectGoal, 0),
        projectDeadline: typeof d.projectDeadline === "string" && d.projectDeadline !== "" ? d.projectDeadline : null,
        dailyGoal: count(d.dailyGoal, 0),
        history: historyOf(d.history),
        currentStreak: count(d.currentStreak, 0),
        longestStreak: count(d.longestStreak, 0),
        sprintDuration: d.sprintDuration === undefined ? DEFAULT_SPRINT_MINUTES : clampSprintDuration(count(d.sprintDuration, 0)),
        dirty: false,
      });
    },
    toJSON() {
      const s = get();
      if (s.projectGoal === 0 && s.dailyGoal === 0 && Object.keys(s.history).length === 0) return null;
      return {
        projectGoal: s.projectGoal,
        projectDeadline: s.projectDeadline,
        dailyGoal: s.dailyGoal,
        history: s.history,
        currentStreak: s.currentStreak,
        longestStreak: s.longestStreak,
        sprintDuration: s.sprintDuration,
      };
    },
    markClean(taken) {
      if (taken === undefined || taken === revision) set({ dirty: false });
    },
    reset: () => {
      revision++;
      set({ ...INITIAL, history: {} });
    },
  };
});

// The day's counts and the goals are written by autosave; closing with them unsaved asks nothing.
registerUnsavedSource("goals", storeSource(useWritingGoalsStore, (s) => (s.dirty ? "state" : null)));
