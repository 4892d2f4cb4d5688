import { readSetting, writeSetting } from "./settingsStore";

let cached: boolean | undefined;

/** Only the JSON value true counts as opted in. */
export async function loadTelemetryPreference(): Promise<boolean> {
  try {
    cached = (await readSetting<unknown>("telemetryEnabled")) === true;
  } catch (error) {
    console.warn("Failed to load telemetry preference:", error);
    cached = false;
  }
  return cached;
}

export function saveTelemetryPreference(enabled: unknown): void {
  cached = !!enabled;
  writeSetting("telemetryEnabled", cached).catch((error) => console.warn("Failed to save telemetry preference:", error));
}

export const getTelemetryPreference = () => cached ?? false;
