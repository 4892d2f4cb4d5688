// How a failed save is told to the author, once, in words: a folder that cannot be written is
// named as such, and the author learns that nothing is being saved until it can be. Autosave
// tries again by itself; the first save that succeeds after a told failure is told too.

const UNWRITABLE = /read-only file system|permission denied|operation not permitted|os error (13|30|1)\b|\bEACCES\b|\bEROFS\b|\bEPERM\b/i;

/** Whether a save's error says that the folder cannot be written to at all. */
export const isUnwritableFolderError = (error: string): boolean => UNWRITABLE.test(error);

export interface SaveFailureNotice {
  title: string;
  message: string;
}

/** The folder inside the project that a save's error names, relative to it; null for the project folder itself or none. */
function failedSubfolder(error: string, folder: string | null): string | null {
  if (!folder) return null;
  const at = error.indexOf(`${folder}/`);
  if (at < 0) return null;
  const rest = error.slice(at + folder.length + 1).split(/ with error:|: |\s\(/)[0]!.trim();
  const parent = rest.includes("/") ? rest.slice(0, rest.lastIndexOf("/")) : "";
  return parent === "" ? null : parent;
}

const FOLDER_GONE = /the project folder .* (is no longer there|is not the folder that was opened)/;

/** Whether a save's error says that the open project's folder was moved, renamed or deleted. */
export const isProjectFolderGoneError = (error: string): boolean => FOLDER_GONE.test(error);

export function describeSaveFailure(error: string, folder: string | null): SaveFailureNotice {
  const where = folder ? `“${folder}”` : "The project folder";
  if (isProjectFolderGoneError(error)) {
    return {
      title: "This project's folder was moved or deleted",
      message:
        `${folder ? `The folder ${where}` : where} was moved, renamed or deleted by another program while the project was open, ` +
        "so nothing is being saved, and nothing is written at its old place. Your text is kept in this window. " +
        "Put the folder back where it was and Proselane saves there again by itself, or open the folder where it is now with Open Project…; " +
        "or choose Duplicate Project… in the File menu to write the whole project from this window into a new folder, where it then goes on.",
    };
  }
  // A read-only file system holds the whole project; a refused permission belongs to one folder.
  const wholeFileSystem = /read-only file system|os error 30\b|\bEROFS\b/i.test(error);
  const inner = isUnwritableFolderError(error) && !wholeFileSystem ? failedSubfolder(error, folder) : null;
  if (inner) {
    return {
      title: "A folder of this project cannot be written",
      message:
        `The folder “${inner}” in ${where} cannot be written to (${error}), so what is kept in it is not being saved. ` +
        "Your changes to it stay in this window only. Make the folder writable, or copy your text elsewhere before you close the project.",
    };
  }
  if (isUnwritableFolderError(error)) {
    return {
      title: "This project's folder cannot be written",
      message:
        `${folder ? `The folder ${where}` : where} cannot be written to (${error}), so nothing is being saved. ` +
        "Your changes stay in this window only until it can be. Proselane tries again by itself, less often each time (at least once a minute), " +
        "and tells you when your changes are saved: make the folder writable, or copy your text elsewhere before you close the project.",
    };
  }
  return {
    title: "Your changes could not be saved",
    message:
      `Saving failed (${error}), so your latest changes are not on disk yet. ` +
      "Proselane tries again by itself, less often each time (at least once a minute), and tells you when your changes are saved.",
  };
}

/** Told at the first save that succeeds after a failed one was told. */
export function describeSaveRecovered(folder: string | null): SaveFailureNotice {
  return {
    title: "Your changes are saved again",
    message: `Saving works again: everything you have written is on disk${folder ? ` in “${folder}”` : ""}.`,
  };
}

/** Told once a project whose folder went away was written whole into a new folder. */
export function describeProjectWrittenElsewhere(from: string, to: string, leftOut = false): SaveFailureNotice {
  return {
    title: "Your project is saved in its new folder",
    message:
      `The folder “${from}” was gone, so Proselane wrote the whole project as it is in this window into “${to}”, ` +
      "and saves there from now on. Pictures and snapshots that were kept only in the old folder are not in the new one" +
      (leftOut ? ", nor the parts of the project that could not be opened." : "."),
  };
}

/** What another program changed while the project was open, and what became of it, in words. */
export function describeOutsideChange(change: { file: string; keptAs: string | null; merged?: string[] }): string {
  const beside = (name: string) => `“${name.slice(name.lastIndexOf("/") + 1)}”`;
  if (change.file === "project.json") {
    const taken = change.merged && change.merged.length > 0 ? ` Its changes are kept: ${change.merged.join(", ")}.` : "";
    const added = change.merged?.some((m) => m.startsWith("its new ")) ? " What it added appears when you open the project again." : "";
    const rest = change.keptAs
      ? ` What could not be merged is in its version, kept beside as ${beside(change.keptAs)}; the project file now holds your project as it is open here.`
      : "";
    return `Another program changed the project file (project.json) while the project was open here.${taken}${added}${rest}`;
  }
  return (
    `Another program changed “${change.file}” while the project was open here. Your text is saved in it; ` +
    `the other program's version is kept beside it as ${change.keptAs ? beside(change.keptAs) : "a copy"}, so you can compare the two.`
  );
}

/** Why a new project could not be made, in words: a folder the program may not or cannot write names itself. */
export function describeCreateFailure(error: string, projectPath: string): string {
  const container = projectPath.includes("/") ? projectPath.slice(0, projectPath.lastIndexOf("/")) || "/" : projectPath;
  if (/^forbidden path: /.test(error)) {
    return `Proselane may not write in the folder “${container}”, as it was not chosen in this session. Choose it (or another folder) with Browse…, then create the project again.`;
  }
  if (isUnwritableFolderError(error)) {
    return `The folder “${container}” cannot be written to (${error}). Choose another folder with Browse…, then create the project again.`;
  }
  return error;
}
