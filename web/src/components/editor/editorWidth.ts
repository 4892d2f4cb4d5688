// The width presets of the writing column, kept as an application-wide preference.
export {
  EDITOR_WIDTH_OPTIONS,
  type EditorWidth,
  getEditorWidthPx,
  initializeEditorWidthAsync,
  saveEditorWidth,
} from "../../services/displayPreferences";
