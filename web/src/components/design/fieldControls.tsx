// The controls of the style editor: each is bound to one target, group and field, reads
// through the style store's resolution (no export target) and writes overrides.
import { RotateCcw, X } from "lucide-react";
import { type ReactNode, useId } from "react";
import {
  FONT_CATALOG,
  FONT_CATEGORIES,
  GENERIC_FONTS,
  fontMenuLabel,
  getFontFallbackChain,
} from "@proselane/shared/models/styleFontCatalog.js";
import type { StyleValue } from "@proselane/shared/models/styleDefinition.js";
import { useStyleStore } from "../../stores/styleStore";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import { Select } from "../ui/Select";

/** Re-renders on every change of the design and gives the store's current state. */
export function useDesign() {
  useStyleStore((s) => s.templates);
  useStyleStore((s) => s.activeTemplateId);
  useStyleStore((s) => s.overrides);
  return useStyleStore.getState();
}

export interface FieldBinding {
  target: string;
  group: string;
  field: string;
}

export interface BoundField {
  resolved: StyleValue;
  template: StyleValue;
  override: StyleValue | undefined;
  overridden: boolean;
  set(value: StyleValue | undefined): void;
  clear(): void;
}

export function useField({ target, group, field }: FieldBinding): BoundField {
  const store = useDesign();
  const definition = store.getDefinitionForTarget(target) as unknown as Record<string, Record<string, StyleValue> | undefined> | null;
  const template = definition?.[group]?.[field] ?? null;
  const override = store.getUserOverride(target, group, field);
  return {
    resolved: store.resolveValue(target, group, field),
    template,
    override,
    overridden: override !== undefined && override !== null,
    set: (value) => useStyleStore.getState().setOverride(target, group, field, value),
    clear: () => useStyleStore.getState().setOverride(target, group, field, null),
  };
}

// ---- Numbers -----------------------------------------------------------------------------

/** The leading decimal number of a value's text, or null. */
export function numberOf(value: StyleValue | undefined): number | null {
  if (value === null || value === undefined || value === "" || typeof value === "boolean") return null;
  const match = /^\s*(-?(?:\d+\.?\d*|\.\d+))/.exec(String(value));
  return match ? Number(match[1]) : null;
}

const decimalsOf = (step: number) => {
  const text = String(step);
  return text.includes(".") ? text.length - text.indexOf(".") - 1 : 0;
};

/** A number rounded to a number of decimals, without trailing zeros. */
export function roundedText(value: number, decimals: number): string {
  return String(Number(value.toFixed(decimals)));
}

export function ClearButton({ onClick, title = "Clear override" }: { onClick: () => void; title?: string }) {
  return (
    <Button variant="icon" size="xs" title={title} aria-label={title} onClick={onClick}>
      <X size={12} />
    </Button>
  );
}

export interface SliderFieldProps {
  label: string;
  value: StyleValue | undefined;
  templateValue: StyleValue | undefined;
  overridden: boolean;
  onChange: (value: string) => void;
  onClear: () => void;
  min: number;
  max: number;
  step: number;
  unit?: "pt" | "em" | "";
  suffix?: string;
}

export function SliderField({ label, value, templateValue, overridden, onChange, onClear, min, max, step, unit = "", suffix }: SliderFieldProps) {
  const id = useId();
  const position = numberOf(value) ?? numberOf(templateValue) ?? (min + max) / 2;
  const shown = overridden ? numberOf(value) : numberOf(templateValue);
  const shownText = shown === null ? "—" : roundedText(shown, decimalsOf(step)) + (suffix ? ` ${suffix}` : "");
  return (
    <div className={["style-row", overridden ? "style-row-overridden" : ""].join(" ")}>
      <label htmlFor={id} className="style-row-label">
        {label}
      </label>
      <div className="style-row-control style-slider">
        <input
          id={id}
          type="range"
          min={min}
          max={max}
          step={step}
          value={position}
          aria-label={label}
          onChange={(event) => onChange(`${roundedText(Number(event.target.value), 4)}${unit}`)}
        />
        <span className="style-slider-value">{shownText}</span>
        {overridden && (
          <Button variant="icon" size="xs" title="Reset to default" aria-label="Reset to default" onClick={onClear}>
            <RotateCcw size={12} />
          </Button>
        )}
      </div>
    </div>
  );
}

export interface SliderSpec {
  min: number;
  max: number;
  step: number;
  unit: "pt" | "em" | "";
}

export function BoundSlider({ binding, label, spec }: { binding: FieldBinding; label: string; spec: SliderSpec }) {
  const field = useField(binding);
  return (
    <SliderField
      label={label}
      value={field.resolved}
      templateValue={field.template}
      overridden={field.overridden}
      onChange={field.set}
      onClear={field.clear}
      {...spec}
    />
  );
}

// ---- Rows --------------------------------------------------------------------------------

export function Row({ label, overridden, onClear, children }: { label: string; overridden?: boolean; onClear?: () => void; children: ReactNode }) {
  return (
    <div className={["style-row", overridden ? "style-row-overridden" : ""].join(" ")}>
      <span className="style-row-label">{label}</span>
      <div className="style-row-control">
        {children}
        {overridden && onClear && <ClearButton onClick={onClear} />}
      </div>
    </div>
  );
}

export type Option = [value: string, label: string];

/** A template value as the empty choice shows it: a space before a unit ("18 pt"). */
export function templateText(value: StyleValue): string {
  const text = String(value);
  const unit = /^(-?(?:\d+\.?\d*|\.\d+))([a-z%]+)$/i.exec(text);
  return unit ? `${unit[1]} ${unit[2]}` : text;
}

const valueText = (value: StyleValue | undefined) => (value === null || value === undefined ? "" : String(value));

/** The generic select: an empty choice naming the template value, then the options; shows the resolved value. */
export function BoundSelect({
  binding,
  label,
  options,
  parse = (text) => text,
}: {
  binding: FieldBinding;
  label: string;
  options: Option[];
  parse?: (text: string) => StyleValue;
}) {
  const field = useField(binding);
  const empty = field.template === null ? "inherit" : `${templateText(field.template)} (template)`;
  return (
    <Row label={label} overridden={field.overridden} onClear={field.clear}>
      <Select
        size="sm"
        aria-label={label}
        className={field.overridden ? "style-control-overridden" : undefined}
        value={valueText(field.resolved)}
        onChange={(event) => (event.target.value === "" ? field.clear() : field.set(parse(event.target.value)))}
      >
        <option value="">{empty}</option>
        {options.map(([value, text]) => (
          <option key={value} value={value}>
            {text}
          </option>
        ))}
      </Select>
    </Row>
  );
}

/**
 * The choices of a font select after its empty choice: generic families, then the catalogue by
 * category. Called, not rendered as a component, so that the select sees its options.
 */
export function fontOptions() {
  return (
    <>
      <optgroup label="Generic">
        {GENERIC_FONTS.map((font) => (
          <option key={font.id} value={font.id} style={{ fontFamily: font.id }}>
            {font.label}
          </option>
        ))}
      </optgroup>
      {FONT_CATEGORIES.map((category) => (
        <optgroup key={category.id} label={category.label}>
          {FONT_CATALOG.filter((font) => font.category === category.id).map((font) => (
            <option key={font.id} value={font.id} style={{ fontFamily: `'${font.bookFace}', ${font.fallbackChain}` }}>
              {fontMenuLabel(font)}
            </option>
          ))}
        </optgroup>
      ))}
    </>
  );
}

export function BoundFontSelect({ binding, label }: { binding: FieldBinding; label: string }) {
  const field = useField(binding);
  const empty = field.template === null ? "inherit" : `${templateText(field.template)} (template)`;
  const chain = getFontFallbackChain(valueText(field.resolved));
  return (
    <Row label={label} overridden={field.overridden} onClear={field.clear}>
      <Select
        size="sm"
        aria-label={label}
        className={field.overridden ? "style-control-overridden" : undefined}
        style={chain ? { fontFamily: chain } : undefined}
        value={valueText(field.resolved)}
        onChange={(event) => (event.target.value === "" ? field.clear() : field.set(event.target.value))}
      >
        <option value="">{empty}</option>
        {fontOptions()}
      </Select>
    </Row>
  );
}

/** A text field that shows the override; typing sets it, emptying clears it. */
export function BoundText({
  binding,
  label,
  placeholder,
  disabled = false,
  mono = false,
  templateSuffix = " (template)",
}: {
  binding: FieldBinding;
  label: string;
  placeholder?: string;
  disabled?: boolean;
  mono?: boolean;
  templateSuffix?: string;
}) {
  const field = useField(binding);
  const hint = field.template !== null && field.template !== "" ? `${String(field.template)}${templateSuffix}` : (placeholder ?? "inherit");
  return (
    <Row label={label} overridden={field.overridden && !disabled} onClear={field.clear}>
      <Input
        size="sm"
        aria-label={label}
        className={[field.overridden ? "style-control-overridden" : "", mono ? "mono" : "", disabled ? "style-disabled" : ""].join(" ")}
        value={valueText(field.override)}
        placeholder={hint}
        disabled={disabled}
        onChange={(event) => {
          if (disabled) return;
          const text = event.target.value;
          if (text === "") field.clear();
          else field.set(text);
        }}
      />
    </Row>
  );
}

/** A checkbox: ticked when the resolved value is truthy; unticking stores false. */
export function BoundCheckbox({ binding, label, unsetMeansOn = false }: { binding: FieldBinding; label: string; unsetMeansOn?: boolean }) {
  const field = useField(binding);
  const checked = unsetMeansOn && field.resolved === null ? true : !!field.resolved;
  return (
    <Row label={label} overridden={field.overridden} onClear={field.clear}>
      <input type="checkbox" aria-label={label} checked={checked} onChange={(event) => field.set(event.target.checked)} />
    </Row>
  );
}

/**
 * The panels' select: the empty choice names the template value by its option label and
 * " (default)", the template's own option is left out, and the select shows the override.
 */
export function PanelSelect({
  label,
  options,
  templateValue,
  overrideValue,
  overridden,
  onSet,
  onClear,
}: {
  label: string;
  options: Option[];
  templateValue: string | null;
  overrideValue: string | null;
  overridden: boolean;
  onSet: (value: string) => void;
  onClear: () => void;
}) {
  const templateOption = templateValue === null ? undefined : options.find(([value]) => value === templateValue);
  const empty = templateValue === null ? "inherit" : `${templateOption ? templateOption[1] : templateValue} (default)`;
  return (
    <Row label={label} overridden={overridden} onClear={onClear}>
      <Select
        size="sm"
        aria-label={label}
        className={overridden ? "style-control-overridden" : undefined}
        value={overrideValue ?? ""}
        onChange={(event) => (event.target.value === "" ? onClear() : onSet(event.target.value))}
      >
        <option value="">{empty}</option>
        {options
          .filter(([value]) => value !== templateValue)
          .map(([value, text]) => (
            <option key={value} value={value}>
              {text}
            </option>
          ))}
      </Select>
    </Row>
  );
}

/** `PanelSelect` bound to a field; numeric options are stored as numbers. */
export function BoundPanelSelect({ binding, label, options, numeric = false }: { binding: FieldBinding; label: string; options: Option[]; numeric?: boolean }) {
  const field = useField(binding);
  return (
    <PanelSelect
      label={label}
      options={options}
      templateValue={field.template === null ? null : String(field.template)}
      overrideValue={field.overridden ? String(field.override) : null}
      overridden={field.overridden}
      onSet={(value) => field.set(numeric ? Number(value) : value)}
      onClear={field.clear}
    />
  );
}

export function ToggleButtons({ options, active, onChoose }: { options: { label: string; value: string; disabled?: boolean }[]; active: string | null; onChoose: (value: string) => void }) {
  return (
    <div className="style-toggles" role="group">
      {options.map((option) => (
        <Button
          key={option.value}
          variant="toggle"
          size="xs"
          active={active === option.value}
          disabled={option.disabled}
          onClick={() => onChoose(option.value)}
        >
          {option.label}
        </Button>
      ))}
    </div>
  );
}
