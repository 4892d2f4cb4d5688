// Runs the spelling benchmark with the web front end's TypeScript toolchain.
import path from "node:path";
import { webBenchConfig } from "../web_bench_config.mjs";

const here = path.dirname(new URL(import.meta.url).pathname);
export default webBenchConfig(path.join(here, "spelling.bench.ts"), {
  extraAliases: [
    { find: /^dictionary-en\/(index\.(?:aff|dic)\?raw)$/, replacement: `${path.resolve(here, "../../web/node_modules/dictionary-en")}/$1` },
  ],
});
