// The opening treatment of the first paragraph: initial letter, lead-in transform, indent and tracking.
import { BoundCheckbox, BoundPanelSelect, BoundSlider, fontOptions, Row, ToggleButtons, templateText, useField } from "./fieldControls";
import { Select } from "../ui/Select";
import { useStyleStore } from "../../stores/styleStore";

const bind = (field: string) => ({ target: "first_paragraph", group: "openingScene", field });
const em = (min: number, max: number) => ({ min, max, step: 0.01, unit: "em" as const });

function DropCapFont() {
  const field = useField(bind("dropCapFont"));
  const empty = field.template === null ? "inherit" : `${templateText(field.template)} (template)`;
  return (
    <Row label="Font Override" overridden={field.overridden} onClear={field.clear}>
      <Select
        size="sm"
        aria-label="Font Override"
        value={field.overridden ? String(field.override) : ""}
        onChange={(event) => (event.target.value === "" ? field.clear() : field.set(event.target.value))}
      >
        <option value="">{empty}</option>
        {fontOptions()}
      </Select>
    </Row>
  );
}

export function OpeningScenePanel() {
  const dropCap = !!useField(bind("dropCapEnabled")).resolved;
  const raised = !!useField(bind("raisedInitialEnabled")).resolved;
  const type = useField(bind("textTransformType")).resolved;
  const scope = useField(bind("textTransformScope")).resolved;
  const initial = dropCap ? "dropCap" : raised ? "raised" : "none";
  const choose = (value: string) =>
    useStyleStore.getState().setOverrides("first_paragraph", {
      openingScene: { dropCapEnabled: value === "dropCap", raisedInitialEnabled: value === "raised" },
    });

  return (
    <div className="style-panel">
      <Row label="Initial Letter Style">
        <ToggleButtons
          active={initial}
          onChoose={choose}
          options={[
            { label: "None", value: "none" },
            { label: "Drop Cap", value: "dropCap" },
            { label: "Raised Initial", value: "raised" },
          ]}
        />
      </Row>
      {dropCap && (
        <>
          <BoundPanelSelect binding={bind("dropCapLines")} label="Lines" numeric options={[["2", "2 lines"], ["3", "3 lines"], ["4", "4 lines"]]} />
          <DropCapFont />
          <BoundSlider binding={bind("dropCapSpacing")} label="Spacing" spec={em(-0.2, 0.5)} />
        </>
      )}
      {raised && (
        <>
          <BoundPanelSelect
            binding={bind("raisedInitialScale")}
            label="Scale"
            numeric
            options={[["1.5", "1.5x"], ["2", "2x"], ["2.5", "2.5x"], ["3", "3x"], ["4", "4x"]]}
          />
          <BoundSlider binding={bind("raisedInitialSpacing")} label="Spacing" spec={em(-0.2, 0.5)} />
        </>
      )}
      <h4 className="style-panel-heading">Text Transform</h4>
      <BoundPanelSelect
        binding={bind("textTransformType")}
        label="Transform Type"
        options={[["none", "None"], ["smallCaps", "Small Caps"], ["allCaps", "All Caps"]]}
      />
      {!!type && type !== "none" && (
        <BoundPanelSelect
          binding={bind("textTransformScope")}
          label="Scope"
          options={[["firstWord", "First Word"], ["firstNWords", "First N Words"], ["firstPhrase", "First Phrase (to comma)"]]}
        />
      )}
      {!!type && type !== "none" && scope === "firstNWords" && (
        <BoundPanelSelect
          binding={bind("textTransformWordCount")}
          label="Word Count"
          numeric
          options={[["2", "2 words"], ["3", "3 words"], ["4", "4 words"], ["5", "5 words"]]}
        />
      )}
      <BoundCheckbox binding={bind("indentSuppression")} label="Suppress First-Line Indent" />
      <BoundSlider binding={bind("openingLineTracking")} label="Opening Line Tracking" spec={em(-0.1, 0.3)} />
    </div>
  );
}
