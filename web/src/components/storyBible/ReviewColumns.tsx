// The review of extracted candidates: one column per list with status filters and cards.
import { ArrowLeftRight, Check, MapPin, Undo2, X } from "lucide-react";
import { useState } from "react";
import { useStoryBibleStore } from "../../stores/storyBibleStore";
import {
  type CandidateCharacter,
  type CandidateList,
  type CandidateLocation,
  type CandidateRelationship,
  RELATIONSHIP_COLORS,
  drawnType,
} from "../../services/storyBible/records";
import { Button } from "../ui/Button";

type Candidate = CandidateCharacter | CandidateLocation | CandidateRelationship;
type Filter = "all" | "pending" | "exists" | "rejected";

const FILTERS: { id: Filter; label: string }[] = [
  { id: "all", label: "All" },
  { id: "pending", label: "Pending" },
  { id: "exists", label: "Added" },
  { id: "rejected", label: "Rejected" },
];

const ROLE_CLASS: Record<string, string> = {
  protagonist: "role-protagonist",
  antagonist: "role-antagonist",
  supporting: "role-supporting",
  minor: "role-minor",
  mentioned: "role-mentioned",
};

function StatusControls({ type, item, showExists }: { type: CandidateList; item: Candidate; showExists: boolean }) {
  const setStatus = useStoryBibleStore((s) => s.setItemStatus);
  const stop = (fn: () => void) => (e: React.MouseEvent) => {
    e.stopPropagation();
    fn();
  };
  if (item._status === "exists") return showExists ? <span className="sb-exists">exists</span> : null;
  if (item._status === "rejected")
    return (
      <Button variant="link" size="xs" onClick={stop(() => setStatus(type, item._id, "pending"))}>
        <Undo2 size={12} /> undo
      </Button>
    );
  if (item._status !== "pending") return null;
  return (
    <span className="sb-controls">
      <Button variant="icon" size="xs" intent="success" title="Approve" aria-label="Approve" onClick={stop(() => setStatus(type, item._id, "approved"))}>
        <Check size={14} />
      </Button>
      <Button variant="icon" size="xs" intent="danger" title="Reject" aria-label="Reject" onClick={stop(() => setStatus(type, item._id, "rejected"))}>
        <X size={14} />
      </Button>
    </span>
  );
}

function Details({ item }: { item: Candidate }) {
  return (
    <div className="sb-card-details">
      {item.description ? <p>{String(item.description)}</p> : null}
      {item.evidence ? <p className="sb-evidence">"{String(item.evidence)}"</p> : null}
    </div>
  );
}

function CandidateCard({ type, item }: { type: CandidateList; item: Candidate }) {
  const [open, setOpen] = useState(false);
  const cls = `sb-card${item._status === "rejected" ? " sb-card-rejected" : ""}`;
  if (type === "relationships") {
    const r = item as CandidateRelationship;
    const t = drawnType(r.type);
    return (
      <li className={cls} data-status={r._status} data-id={r._id}>
        <div className="sb-card-line">
          <span className="sb-card-name">{r.characterA}</span>
          <ArrowLeftRight size={12} />
          <span className="sb-card-name">{r.characterB}</span>
          <span className="sb-rel-type" style={{ color: RELATIONSHIP_COLORS[t] }}>
            {typeof r.type === "string" ? r.type : "other"}
          </span>
          <StatusControls type={type} item={item} showExists={false} />
        </div>
        {r.description ? <p className="sb-card-description">{String(r.description)}</p> : null}
      </li>
    );
  }
  const c = item as CandidateCharacter;
  // Candidates hold the model's items whole: only text aliases are shown.
  const aliases = Array.isArray(c.aliases) ? c.aliases.filter((a) => typeof a === "string") : [];
  return (
    <li className={cls} data-status={item._status} data-id={item._id} onClick={() => setOpen(!open)}>
      <div className="sb-card-line">
        {type === "locations" ? <MapPin size={12} /> : null}
        <span className="sb-card-name">{item.name as string}</span>
        {type === "characters" && typeof c.role === "string" && c.role ? <span className={`sb-role ${ROLE_CLASS[c.role] ?? ""}`}>{c.role}</span> : null}
        <StatusControls type={type} item={item} showExists />
      </div>
      {type === "characters" && aliases.length > 0 ? <div className="sb-aka">aka {aliases.join(", ")}</div> : null}
      {open ? <Details item={item} /> : null}
    </li>
  );
}

const LABELS: Record<CandidateList, string> = { characters: "Characters", locations: "Locations", relationships: "Relationships" };

export function ReviewColumn({ type }: { type: CandidateList }) {
  const items = useStoryBibleStore((s) => s[type]) as Candidate[];
  const approveAll = useStoryBibleStore((s) => s.approveAll);
  const rejectAll = useStoryBibleStore((s) => s.rejectAll);
  const [filter, setFilter] = useState<Filter>("all");
  const count = (f: Filter) => (f === "all" ? items.length : items.filter((c) => c._status === f).length);
  const pending = count("pending");
  const allAdded = items.length > 0 && items.every((c) => c._status === "exists");
  const shown = filter === "all" ? items : items.filter((c) => c._status === filter);
  return (
    <section className="sb-column" data-list={type}>
      <header className="sb-column-header">
        <h4>{LABELS[type]}</h4>
        <span className="sb-count">{items.length}</span>
        <span className="sb-pending">{pending} pending</span>
        {pending > 0 ? (
          <span className="sb-bulk">
            <Button variant="link" size="xs" intent="success" onClick={() => approveAll(type)}>
              Approve all
            </Button>
            <Button variant="link" size="xs" intent="danger" onClick={() => rejectAll(type)}>
              Reject all
            </Button>
          </span>
        ) : null}
      </header>
      {allAdded ? null : (
        <div className="sb-filters" role="group" aria-label={`${LABELS[type]} filter`}>
          {FILTERS.filter((f) => f.id === "all" || count(f.id) > 0).map((f) => (
            <Button key={f.id} variant="toggle" size="xs" active={filter === f.id} onClick={() => setFilter(f.id)}>
              {f.label} {count(f.id)}
            </Button>
          ))}
        </div>
      )}
      <ul className="sb-cards">
        {shown.map((item) => (
          <CandidateCard key={item._id} type={type} item={item} />
        ))}
      </ul>
    </section>
  );
}
