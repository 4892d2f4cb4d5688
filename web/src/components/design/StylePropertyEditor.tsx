// The sections of one style target in the style editor: generic rows of its groups and the
// group panels, at most one section open at a time.
import { ChevronRight } from "lucide-react";
import { type ReactNode, useState } from "react";
import {
  RUNNING_CONTENT_TOKENS,
  STYLE_GROUP_FIELDS,
  TARGETS_WITH_CORNER_ORNAMENTS,
  TARGETS_WITH_ORNAMENTATION,
  TARGETS_WITH_SECTION_BODY,
  type StyleTarget,
} from "@proselane/shared/models/styleDefinition.js";
import { useEditorStore } from "../../stores/editorStore";
import { BlockquoteAttributionPanel } from "./BlockquoteAttributionPanel";
import { BoundText, Row, useField } from "./fieldControls";
import { Select } from "../ui/Select";
import { FieldRow, FieldRows } from "./fieldTable";
import { HeadingFormatPanel } from "./HeadingFormatPanel";
import { OpeningScenePanel } from "./OpeningScenePanel";
import { OrnamentationSection } from "./OrnamentationSection";
import { AuthorPanel, BylinePanel, SubtitlePanel } from "./TitlePageElementsPanel";

interface Section {
  id: string;
  title: string;
  body: ReactNode;
}

const SCENE_HEADER_LINES: [string, string][] = [
  ["Title", "scene_header_title"],
  ["Location", "scene_header_location"],
  ["Date", "scene_header_date"],
  ["Timeline", "scene_header_timeline"],
];

const SPACING_ABOVE = { min: 0, max: 36, step: 1, unit: "pt" as const };

function SceneHeaderLine({ target }: { target: string }) {
  return (
    <>
      <FieldRows target={target} group="typography" fields={["fontSize", "fontWeight", "fontStyle", "textTransform", "lineHeight"]} />
      <FieldRow target={target} group="spacing" field="marginTop" label="Spacing Above" slider={SPACING_ABOVE} />
    </>
  );
}

function SceneNumberToggle() {
  const show = useEditorStore((s) => !!(s as { showSceneNumbers?: boolean }).showSceneNumbers);
  const update = useEditorStore((s) => (s as { updateShowSceneNumbers?: (value: boolean) => void }).updateShowSceneNumbers);
  return (
    <div className="style-scene-numbers">
      <label>
        <input type="checkbox" checked={show} disabled={!update} onChange={(event) => update?.(event.target.checked)} /> Show scene numbers
      </label>
      <p className="style-hint">Prepends Scene 1, Scene 2, etc. in exported output for chapters with multiple scenes.</p>
    </div>
  );
}

function SuppressFirstPage({ target }: { target: string }) {
  const field = useField({ target, group: "runningContent", field: "suppressFirstPage" });
  const yesNo = (value: unknown) => (value === true ? "Yes" : value === false ? "No" : null);
  const template = yesNo(field.template);
  return (
    <Row label="Suppress 1st Page" overridden={field.overridden} onClear={field.clear}>
      <Select
        size="sm"
        aria-label="Suppress 1st Page"
        className={field.overridden ? "style-control-overridden" : undefined}
        value={field.overridden ? String(field.override) : ""}
        onChange={(event) => (event.target.value === "" ? field.clear() : field.set(event.target.value === "true"))}
      >
        <option value="">{template === null ? "inherit" : `${template} (template)`}</option>
        <option value="true">Yes</option>
        <option value="false">No</option>
      </Select>
    </Row>
  );
}

function RunningContentPanel({ target }: { target: string }) {
  return (
    <div className="style-panel">
      <p className="style-hint">Use tokens like %title%, %chapter_title%, %page_number% in the template strings.</p>
      <BoundText binding={{ target, group: "runningContent", field: "leftPage" }} label="Left Page" mono templateSuffix="" />
      <BoundText binding={{ target, group: "runningContent", field: "rightPage" }} label="Right Page" mono templateSuffix="" />
      <SuppressFirstPage target={target} />
      <div className="style-tokens">
        <div className="style-tokens-title">Available Tokens</div>
        {RUNNING_CONTENT_TOKENS.map((token) => (
          <code key={token.token} title={token.label}>
            {token.token}
          </code>
        ))}
      </div>
    </div>
  );
}

function PrintTypography() {
  return <FieldRows target="paragraph" group="printTypography" fields={STYLE_GROUP_FIELDS.printTypography} />;
}

/** The sections shown for a target, in order. */
export function sectionsFor(target: string): Section[] {
  const t = target as StyleTarget;
  if (target === "running_header" || target === "running_footer") {
    return [
      { id: "content", title: "Content Templates", body: <RunningContentPanel target={target} /> },
      { id: "typography", title: "Typography", body: <FieldRows target={target} group="typography" fields={STYLE_GROUP_FIELDS.typography} /> },
    ];
  }
  const sections: Section[] = [];
  if (target === "chapter_title" || target === "part_title") {
    sections.push({ id: "heading", title: "Heading", body: <HeadingFormatPanel target={target} /> });
  }
  if (target === "chapter_title") {
    sections.push({
      id: "subtitle",
      title: "Subtitle",
      body: (
        <>
          <FieldRows target="chapter_subtitle" group="typography" fields={["fontSize", "fontWeight", "fontStyle"]} />
          <FieldRow target="chapter_subtitle" group="alignment" field="textAlign" />
          <FieldRows target="chapter_subtitle" group="spacing" fields={["marginTop", "marginBottom"]} />
        </>
      ),
    });
  }
  if (target === "scene_header") {
    sections.push({ id: "scene-numbers", title: "Scene Numbers", body: <SceneNumberToggle /> });
    for (const [title, lineTarget] of SCENE_HEADER_LINES) {
      sections.push({ id: lineTarget, title, body: <SceneHeaderLine target={lineTarget} /> });
    }
  }
  if (target === "title_page") {
    sections.push(
      { id: "tp-subtitle", title: "Subtitle", body: <SubtitlePanel /> },
      { id: "tp-byline", title: "Byline", body: <BylinePanel /> },
      { id: "tp-author", title: "Author", body: <AuthorPanel /> },
    );
  }
  if (TARGETS_WITH_SECTION_BODY.has(t)) {
    sections.push(
      {
        id: "header",
        title: "Header",
        body: (
          <>
            <FieldRows target={target} group="typography" fields={["fontFamily", "fontSize", "fontWeight", "fontStyle", "letterSpacing", "textTransform"]} />
            <FieldRows target={target} group="alignment" fields={target === "title_page" ? ["textAlign", "verticalAlign"] : ["textAlign"]} />
            <FieldRows target={target} group="spacing" fields={["marginTop", "marginBottom"]} />
          </>
        ),
      },
      { id: "body", title: "Body", body: <FieldRows target={target} group="sectionBody" fields={STYLE_GROUP_FIELDS.sectionBody} /> },
    );
  } else {
    sections.push(
      { id: "typography", title: "Typography", body: <FieldRows target={target} group="typography" fields={STYLE_GROUP_FIELDS.typography} /> },
      { id: "spacing", title: "Spacing", body: <FieldRows target={target} group="spacing" fields={STYLE_GROUP_FIELDS.spacing} /> },
      { id: "alignment", title: "Alignment", body: <FieldRows target={target} group="alignment" fields={STYLE_GROUP_FIELDS.alignment} /> },
    );
  }
  if (target === "blockquote") sections.push({ id: "attribution", title: "Attribution", body: <BlockquoteAttributionPanel /> });
  if (TARGETS_WITH_ORNAMENTATION.has(t) || TARGETS_WITH_CORNER_ORNAMENTS.has(t)) {
    sections.push({ id: "ornamentation", title: "Ornamentation", body: <OrnamentationSection target={target} /> });
  }
  if (target === "paragraph" || target === "first_paragraph") {
    sections.push({ id: "opening", title: "First Paragraph Treatment", body: <OpeningScenePanel /> });
  }
  if (target === "paragraph") sections.push({ id: "print", title: "Print Typography", body: <PrintTypography /> });
  return sections;
}

function Sections({ target }: { target: string }) {
  const [open, setOpen] = useState<string | null>(null);
  return (
    <div className="style-sections">
      {sectionsFor(target).map((section) =>
        section.id === "scene-numbers" ? (
          <div key={section.id}>{section.body}</div>
        ) : (
          <div key={section.id} className="style-section" data-open={open === section.id || undefined}>
            <button
              type="button"
              className="style-section-header"
              aria-expanded={open === section.id}
              onClick={() => setOpen(open === section.id ? null : section.id)}
            >
              <ChevronRight size={14} className="style-chevron" />
              {section.title}
            </button>
            {open === section.id && <div className="style-section-body">{section.body}</div>}
          </div>
        ),
      )}
    </div>
  );
}

/** Sections start closed whenever the target changes. */
export function StylePropertyEditor({ target }: { target: string }) {
  return <Sections key={target} target={target} />;
}
