// The generic rows of the style editor: one control per field, by field name.
import type { ReactNode } from "react";
import { BoundFontSelect, BoundSelect, BoundSlider, type Option, type SliderSpec } from "./fieldControls";

const pt = (min: number, max: number, step: number): SliderSpec => ({ min, max, step, unit: "pt" });

export const FIELD_LABELS: Record<string, string> = {
  fontFamily: "Font Family",
  fontSize: "Font Size",
  fontWeight: "Font Weight",
  fontStyle: "Font Style",
  letterSpacing: "Letter Spacing",
  lineHeight: "Line Height",
  textTransform: "Text Transform",
  marginTop: "Margin Top",
  marginBottom: "Margin Bottom",
  paddingTop: "Padding Top",
  paddingBottom: "Padding Bottom",
  firstLineIndent: "First Line Indent",
  paragraphSpacing: "Paragraph Spacing",
  textAlign: "Text Align",
  verticalAlign: "Vertical Align",
  widows: "Widows",
  orphans: "Orphans",
  hyphenation: "Hyphenation",
};

export const SLIDERS: Record<string, SliderSpec> = {
  fontSize: pt(6, 72, 1),
  letterSpacing: { min: -0.1, max: 0.5, step: 0.01, unit: "em" },
  lineHeight: { min: 0.8, max: 3.0, step: 0.05, unit: "" },
  marginTop: pt(0, 360, 6),
  marginBottom: pt(0, 360, 6),
  paddingTop: pt(0, 144, 6),
  paddingBottom: pt(0, 144, 6),
  firstLineIndent: pt(0, 72, 1),
  paragraphSpacing: pt(0, 36, 1),
};

export const SELECTS: Record<string, Option[]> = {
  fontWeight: [["normal", "Normal"], ["bold", "Bold"], ["lighter", "Lighter"]],
  fontStyle: [["normal", "Normal"], ["italic", "Italic"]],
  textTransform: [["none", "None"], ["uppercase", "Uppercase"], ["lowercase", "Lowercase"], ["capitalize", "Capitalize"]],
  textAlign: [["left", "Left"], ["center", "Center"], ["right", "Right"], ["justify", "Justify"]],
  verticalAlign: [["top", "Top"], ["middle", "Middle"], ["bottom", "Bottom"]],
  widows: [["2", "2 (default)"], ["3", "3"], ["4", "4"]],
  orphans: [["2", "2 (default)"], ["3", "3"], ["4", "4"]],
  hyphenation: [["true", "Enabled"], ["false", "Disabled"]],
};

/** The row of one field; `label` and `slider` replace the field's own where given. */
export function FieldRow({ target, group, field, label, slider }: { target: string; group: string; field: string; label?: string; slider?: SliderSpec }): ReactNode {
  const binding = { target, group, field };
  const text = label ?? FIELD_LABELS[field] ?? field;
  if (field === "fontFamily") return <BoundFontSelect binding={binding} label={text} />;
  const spec = slider ?? SLIDERS[field];
  if (spec) return <BoundSlider binding={binding} label={text} spec={spec} />;
  const options = SELECTS[field];
  if (options) return <BoundSelect binding={binding} label={text} options={options} />;
  return null;
}

export function FieldRows({ target, group, fields }: { target: string; group: string; fields: readonly string[] }) {
  return (
    <>
      {fields.map((field) => (
        <FieldRow key={`${group}.${field}`} target={target} group={group} field={field} />
      ))}
    </>
  );
}
