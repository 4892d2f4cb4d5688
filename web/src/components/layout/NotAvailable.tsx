import { Construction } from "lucide-react";

/** The slot of a view or panel whose subsystem is not in this build yet. */
export function NotAvailable({ name }: { name: string }) {
  return (
    <div className="not-available" data-slot={name}>
      <Construction size={20} />
      <p>
        <strong>{name}</strong> is not available yet.
      </p>
    </div>
  );
}
