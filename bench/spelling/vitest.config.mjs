// Runs the spelling benchmark with the web front end's TypeScript toolchain.
import path from "node:path";

const here = path.dirname(new URL(import.meta.url).pathname);
const web = path.resolve(here, "../../web");
export default {
  root: web,
  server: { fs: { allow: [path.resolve(here, "../..")] } },
  resolve: {
    alias: [
      { find: /^@proselane\/shared\/(.*?)(?:\.js)?$/, replacement: `${path.join(web, "libs/shared/src")}/$1` },
      { find: /^dictionary-en\/(index\.(?:aff|dic)\?raw)$/, replacement: `${path.join(web, "node_modules/dictionary-en")}/$1` },
    ],
  },
  test: {
    include: [path.join(here, "spelling.bench.ts")],
    environment: "happy-dom",
    globals: true,
    testTimeout: 600000,
  },
};
