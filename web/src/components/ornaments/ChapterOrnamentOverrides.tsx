// A chapter's own ornaments: above, left, right and below its title and at its scene breaks.
import { FlipHorizontal2, FlipVertical2, RotateCcw } from "lucide-react";
import { useMemo } from "react";
import type { OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";
import { useEditorStore } from "../../stores/editorStore";
import { useOrnamentStore } from "../../stores/ornamentStore";
import { useStyleStore } from "../../stores/styleStore";
import { globalOrnamentsNotInProject } from "../../services/ornaments/globalOrnaments";
import {
  type ChapterOrnamentOverrides as Overrides,
  type ChapterOrnamentTarget,
  type ChapterOrnamentValue,
  hasChapterOrnamentFields,
  readChapterOrnamentOverrides,
  setChapterOrnamentOverride,
} from "../../services/ornaments/chapterOrnamentOverrides";
import { Button } from "../ui/Button";
import { OrnamentPicker } from "./OrnamentPicker";
import "./ornaments.css";
import { formatScale, ornamentLabel } from "./ornamentLabels";

const SLOTS = ["Above", "Left", "Right", "Below"] as const;

interface RowContext {
  overrides: Overrides | null;
  book: Record<string, unknown>;
  customOrnaments: OrnamentDefinition[];
  offeredGlobals: OrnamentDefinition[];
  store(target: ChapterOrnamentTarget, field: string, value: ChapterOrnamentValue | null): void;
}

function OrnamentRow({ label, target, field, ctx }: { label: string; target: ChapterOrnamentTarget; field: string; ctx: RowContext }) {
  const own = ctx.overrides?.[target]?.[field];
  const bookId = ctx.book[field];
  const placeholder = typeof bookId === "string" && bookId ? `${ornamentLabel(bookId, ctx.customOrnaments)} (book)` : "None";
  const overridden = typeof own === "string";
  const flip = (axis: "FlipH" | "FlipV", title: string, Icon: typeof FlipHorizontal2) => {
    const lit = ctx.overrides?.[target]?.[`${field}${axis}`] === true;
    return (
      <Button variant="toggle" size="xs" active={lit} title={title} onClick={() => ctx.store(target, `${field}${axis}`, lit ? null : true)}>
        <Icon size={12} />
      </Button>
    );
  };
  return (
    <div className="ornament-row">
      <label>{label}</label>
      <OrnamentPicker
        value={overridden ? (own as string) : null}
        onChange={(id) => ctx.store(target, field, id)}
        customOrnaments={ctx.customOrnaments}
        globalOrnaments={ctx.offeredGlobals}
        placeholder={placeholder}
        hasOverride={overridden}
      />
      {overridden && (
        <>
          {flip("FlipH", "Flip horizontal", FlipHorizontal2)}
          {flip("FlipV", "Flip vertical", FlipVertical2)}
          <Button variant="icon" size="xs" title="Reset to book default" onClick={() => ctx.store(target, field, null)}>
            <RotateCcw size={12} />
          </Button>
        </>
      )}
    </div>
  );
}

function SizeRow({ target, field, bookValue, ctx }: { target: ChapterOrnamentTarget; field: string; bookValue: unknown; ctx: RowContext }) {
  const own = ctx.overrides?.[target]?.[field];
  const overridden = typeof own === "number";
  const value = overridden ? (own as number) : typeof bookValue === "number" ? bookValue : 1.0;
  return (
    <div className="ornament-size-row">
      <label>Size</label>
      <input
        type="range"
        min={0.5}
        max={3}
        step={0.1}
        value={value}
        className={overridden ? "slider-override" : "slider-default"}
        aria-label="Size"
        onChange={(e) => ctx.store(target, field, Number(e.target.value))}
      />
      <span>{formatScale(value)}</span>
      {overridden && (
        <Button variant="icon" size="xs" title="Reset to book default" onClick={() => ctx.store(target, field, null)}>
          <RotateCcw size={12} />
        </Button>
      )}
    </div>
  );
}

export function ChapterOrnamentOverrides({ chapterId }: { chapterId: string }) {
  const chapter = useEditorStore((s) => s.chapters.find((c) => c.id === chapterId));
  const customOrnaments = useOrnamentStore((s) => s.customOrnaments);
  const globalOrnaments = useOrnamentStore((s) => s.globalOrnaments);
  // Redraw when the book's styles change.
  useStyleStore((s) => s.overrides);
  useStyleStore((s) => s.activeTemplateId);
  const offeredGlobals = useMemo(() => globalOrnamentsNotInProject(globalOrnaments, customOrnaments), [globalOrnaments, customOrnaments]);
  if (!chapter) return null;
  const styles = useStyleStore.getState();
  const titleBook = styles.resolveTarget("chapter_title").ornamentation as Record<string, unknown>;
  const breakBook = styles.resolveTarget("scene_break").ornamentation as Record<string, unknown>;
  const overrides = readChapterOrnamentOverrides(chapter.ornamentOverrides);
  const hasOverrides = hasChapterOrnamentFields(overrides);

  const store = async (target: ChapterOrnamentTarget, field: string, value: ChapterOrnamentValue | null) => {
    const editor = useEditorStore.getState();
    const current = editor.chapters.find((c) => c.id === chapterId);
    if (!current) return;
    let stored = value;
    if (typeof value === "string" && value.startsWith("global-")) {
      stored = await useOrnamentStore.getState().importFromGlobalLibrary(value);
      if (!stored) return;
    }
    const next = setChapterOrnamentOverride(readChapterOrnamentOverrides(current.ornamentOverrides), target, field, stored);
    useEditorStore.getState().updateChapter(chapterId, { ornamentOverrides: next });
  };

  const ctxFor = (book: Record<string, unknown>): RowContext => ({
    overrides,
    book,
    customOrnaments,
    offeredGlobals,
    store: (t, f, v) => void store(t, f, v),
  });
  const title = ctxFor(titleBook);
  const sceneBreak = ctxFor(breakBook);

  return (
    <div className="chapter-ornament-overrides">
      <div className="ornament-status">
        <span>{hasOverrides ? "Custom ornaments" : "Using book defaults"}</span>
        {hasOverrides && (
          <Button variant="link" size="xs" onClick={() => useEditorStore.getState().clearChapterOrnamentOverrides(chapterId)}>
            Reset to defaults
          </Button>
        )}
      </div>
      <h4>Chapter Title</h4>
      {SLOTS.map((slot) => {
        const field = `ornament${slot}`;
        const shown = typeof overrides?.chapter_title?.[field] === "string" || (typeof titleBook[field] === "string" && titleBook[field] !== "");
        const bookSize = titleBook[`ornamentSize${slot}`] ?? titleBook.ornamentSize;
        return (
          <div key={slot}>
            <OrnamentRow label={slot} target="chapter_title" field={field} ctx={title} />
            {shown && <SizeRow target="chapter_title" field={`ornamentSize${slot}`} bookValue={bookSize} ctx={title} />}
          </div>
        );
      })}
      <h4>Scene Break</h4>
      <OrnamentRow label="Ornament" target="scene_break" field="ornament" ctx={sceneBreak} />
      <SizeRow target="scene_break" field="ornamentSize" bookValue={breakBook.ornamentSize} ctx={sceneBreak} />
    </div>
  );
}
