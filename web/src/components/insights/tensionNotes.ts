// The texts that the tension and structure dashboards hand to the notebook.
import type { CurveBoundary, TensionShift } from "../../services/insights/tension";

const titled = (chapter: Pick<CurveBoundary, "title">, joint: string) => (chapter.title === "Untitled" ? "" : `${joint}${chapter.title}`);

/** A line of the highest or lowest tension card: "Highest Tension (7/10): Ch 2 — Title, Scenes 2, 3". */
export function extremeNote(card: string, value: number, chapter: CurveBoundary, points: readonly number[]): string {
  const where = points.length === 1 ? `Scene ${points[0]! + 1}` : `Scenes ${points.map((p) => p + 1).join(", ")}`;
  return `${card} (${value}/10): Ch ${chapter.chapterNumber}${titled(chapter, " — ")}, ${where}`;
}

/** A line of the notable shifts card: "Steepest rise: +3 — Ch 2, scenes 1–2". */
export function shiftNote(direction: "rise" | "fall", shift: TensionShift): string {
  const sign = direction === "rise" ? "+" : "–";
  return `Steepest ${direction}: ${sign}${shift.size} — Ch ${shift.chapter.chapterNumber}, scenes ${shift.from + 1}–${shift.to + 1}`;
}

/** A reason of a structural transition: "Ch 4: Pacing shifts from Slow to Fast". */
export const transitionNote = (chapterNumber: number, reason: string): string => `Ch ${chapterNumber}: ${reason}`;
