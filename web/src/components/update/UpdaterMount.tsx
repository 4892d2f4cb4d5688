import { AlertTriangle, ArrowDownCircle, Loader2 } from "lucide-react";
import { useEffect } from "react";
import { useUpdateStore } from "../../stores/updateStore";
import { BrandIcon2 } from "../BrandIcon2";
import { Button } from "../ui/Button";

export function UpdateBanner() {
  const { updateAvailable, updateInfo, bannerDismissed, downloadError, isDownloading } = useUpdateStore();
  const { downloadAndRelaunch, dismissBanner, retryDownload } = useUpdateStore.getState();
  if (!updateAvailable || !updateInfo?.available || bannerDismissed) return null;
  if (downloadError && !isDownloading) {
    return (
      <div className="update-card update-card-error" role="alert">
        <div className="update-error-title">Update failed</div>
        <p className="update-error-text">{downloadError}</p>
        <div className="update-error-actions">
          <Button variant="link" size="sm" onClick={dismissBanner}>
            Dismiss
          </Button>
          <Button variant="link" size="sm" onClick={() => void retryDownload()}>
            Retry
          </Button>
        </div>
      </div>
    );
  }
  return (
    <div className="update-card" role="region" aria-label="Update available">
      <BrandIcon2 size={36} className="accent" />
      <div className="update-title">Version {updateInfo.version} available</div>
      <div className="update-line">{isDownloading ? "Downloading update…" : "Click to download and install"}</div>
      <Button className="update-button" variant="primary" intent="lookatme" disabled={isDownloading} onClick={() => void downloadAndRelaunch()}>
        {isDownloading ? (
          <>
            <Loader2 size={14} className="spin" /> Updating…
          </>
        ) : (
          "Update & Relaunch"
        )}
      </Button>
      {!isDownloading && (
        <Button variant="link" size="sm" onClick={dismissBanner}>
          Later
        </Button>
      )}
    </div>
  );
}

export function UpdaterMount() {
  useEffect(() => {
    void useUpdateStore.getState().initialize();
  }, []);
  return <UpdateBanner />;
}

export function UpdateIndicator() {
  const { updateAvailable, updateInfo, isDownloading, downloadError, bannerDismissed } = useUpdateStore();
  if (!updateAvailable || !updateInfo?.available) return null;
  if (isDownloading)
    return (
      <span className="status-item" title="Downloading update…">
        <Loader2 size={12} className="spin accent" /> Updating
      </span>
    );
  if (downloadError)
    return (
      <Button variant="link" size="xs" intent="danger" className="status-danger" title="Retry update" onClick={() => void useUpdateStore.getState().retryDownload()}>
        <AlertTriangle size={12} /> Update failed
      </Button>
    );
  if (bannerDismissed)
    return (
      <Button variant="link" size="xs" title={`v${updateInfo.version} is available`} onClick={() => useUpdateStore.setState({ bannerDismissed: false })}>
        <ArrowDownCircle size={12} /> Update available
      </Button>
    );
  return null;
}
