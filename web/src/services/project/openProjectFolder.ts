// The folder of the open project, for services that reach into it on their own (the analysis
// log, the export writers reading the project's images). The project store says where it is.
let folder: () => string | null = () => null;

/** The open project's folder, or null when no project is open. */
export const openProjectFolder = (): string | null => folder();

/** Called once by the page's project store. */
export function followOpenProjectFolder(get: () => string | null): void {
  folder = get;
}
