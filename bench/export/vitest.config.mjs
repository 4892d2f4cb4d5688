// Runs the book-export benchmark with the web front end's TypeScript toolchain.
import path from "node:path";

const here = path.dirname(new URL(import.meta.url).pathname);
export default {
  root: path.resolve(here, "../../web"),
  resolve: { alias: [{ find: /^@proselane\/shared\/(.*?)(?:\.js)?$/, replacement: `${path.resolve(here, "../../web/libs/shared/src")}/$1` }] },
  server: { fs: { allow: [path.resolve(here, "../..")] } },
  test: {
    include: [path.join(here, "export.bench.ts")],
    environment: "happy-dom",
    globals: true,
    testTimeout: 600000,
  },
};
