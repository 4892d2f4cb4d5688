// Size and alignment presets of the node size toolbar, by node type.
export interface SizePreset {
  label: string;
  value: number;
}

export interface NodeSizeSpec {
  attribute: "ornamentSize" | "widthPercent";
  presets: SizePreset[];
  min: number;
  max: number;
  step: number;
  fallback: number;
  /** Whether the node offers left/center/right. */
  alignable: boolean;
}

const ORNAMENT_PRESETS: SizePreset[] = [
  { label: "50%", value: 0.5 },
  { label: "75%", value: 0.75 },
  { label: "100%", value: 1.0 },
  { label: "150%", value: 1.5 },
  { label: "200%", value: 2.0 },
];

export const NODE_SIZE_SPECS: Record<string, NodeSizeSpec> = {
  ornamentBlock: { attribute: "ornamentSize", presets: ORNAMENT_PRESETS, min: 0.25, max: 3.0, step: 0.05, fallback: 1.0, alignable: true },
  ornamentInline: { attribute: "ornamentSize", presets: ORNAMENT_PRESETS, min: 0.25, max: 3.0, step: 0.05, fallback: 1.0, alignable: false },
  image: {
    attribute: "widthPercent",
    presets: [
      { label: "25%", value: 25 },
      { label: "50%", value: 50 },
      { label: "75%", value: 75 },
      { label: "100%", value: 100 },
    ],
    min: 10,
    max: 100,
    step: 5,
    fallback: 100,
    alignable: true,
  },
};

/** Whether a preset shows as the current value (ornament factors within 0.01). */
export function isPresetActive(spec: NodeSizeSpec, preset: number, current: number): boolean {
  return spec.attribute === "ornamentSize" ? Math.abs(preset - current) < 0.01 : preset === current;
}
