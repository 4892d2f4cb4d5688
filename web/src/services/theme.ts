import { isString, readSetting, writeSetting } from "./settingsStore";

export type ThemePreference = "light" | "dark" | "system";
export type EffectiveTheme = "light" | "dark";
export type MeasurementSystem = "imperial" | "metric";

const DARK_QUERY = "(prefers-color-scheme: dark)";

let savedTheme: string | undefined;
let savedMeasurement: MeasurementSystem | undefined;

export function getSystemTheme(): EffectiveTheme {
  return typeof window !== "undefined" && window.matchMedia?.(DARK_QUERY).matches ? "dark" : "light";
}

/** "system" resolves to the operating system's choice; other values pass unchanged. */
export function getEffectiveTheme(theme: string): string {
  return theme === "system" ? getSystemTheme() : theme;
}

export function applyTheme(theme: string): void {
  document.documentElement.setAttribute("data-theme", getEffectiveTheme(theme));
}

export const getSavedTheme = () => savedTheme;

export async function loadSavedTheme(): Promise<string | undefined> {
  try {
    const value = await readSetting<unknown>("theme");
    savedTheme = isString(value) ? value : undefined;
    return savedTheme;
  } catch (error) {
    console.warn("Failed to load theme:", error);
    return undefined;
  }
}

export function saveTheme(theme: string): void {
  savedTheme = theme;
  writeSetting("theme", theme).catch((error) => console.warn("Failed to save theme:", error));
}

export function initializeTheme(): string {
  const theme = savedTheme ?? "dark";
  applyTheme(theme);
  return theme;
}

export async function initializeThemeAsync(): Promise<string> {
  const theme = (await loadSavedTheme()) ?? "dark";
  applyTheme(theme);
  return theme;
}

export function getNextTheme(current: string): ThemePreference {
  if (current === "light") return "dark";
  if (current === "dark") return "system";
  return "light";
}

/** Calls `callback` whenever the operating system's colour scheme changes; gives the stop function. */
export function onSystemThemeChange(callback: (theme: EffectiveTheme) => void): () => void {
  if (typeof window === "undefined" || !window.matchMedia) return () => {};
  const query = window.matchMedia(DARK_QUERY);
  const listener = (event: MediaQueryListEvent) => callback(event.matches ? "dark" : "light");
  query.addEventListener("change", listener);
  return () => query.removeEventListener("change", listener);
}

const isMeasurement = (value: unknown): value is MeasurementSystem => value === "imperial" || value === "metric";

export const getMeasurementSystem = (): MeasurementSystem => savedMeasurement ?? "imperial";

export async function loadMeasurementSystem(): Promise<MeasurementSystem | undefined> {
  try {
    const value = await readSetting<unknown>("measurementSystem");
    savedMeasurement = isMeasurement(value) ? value : undefined;
    return savedMeasurement;
  } catch (error) {
    console.warn("Failed to load measurement system:", error);
    return undefined;
  }
}

export function saveMeasurementSystem(system: MeasurementSystem): void {
  savedMeasurement = system;
  writeSetting("measurementSystem", system).catch((error) => console.warn("Failed to save measurement system:", error));
}

export async function initializeMeasurementSystemAsync(): Promise<MeasurementSystem> {
  return (await loadMeasurementSystem()) ?? "imperial";
}
