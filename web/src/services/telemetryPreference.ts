// The author's opt-ins to what leaves the machine: crash reports and usage events. Both are off
// until the author turns them on in the Privacy settings.
import { readSetting, writeSetting } from "./settingsStore";

interface OptIn {
  load(): Promise<boolean>;
  save(enabled: unknown): void;
  get(): boolean;
}

/** One opt-in kept under `key` in the settings; only the JSON value true counts as opted in. */
function optIn(key: string, what: string): OptIn {
  let cached: boolean | undefined;
  return {
    async load() {
      try {
        cached = (await readSetting<unknown>(key)) === true;
      } catch (error) {
        console.warn(`Failed to load ${what} preference:`, error);
        cached = false;
      }
      return cached;
    },
    save(enabled) {
      cached = !!enabled;
      writeSetting(key, cached).catch((error) => console.warn(`Failed to save ${what} preference:`, error));
    },
    get: () => cached ?? false,
  };
}

const crashReports = optIn("telemetryEnabled", "telemetry");
const usageEvents = optIn("usageEventsEnabled", "usage events");

export const loadTelemetryPreference = crashReports.load;
export const saveTelemetryPreference = crashReports.save;
export const getTelemetryPreference = crashReports.get;

export const loadUsageEventsPreference = usageEvents.load;
export const saveUsageEventsPreference = usageEvents.save;
export const getUsageEventsPreference = usageEvents.get;
