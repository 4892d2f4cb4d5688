// The entries of a rail's drawer: an icon, a label, an optional count at the right, the active one highlighted.
import type { ReactNode } from "react";
import { Button } from "../ui/Button";
import "./drawerList.css";

export interface DrawerEntry {
  key: string;
  label: string;
  icon?: ReactNode;
  count?: number;
  active: boolean;
  onClick(): void;
}

export function DrawerList({ caption, entries }: { caption: string; entries: DrawerEntry[] }) {
  return (
    <nav className="drawer-list" aria-label={caption}>
      <div className="drawer-caption">{caption}</div>
      {entries.map((e) => (
        <Button key={e.key} variant="toggle" intent="nav" size="sm" active={e.active} className="drawer-entry" data-entry={e.key} onClick={e.onClick}>
          {e.icon}
          <span className="drawer-entry-label">{e.label}</span>
          {e.count !== undefined && <span className="drawer-entry-count">{e.count}</span>}
        </Button>
      ))}
    </nav>
  );
}
