// Runs the insights benchmark with the web front end's TypeScript toolchain.
import path from "node:path";
import { webBenchConfig } from "../web_bench_config.mjs";

export default webBenchConfig(path.join(path.dirname(new URL(import.meta.url).pathname), "insights.bench.ts"));
