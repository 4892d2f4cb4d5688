// The reference pane's bar: what is shown (opens the picker) and the pane's buttons.
import { BookOpen, ChevronDown, Columns2, FileText, Lock, MapPin, Pencil, Rows2, User, X } from "lucide-react";
import { REF_TYPE, type RefType, useSplitPaneStore } from "../../stores/splitPaneStore";
import { TYPE_WORDS } from "./referenceModel";

const ICONS: Record<RefType, typeof FileText> = {
  [REF_TYPE.SCENE]: FileText,
  [REF_TYPE.CHARACTER]: User,
  [REF_TYPE.LOCATION]: MapPin,
  [REF_TYPE.NOTEBOOK]: BookOpen,
};

export function ReferencePaneHeader({ name, onOpenPicker }: { name: string | null; onOpenPicker(): void }) {
  const target = useSplitPaneStore((s) => s.referenceTarget);
  const editable = useSplitPaneStore((s) => s.editable);
  const orientation = useSplitPaneStore((s) => s.orientation);
  const Icon = target ? ICONS[target.type] : FileText;
  const label = name ?? (target ? TYPE_WORDS[target.type] : "Reference");
  const canEdit = target?.type === REF_TYPE.SCENE || target?.type === REF_TYPE.NOTEBOOK;
  const store = useSplitPaneStore.getState;
  return (
    <div className="reference-header">
      <button type="button" className="reference-target" title="Change reference content" onClick={onOpenPicker}>
        <Icon size={14} />
        <span className="reference-target-name">{label}</span>
        <ChevronDown size={12} />
      </button>
      <div className="reference-actions">
        {canEdit && (
          <button type="button" title={editable ? "Switch to read-only" : "Enable editing"} onClick={() => store().toggleEditable()}>
            {editable ? <Lock size={14} /> : <Pencil size={14} />}
          </button>
        )}
        <button
          type="button"
          title={orientation === "vertical" ? "Switch to horizontal split" : "Switch to vertical split"}
          onClick={() => store().toggleOrientation()}
        >
          {orientation === "vertical" ? <Rows2 size={14} /> : <Columns2 size={14} />}
        </button>
        <button type="button" title="Close reference pane" onClick={() => store().closeSplitPane()}>
          <X size={14} />
        </button>
      </div>
    </div>
  );
}
