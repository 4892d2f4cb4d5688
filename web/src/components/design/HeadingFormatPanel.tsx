// The heading format of chapter and part titles: numbering, label, number and title, layout,
// separate title page and the stacked layout's gap and scale.
import type { StyleValue } from "@proselane/shared/models/styleDefinition.js";
import { BoundCheckbox, BoundSlider, BoundText, PanelSelect, Row, ToggleButtons, useField } from "./fieldControls";

const NUMBERING: [string, string][] = [
  ["arabic", "1, 2, 3"],
  ["romanUpper", "I, II, III"],
  ["romanLower", "i, ii, iii"],
  ["spelledOut", "One, Two, Three"],
  ["ordinal", "First, Second, Third"],
  ["none", "None"],
];

const TITLE_PAGE: [string, string][] = [
  ["off", "Off"],
  ["verso", "Next page"],
  ["recto", "Next recto (right)"],
];

/** A stored title-page value: older projects stored true for the next page and false for off. */
export function normalizeTitlePage(value: StyleValue | undefined): string {
  if (value === true) return "verso";
  if (value === false || value === null || value === undefined || value === "") return "off";
  return String(value);
}

export function HeadingFormatPanel({ target }: { target: "chapter_title" | "part_title" }) {
  const bind = (field: string) => ({ target, group: "chapterHeading", field });
  const numbering = useField(bind("numberingStyle"));
  const layoutField = useField(bind("layout"));
  const showLabel = useField(bind("showLabel")).resolved !== false;
  const showNumber = useField(bind("showNumber")).resolved !== false;
  const showTitle = useField(bind("showTitle")).resolved !== false;
  const titlePage = useField(bind("titlePage"));

  const layout = layoutField.resolved ? String(layoutField.resolved) : "inline";
  const style = numbering.resolved ? String(numbering.resolved) : "arabic";
  const affixDisabled = !showNumber || style === "none" || showLabel;

  return (
    <div className="style-panel">
      <PanelSelect
        label="Numbering"
        options={NUMBERING}
        templateValue={numbering.template === null ? null : String(numbering.template)}
        overrideValue={numbering.overridden ? String(numbering.override) : null}
        overridden={numbering.overridden}
        onSet={numbering.set}
        onClear={numbering.clear}
      />
      <BoundText binding={bind("numberPrefix")} label="Number Prefix" placeholder="e.g. — " disabled={affixDisabled} />
      <BoundText binding={bind("numberSuffix")} label="Number Suffix" placeholder="e.g.  —" disabled={affixDisabled} />
      <Row label="Layout" overridden={layoutField.overridden} onClear={layoutField.clear}>
        <ToggleButtons
          active={layout}
          onChoose={layoutField.set}
          options={[
            { label: "Single Line", value: "inline" },
            { label: "Stacked", value: "stacked", disabled: !showTitle },
          ]}
        />
      </Row>
      <BoundCheckbox unsetMeansOn binding={bind("showLabel")} label="Show Label" />
      <BoundCheckbox unsetMeansOn binding={bind("showNumber")} label="Show Number" />
      <BoundCheckbox unsetMeansOn binding={bind("showTitle")} label="Show Title" />
      <PanelSelect
        label="Title Page"
        options={TITLE_PAGE}
        templateValue={normalizeTitlePage(titlePage.template)}
        overrideValue={titlePage.overridden ? normalizeTitlePage(titlePage.override) : null}
        overridden={titlePage.overridden}
        onSet={titlePage.set}
        onClear={titlePage.clear}
      />
      <BoundText binding={bind("separator")} label="Single Line Separator" placeholder=":" disabled={layout === "stacked"} />
      {layout === "stacked" && (
        <>
          <BoundSlider binding={bind("stackedGap")} label="Stacked Gap" spec={{ min: 0, max: 24, step: 1, unit: "pt" }} />
          <BoundSlider binding={bind("stackedTitleScale")} label="Title Scale" spec={{ min: 0.5, max: 1.5, step: 0.05, unit: "" }} />
        </>
      )}
    </div>
  );
}
