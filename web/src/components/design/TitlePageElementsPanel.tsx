// The subtitle, by-line and author lines of the title page, sized relative to the title.
import { BoundPanelSelect, BoundSlider } from "./fieldControls";

const bind = (field: string) => ({ target: "title_page", group: "titlePageElements", field });
const SIZE = { min: 0.5, max: 2.0, step: 0.05, unit: "em" as const };
const GAP = { min: 0, max: 4.0, step: 0.25, unit: "em" as const };

export function SubtitlePanel() {
  return (
    <div className="style-panel">
      <BoundSlider binding={bind("subtitleFontSize")} label="Font Size" spec={SIZE} />
      <BoundSlider binding={bind("subtitleMarginTop")} label="Margin Top" spec={GAP} />
    </div>
  );
}

export function BylinePanel() {
  return (
    <div className="style-panel">
      <BoundSlider binding={bind("bylineFontSize")} label="Font Size" spec={SIZE} />
      <BoundPanelSelect binding={bind("bylineFontStyle")} label="Font Style" options={[["normal", "Normal"], ["italic", "Italic"]]} />
      <BoundSlider binding={bind("bylineMarginTop")} label="Margin Top" spec={GAP} />
    </div>
  );
}

export function AuthorPanel() {
  return (
    <div className="style-panel">
      <BoundSlider binding={bind("authorFontSize")} label="Font Size" spec={SIZE} />
      <BoundPanelSelect
        binding={bind("authorFontWeight")}
        label="Font Weight"
        options={[["normal", "Normal"], ["bold", "Bold"], ["lighter", "Lighter"]]}
      />
      <BoundSlider binding={bind("authorMarginTop")} label="Margin Top" spec={GAP} />
    </div>
  );
}
