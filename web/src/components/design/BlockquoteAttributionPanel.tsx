// The attribution line of block quotations.
import { BoundPanelSelect, BoundSlider } from "./fieldControls";

const bind = (field: string) => ({ target: "blockquote", group: "blockquoteAttribution", field });

export function BlockquoteAttributionPanel() {
  return (
    <div className="style-panel">
      <BoundSlider binding={bind("attributionFontSize")} label="Font Size" spec={{ min: 0.5, max: 1.5, step: 0.05, unit: "em" }} />
      <BoundPanelSelect binding={bind("attributionFontStyle")} label="Font Style" options={[["normal", "Normal"], ["italic", "Italic"]]} />
      <BoundPanelSelect
        binding={bind("attributionTextAlign")}
        label="Text Align"
        options={[["left", "Left"], ["center", "Center"], ["right", "Right"]]}
      />
      <BoundSlider binding={bind("attributionMarginTop")} label="Margin Top" spec={{ min: 0, max: 24, step: 1, unit: "pt" }} />
    </div>
  );
}
