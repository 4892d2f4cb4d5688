// Runs the project-store benchmark with the web front end's TypeScript toolchain.
import path from "node:path";

const here = path.dirname(new URL(import.meta.url).pathname);
export default {
  root: path.resolve(here, "../../web"),
  server: { fs: { allow: [path.resolve(here, "../..")] } },
  test: {
    include: [path.join(here, "project_store.bench.ts")],
    environment: "happy-dom",
    globals: true,
    testTimeout: 600000,
  },
};
