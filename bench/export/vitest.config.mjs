// Runs the book-export benchmark with the web front end's TypeScript toolchain.
import path from "node:path";
import { webBenchConfig } from "../web_bench_config.mjs";

export default webBenchConfig(path.join(path.dirname(new URL(import.meta.url).pathname), "export.bench.ts"));
