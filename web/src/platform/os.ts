export interface OsInfo {
  platform: string;
  family: string;
  osType: string;
  version: string;
  arch: string;
  exeExtension: string;
  locale: string | null;
}

function guessedOsType(): string {
  const agent = typeof navigator === "undefined" ? "" : navigator.userAgent;
  if (/Windows/i.test(agent)) return "windows";
  if (/Macintosh|Mac OS X/i.test(agent)) return "macos";
  if (/Linux|X11/i.test(agent)) return "linux";
  return "unknown";
}

// What the page can tell by itself when the os plug-in placed nothing.
function fallback(): OsInfo {
  const osType = guessedOsType();
  return {
    platform: osType,
    family: osType === "windows" ? "windows" : osType === "unknown" ? "unknown" : "unix",
    osType,
    version: "",
    arch: "unknown",
    exeExtension: osType === "windows" ? "exe" : "",
    locale: typeof navigator === "undefined" ? null : (navigator.language ?? null),
  };
}

/** Platform facts placed into the page by the os plug-in, field by field filled in by guesses outside the shell. */
export function osInfo(): OsInfo {
  const placed = (typeof window === "undefined" ? undefined : window.__HOSTKIT_OS__) ?? {};
  const info = fallback();
  for (const key of Object.keys(info) as (keyof OsInfo)[]) {
    const value = placed[key];
    if (typeof value === "string" || (key === "locale" && value === null)) {
      (info as unknown as Record<string, string | null>)[key] = value;
    }
  }
  return info;
}
