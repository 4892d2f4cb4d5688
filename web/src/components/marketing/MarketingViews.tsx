// The two marketing views of the main area, loaded on first use.
import { BlurbGeneratorContent } from "./BlurbGeneratorContent";
import { CoverGeneratorContent } from "./CoverGeneratorContent";

export function MarketingBlurbsView() {
  return (
    <div className="marketing-view">
      <div className="marketing-column">
        <BlurbGeneratorContent />
      </div>
    </div>
  );
}

export function MarketingCoverView() {
  return (
    <div className="marketing-view">
      <div className="marketing-column">
        <CoverGeneratorContent />
      </div>
    </div>
  );
}

export default function MarketingView({ view }: { view: string }) {
  return view === "marketing-cover" ? <MarketingCoverView /> : <MarketingBlurbsView />;
}
