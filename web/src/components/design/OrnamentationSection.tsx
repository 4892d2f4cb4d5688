// The "Ornamentation" section of the style editor.
import { OrnamentationPanel } from "../ornaments/OrnamentationPanel";

export function OrnamentationSection({ target }: { target: string }) {
  return <OrnamentationPanel target={target} />;
}
