import { invokePlugin } from "./bridge";

export type BaseDirectory =
  | "document"
  | "home"
  | "desktop"
  | "temp"
  | "appData"
  | "appLocalData"
  | "download"
  | "resource";

export const resolveDirectory = (directory: BaseDirectory) =>
  invokePlugin<string>("path", "resolve_directory", { directory });

/** Joins path pieces with the platform's separator. */
export const joinPath = (...paths: string[]) => invokePlugin<string>("path", "join", { paths });
