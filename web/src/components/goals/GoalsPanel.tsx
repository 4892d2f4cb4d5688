// The writing goals side panel: today's session, project progress, streaks, the last seven
// days, the sprint and the goal settings. While shown it records the session every minute
// and runs the sprint clock.
import { formatCount } from "../../utils/wordCount";
import { ChevronDown, ChevronRight, Flame, Trophy, X } from "lucide-react";
import { useEffect, useState } from "react";
import { useEditorStore } from "../../stores/editorStore";
import { dateKeyOf, useWritingGoalsStore } from "../../stores/writingGoalsStore";
import { Button } from "../ui/Button";
import "./goals.css";

export const RECORD_INTERVAL_MS = 60_000;
export const SPRINT_TICK_MS = 1_000;

const useTotalWords = () => useEditorStore((s) => s.getTotalWordCount());
const fmt = formatCount;
const percent = (part: number, whole: number) => (whole > 0 ? Math.min(100, Math.max(0, (part / whole) * 100)) : 0);

/** Minutes and seconds, two digits each. */
export const formatClock = (seconds: number): string => {
  const s = Math.max(0, Math.floor(seconds));
  return `${String(Math.floor(s / 60)).padStart(2, "0")}:${String(s % 60).padStart(2, "0")}`;
};

/** The seven days ending today: the local day taken as a UTC date key, with its narrow weekday. */
export function lastSevenDays(now: Date = new Date()): { key: string; name: string; today: boolean }[] {
  const days = [];
  for (let back = 6; back >= 0; back--) {
    const day = new Date(now);
    day.setDate(day.getDate() - back);
    days.push({ key: dateKeyOf(day.getTime()), name: day.toLocaleDateString("en-US", { weekday: "narrow" }), today: back === 0 });
  }
  return days;
}

function Bar({ value, className = "" }: { value: number; className?: string }) {
  return (
    <div className={`goals-bar ${className}`} role="progressbar" aria-valuenow={Math.round(value)} aria-valuemin={0} aria-valuemax={100}>
      <div className="goals-bar-fill" style={{ width: `${value}%` }} />
    </div>
  );
}

/** A number field that stores its value when it loses the focus (Enter takes the focus away). */
function NumberField(props: { label: string; placeholder: string; value: number; min?: number; max?: number; onCommit(text: string): void }) {
  const [text, setText] = useState(props.value ? String(props.value) : "");
  useEffect(() => setText(props.value ? String(props.value) : ""), [props.value]);
  return (
    <label className="goals-field">
      <span>{props.label}</span>
      <input
        type="number"
        inputMode="numeric"
        placeholder={props.placeholder}
        min={props.min ?? 0}
        max={props.max}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onBlur={() => props.onCommit(text)}
        onKeyDown={(event) => {
          if (event.key === "Enter") event.currentTarget.blur();
        }}
      />
    </label>
  );
}

function GoalSettings() {
  const goals = useWritingGoalsStore();
  const [open, setOpen] = useState(false);
  return (
    <section className="goals-section">
      <button type="button" className="goals-fold" aria-expanded={open} onClick={() => setOpen(!open)}>
        {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />} Goal Settings
      </button>
      {open && (
        <div className="goals-settings">
          <NumberField label="Project word count goal" placeholder="e.g. 80000" value={goals.projectGoal} onCommit={(v) => goals.setProjectGoal(v)} />
          <label className="goals-field">
            <span>Deadline</span>
            <input type="date" value={goals.projectDeadline ?? ""} onChange={(event) => goals.setProjectDeadline(event.target.value || null)} />
          </label>
          <NumberField label="Daily session goal (words)" placeholder="e.g. 1000" value={goals.dailyGoal} onCommit={(v) => goals.setDailyGoal(v)} />
          <NumberField
            label="Sprint duration (minutes)"
            placeholder="25"
            min={1}
            max={120}
            value={goals.sprintDuration}
            onCommit={(v) => goals.setSprintDuration(v)}
          />
        </div>
      )}
    </section>
  );
}

function Sprint({ total }: { total: number }) {
  const goals = useWritingGoalsStore();
  const length = goals.sprintDuration * 60;
  if (!goals.sprintActive) {
    return (
      <section className="goals-section">
        <h3>Writing Sprint</h3>
        <div className="goals-row">
          <Button size="sm" onClick={() => goals.startSprint(total)}>Start Sprint</Button>
          <span className="goals-muted">{goals.sprintDuration} min</span>
        </div>
      </section>
    );
  }
  return (
    <section className="goals-section">
      <h3>Writing Sprint</h3>
      <div className="goals-clock" data-testid="sprint-clock">{formatClock(length - goals.sprintElapsed)}</div>
      <div className="goals-muted">{fmt(goals.getSprintWords(total))} words</div>
      <Bar value={percent(goals.sprintElapsed, length)} />
      <div className="goals-row">
        <Button size="sm" variant="secondary" onClick={goals.pauseSprint}>{goals.sprintPaused ? "Resume" : "Pause"}</Button>
        <Button size="sm" variant="secondary" onClick={goals.stopSprint}>Stop</Button>
      </div>
    </section>
  );
}

export function GoalsPanel() {
  const total = useTotalWords();
  const goals = useWritingGoalsStore();
  const close = useEditorStore((s) => s.toggleGoalsPanel);

  // Minute recordings while the panel is shown.
  useEffect(() => {
    const timer = setInterval(() => {
      useWritingGoalsStore.getState().recordSession(useEditorStore.getState().getTotalWordCount());
    }, RECORD_INTERVAL_MS);
    return () => clearInterval(timer);
  }, []);

  // The sprint clock: whole seconds since the start; the sprint stops at its length.
  const { sprintActive, sprintPaused } = goals;
  useEffect(() => {
    if (!sprintActive || sprintPaused) return;
    const tick = () => {
      const s = useWritingGoalsStore.getState();
      if (!s.sprintActive || s.sprintPaused || s.sprintStartTime === null) return;
      const elapsed = Math.floor((Date.now() - s.sprintStartTime) / 1000);
      if (elapsed >= s.sprintDuration * 60) s.stopSprint();
      else s.updateSprintElapsed(elapsed);
    };
    const timer = setInterval(tick, SPRINT_TICK_MS);
    return () => clearInterval(timer);
  }, [sprintActive, sprintPaused]);

  // Today's words, earlier sessions of the day included; the status bar shows the same figure.
  const session = goals.getTodayWords(total);
  const daily = goals.dailyGoal;
  const recommended = goals.getRecommendedDaily(total);
  const days = lastSevenDays();

  return (
    <aside className="goals-panel" aria-label="Writing Goals">
      <div className="panel-header">
        <span>Writing Goals</span>
        <Button variant="icon" size="sm" title="Close" aria-label="Close" onClick={close}>
          <X size={14} />
        </Button>
      </div>

      <section className="goals-section">
        <h3>Today's Session</h3>
        <div className="goals-figure" data-testid="session-words">
          {fmt(session)}
          {daily > 0 && <span className="goals-muted"> / {fmt(daily)}</span>} words
        </div>
        {daily > 0 && <Bar value={percent(session, daily)} />}
        {daily > 0 && session >= daily && <div className="goals-reached">Daily goal reached!</div>}
      </section>

      {goals.projectGoal > 0 && (
        <section className="goals-section">
          <h3>Project Progress</h3>
          <div className="goals-figure">
            {fmt(total)} <span className="goals-muted">/ {fmt(goals.projectGoal)} words</span>
          </div>
          <Bar value={percent(total, goals.projectGoal)} />
          <div className="goals-muted">{fmt(Math.max(0, goals.projectGoal - total))} remaining</div>
          {goals.projectDeadline && <div className="goals-muted">{goals.projectDeadline}</div>}
          {recommended !== null && recommended > 0 && (
            <div className="goals-recommended">Recommended: {fmt(recommended)} words/day to hit deadline</div>
          )}
        </section>
      )}

      {(goals.currentStreak > 0 || goals.longestStreak > 0) && (
        <section className="goals-section goals-row goals-streaks">
          {goals.currentStreak > 0 && (
            <span>
              <Flame size={14} /> {goals.currentStreak} day streak
            </span>
          )}
          {goals.longestStreak > 0 && (
            <span className="goals-muted">
              <Trophy size={14} /> {goals.longestStreak} best
            </span>
          )}
        </section>
      )}

      <section className="goals-section">
        <h3>This Week</h3>
        <div className="goals-week">
          {days.map((day) => {
            const entry = goals.history[day.key];
            const state = entry?.goalMet ? "met" : entry && entry.wordsWritten > 0 ? "words" : "empty";
            const tip = `${day.key}: ${fmt(entry?.wordsWritten ?? 0)} words${entry?.goalMet ? " ✓" : ""}`;
            return (
              <div key={day.key} className="goals-day" title={tip} data-state={state}>
                <div className={`goals-day-bar goals-day-${state}`} />
                <span className={day.today ? "goals-today" : undefined}>{day.name}</span>
              </div>
            );
          })}
        </div>
      </section>

      <Sprint total={total} />
      <GoalSettings />
    </aside>
  );
}

export { GoalsPanel as WritingGoalsPanel };
