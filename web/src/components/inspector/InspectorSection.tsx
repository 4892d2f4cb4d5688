// A collapsible section of an inspector panel; it keeps its own open state.
import { ChevronDown, ChevronRight } from "lucide-react";
import { type ReactNode, useState } from "react";

export function InspectorSection({ title, initiallyOpen, children }: { title: string; initiallyOpen: boolean; children: ReactNode }) {
  const [open, setOpen] = useState(initiallyOpen);
  return (
    <section className="inspector-section" data-open={open || undefined}>
      <button type="button" className="inspector-section-header" aria-expanded={open} onClick={() => setOpen(!open)}>
        {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
        {title}
      </button>
      {open && <div className="inspector-section-body">{children}</div>}
    </section>
  );
}
