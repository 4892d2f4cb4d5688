import type { Plugin } from "vite";

export declare const ORT_RUNTIME_FILES: string[];
export declare function ortDistDir(): string;
export declare function writeOrtRuntimeFiles(dir: string, from?: string): string[];
export declare function ortRuntime(): Plugin;
