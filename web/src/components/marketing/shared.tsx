// Pieces the blurb panel and the cover studio share: the header line and the text helpers.
import type { ReactNode } from "react";
import { useEditorStore } from "../../stores/editorStore";
import { Button } from "../ui/Button";
import { Modal } from "../ui/Modal";

export const errorText = (error: unknown): string => (error instanceof Error && error.message ? error.message : "An unexpected error occurred.");

/** A stored time in the user's locale: abbreviated month, day, year, hour and two-digit minute. */
export function formatTime(iso: string | null | undefined, withYear = true): string {
  if (!iso) return "";
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return "";
  return date.toLocaleString(undefined, { month: "short", day: "numeric", ...(withYear ? { year: "numeric" } : {}), hour: "numeric", minute: "2-digit" });
}

export function MarketingHeader({ icon, heading, analysed, total, guide }: { icon: ReactNode; heading: string; analysed: number; total: number; guide: ReactNode }) {
  const title = useEditorStore((s) => s.projectTitle);
  const genre = useEditorStore((s) => s.projectGenre);
  return (
    <header className="marketing-header">
      <div>
        <h2>
          {icon} {heading}
        </h2>
        <p className="marketing-subline">
          {title || "Untitled"}
          {genre ? ` · ${genre}` : ""}
          {` · ${analysed} of ${total} chapters analyzed`}
        </p>
      </div>
      {guide}
    </header>
  );
}

/** A marketing panel in a modal dialog with one footer button; Escape and the backdrop call `onClose`. */
export function MarketingModal({ isOpen, onClose, maxWidth, className, footerLabel, children }: { isOpen: boolean; onClose: () => void; maxWidth: string; className?: string; footerLabel: string; children: ReactNode }) {
  return (
    <Modal isOpen={isOpen} onClose={onClose} maxWidth={maxWidth} className={["marketing-modal", className].filter(Boolean).join(" ")}>
      <div className="marketing-modal-body">{children}</div>
      <div className="marketing-modal-footer">
        <Button onClick={onClose}>{footerLabel}</Button>
      </div>
    </Modal>
  );
}
