// Edits the ornamentation group of one style target: corner ornaments for front and back matter,
// the scene-break ornament, or the four ornaments around part and chapter titles. Every change is
// an override of the active template.
import { FlipHorizontal2, FlipVertical2, RotateCcw } from "lucide-react";
import { useMemo } from "react";
import { ORNAMENT_PRESETS } from "@proselane/shared/models/ornamentLibrary.js";
import { TARGETS_WITH_CORNER_ORNAMENTS, type StyleTarget, type StyleValue } from "@proselane/shared/models/styleDefinition.js";
import { useStyleStore } from "../../stores/styleStore";
import { useOrnamentStore } from "../../stores/ornamentStore";
import { globalOrnamentsNotInProject } from "../../services/ornaments/globalOrnaments";
import { BoundSlider, useField } from "../design/fieldControls";
import { Button } from "../ui/Button";
import { OrnamentPicker } from "./OrnamentPicker";
import "./ornaments.css";
import { formatScale, ornamentLabel } from "./ornamentLabels";

const GROUP = "ornamentation";

function ResetButton({ onClick }: { onClick: () => void }) {
  return (
    <Button variant="icon" size="xs" title="Reset to default" aria-label="Reset to default" onClick={onClick}>
      <RotateCcw size={12} />
    </Button>
  );
}

/** Label, picker, flips and reset for one ornament field. */
function OrnamentControl({ target, field, label, flips = true }: { target: string; field: string; label: string; flips?: boolean }) {
  const binding = useField({ target, group: GROUP, field });
  const flipH = useField({ target, group: GROUP, field: `${field}FlipH` });
  const flipV = useField({ target, group: GROUP, field: `${field}FlipV` });
  const customOrnaments = useOrnamentStore((s) => s.customOrnaments);
  const globalOrnaments = useOrnamentStore((s) => s.globalOrnaments);
  const offeredGlobals = useMemo(() => globalOrnamentsNotInProject(globalOrnaments, customOrnaments), [globalOrnaments, customOrnaments]);
  const resolved = typeof binding.resolved === "string" && binding.resolved ? binding.resolved : null;
  const template = typeof binding.template === "string" && binding.template ? binding.template : null;
  const placeholder = template ? `${ornamentLabel(template, customOrnaments)} (template)` : "None";

  const choose = async (id: string | null) => {
    if (id?.startsWith("global-")) {
      const projectId = await useOrnamentStore.getState().importFromGlobalLibrary(id);
      if (projectId) binding.set(projectId);
      return;
    }
    binding.set(id);
  };
  const remove = (id: string) => {
    try {
      if (useStyleStore.getState().resolveValue(target, GROUP, field) === id) binding.clear();
      useOrnamentStore.getState().removeCustomOrnament(id);
    } catch (error) {
      console.error("Failed to delete custom ornament:", error);
    }
  };
  const flip = (state: typeof flipH, title: string, Icon: typeof FlipHorizontal2) => {
    const lit = state.resolved === true;
    return (
      <Button variant="toggle" size="xs" active={lit} title={title} aria-label={title} onClick={() => (lit ? state.clear() : state.set(true))}>
        <Icon size={12} />
      </Button>
    );
  };
  return (
    <div className="style-row ornament-control">
      <span className="style-row-label">{label}</span>
      <div className="style-row-control">
        <OrnamentPicker
          value={resolved}
          onChange={(id) => void choose(id)}
          customOrnaments={customOrnaments}
          globalOrnaments={offeredGlobals}
          placeholder={placeholder}
          hasOverride={binding.overridden}
          onDeleteCustomOrnament={remove}
          onSaveToGlobalLibrary={(id) => void useOrnamentStore.getState().saveOrnamentToGlobalLibrary(id)}
        />
        {flips && resolved && flip(flipH, "Flip horizontal", FlipHorizontal2)}
        {flips && resolved && flip(flipV, "Flip vertical", FlipVertical2)}
        {binding.overridden && <ResetButton onClick={binding.clear} />}
      </div>
    </div>
  );
}

function SizeControl({ target, field }: { target: string; field: string }) {
  const binding = useField({ target, group: GROUP, field });
  const value = typeof binding.resolved === "number" ? binding.resolved : 1.0;
  return (
    <div className={`style-row${binding.overridden ? " style-row-overridden" : ""}`}>
      <span className="style-row-label">Size</span>
      <div className="style-row-control style-slider">
        <input
          type="range"
          min={0.5}
          max={3}
          step={0.1}
          value={value}
          aria-label="Size"
          className={binding.overridden ? "slider-override" : "slider-default"}
          onChange={(e) => binding.set(Number(e.target.value))}
        />
        <span className="style-slider-value">{formatScale(value)}</span>
        {binding.overridden && <ResetButton onClick={binding.clear} />}
      </div>
    </div>
  );
}

const ALIGNMENTS = {
  ornamentHorizontalAlignment: { label: "H. Alignment", fallback: "center", options: [["left", "Left"], ["center", "Center"], ["right", "Right"]] },
  ornamentVerticalAlignment: { label: "V. Alignment", fallback: "middle", options: [["top", "Top"], ["middle", "Middle"], ["bottom", "Bottom"]] },
} as const;

function AlignmentSelect({ target, field }: { target: string; field: keyof typeof ALIGNMENTS }) {
  const binding = useField({ target, group: GROUP, field });
  const { label, fallback, options } = ALIGNMENTS[field];
  const labelOf = (value: StyleValue) => options.find(([v]) => v === value)?.[1] ?? String(value);
  const empty =
    binding.template !== null && binding.template !== "" ? `${labelOf(binding.template)} (template)` : `${labelOf(fallback)} (default)`;
  return (
    <div className={`style-row${binding.overridden ? " style-row-overridden" : ""}`}>
      <span className="style-row-label">{label}</span>
      <div className="style-row-control">
        <select
          className="ui-field ui-field-default ui-field-sm"
          aria-label={label}
          value={binding.overridden ? String(binding.override) : ""}
          style={binding.overridden ? { borderColor: "var(--color-accent)" } : undefined}
          onChange={(e) => (e.target.value ? binding.set(e.target.value) : binding.clear())}
        >
          <option value="">{empty}</option>
          {options.map(([value, text]) => (
            <option key={value} value={value}>
              {text}
            </option>
          ))}
        </select>
        {binding.overridden && <ResetButton onClick={binding.clear} />}
      </div>
    </div>
  );
}

/** Applies a preset's ornament ids to the target; a null removes that field's override. */
export function applyOrnamentPreset(presetId: string, target: string): void {
  const preset = ORNAMENT_PRESETS[presetId];
  const assignments = preset?.assignments[target as keyof typeof preset.assignments] as Record<string, string | null> | undefined;
  if (!assignments) return;
  const store = useStyleStore.getState();
  for (const [field, value] of Object.entries(assignments)) store.setOverride(target, GROUP, field, value);
}

function QuickPresets({ target }: { target: string }) {
  return (
    <div className="style-row ornament-presets">
      <span className="style-row-label">Quick Presets</span>
      <div className="style-row-control" style={{ flexWrap: "wrap", gap: 4 }}>
        {Object.values(ORNAMENT_PRESETS).map((preset) => (
          <Button key={preset.id} variant="secondary" size="xs" onClick={() => applyOrnamentPreset(preset.id, target)}>
            {preset.label}
          </Button>
        ))}
      </div>
    </div>
  );
}

const POSITIONS = [
  { label: "Above", slot: "Above", spacing: "ornamentSpacingBelow", unit: "pt" },
  { label: "Left", slot: "Left", spacing: "ornamentSpacingLeft", unit: "em" },
  { label: "Right", slot: "Right", spacing: "ornamentSpacingRight", unit: "em" },
  { label: "Below", slot: "Below", spacing: "ornamentSpacingAbove", unit: "pt" },
] as const;

const PT_SLIDER = { min: 0, max: 72, step: 1, unit: "pt" } as const;
const EM_SLIDER = { min: 0, max: 3, step: 0.25, unit: "em" } as const;

function PositionGroup({ target, position }: { target: string; position: (typeof POSITIONS)[number] }) {
  const field = `ornament${position.slot}`;
  const binding = useField({ target, group: GROUP, field });
  const set = typeof binding.resolved === "string" && binding.resolved !== "";
  return (
    <fieldset className="ornament-position" data-position={position.slot}>
      <legend>{position.label}</legend>
      <OrnamentControl target={target} field={field} label="Ornament" />
      {set && <SizeControl target={target} field={`ornamentSize${position.slot}`} />}
      {set && (
        <BoundSlider binding={{ target, group: GROUP, field: position.spacing }} label="Spacing" spec={position.unit === "pt" ? PT_SLIDER : EM_SLIDER} />
      )}
    </fieldset>
  );
}

export function OrnamentationPanel({ target }: { target: string }) {
  if (TARGETS_WITH_CORNER_ORNAMENTS.has(target as StyleTarget)) {
    return (
      <div className="ornamentation-panel" data-target={target}>
        {/* Corners are mirrored per corner by the previews and exports; no flips here. */}
        <OrnamentControl target={target} field="cornerOrnament" label="Corner Ornament" flips={false} />
        <SizeControl target={target} field="cornerOrnamentSize" />
      </div>
    );
  }
  if (target === "scene_break") {
    return (
      <div className="ornamentation-panel" data-target={target}>
        <QuickPresets target={target} />
        <OrnamentControl target={target} field="ornament" label="Ornament" />
        <SizeControl target={target} field="ornamentSize" />
        <BoundSlider binding={{ target, group: GROUP, field: "ornamentSpacingAbove" }} label="Spacing Above" spec={PT_SLIDER} />
        <BoundSlider binding={{ target, group: GROUP, field: "ornamentSpacingBelow" }} label="Spacing Below" spec={PT_SLIDER} />
        <AlignmentSelect target={target} field="ornamentHorizontalAlignment" />
      </div>
    );
  }
  return (
    <div className="ornamentation-panel" data-target={target}>
      <QuickPresets target={target} />
      {POSITIONS.map((position) => (
        <PositionGroup key={position.slot} target={target} position={position} />
      ))}
      <AlignmentSelect target={target} field="ornamentHorizontalAlignment" />
      <AlignmentSelect target={target} field="ornamentVerticalAlignment" />
    </div>
  );
}
