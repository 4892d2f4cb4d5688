// The Marketing drawer: the blurb panel and the cover studio.
import { Image, Sparkles } from "lucide-react";
import { useEditorStore } from "../../stores/editorStore";
import { Button } from "../ui/Button";
import "./marketing.css";

const ITEMS = [
  { label: "Blurbs", view: "marketing-blurbs", icon: <Sparkles size={14} /> },
  { label: "Cover Studio", view: "marketing-cover", icon: <Image size={14} /> },
];

export function MarketingDrawer() {
  const activeView = useEditorStore((s) => s.activeView);
  return (
    <nav className="marketing-drawer" aria-label="Marketing">
      {ITEMS.map((item) => (
        <Button key={item.view} variant="toggle" intent="nav" size="sm" active={activeView === item.view} data-view={item.view} onClick={() => useEditorStore.getState().setActiveView(item.view)}>
          {item.icon} {item.label}
        </Button>
      ))}
    </nav>
  );
}
