// Settings the native side places into the page before any script runs (build values,
// overridable per run). Outside the shell the page falls back to local development values.
export interface AppConfig {
  /** Base address of the maker's service; empty when none is configured. */
  serviceBaseUrl: string;
  /** Host name of the product's web site, e.g. "proselane.com". */
  webSiteHost: string;
  supportEmail: string;
  deepLinkScheme: string;
  /** Crash-report address of the page; empty when the build has none. */
  webCrashDsn: string;
  /** Environment name reported with crash reports. */
  environment: string;
  /** Base address of the model hub the search model is downloaded from; empty: the public hub. */
  modelHubUrl: string;
  /** Base addresses of the AI providers by id, overriding the public ones (tests point them at loopback). */
  aiProviderHosts: Record<string, string>;
}

declare global {
  interface Window {
    __PROSELANE_CONFIG__?: Partial<AppConfig>;
  }
}

const FALLBACK: AppConfig = {
  serviceBaseUrl: "http://localhost:8787",
  webSiteHost: "proselane.com",
  supportEmail: "support@proselane.com",
  deepLinkScheme: "proselane",
  webCrashDsn: "",
  environment: "development",
  modelHubUrl: "",
  aiProviderHosts: {},
};

export function appConfig(): AppConfig {
  const placed = typeof window === "undefined" ? undefined : window.__PROSELANE_CONFIG__;
  if (!placed) return { ...FALLBACK };
  const text = (key: Exclude<keyof AppConfig, "aiProviderHosts">) => (typeof placed[key] === "string" ? (placed[key] as string) : FALLBACK[key]);
  return {
    serviceBaseUrl: text("serviceBaseUrl"),
    webSiteHost: text("webSiteHost"),
    supportEmail: text("supportEmail"),
    deepLinkScheme: text("deepLinkScheme"),
    webCrashDsn: text("webCrashDsn"),
    environment: text("environment"),
    modelHubUrl: text("modelHubUrl"),
    aiProviderHosts: hostMap(placed.aiProviderHosts),
  };
}

function hostMap(value: unknown): Record<string, string> {
  if (!value || typeof value !== "object") return {};
  return Object.fromEntries(Object.entries(value).filter((entry): entry is [string, string] => typeof entry[1] === "string"));
}

/** The maker's service base address without a trailing slash; empty when none is configured. */
export function getApiUrl(): string {
  return appConfig().serviceBaseUrl.replace(/\/+$/, "");
}

/** "https://" and the product's web site host, followed by `path`. */
export function webSiteUrl(path = ""): string {
  return `https://${appConfig().webSiteHost}${path}`;
}
