// The Vitest set-up of the web benchmarks: web's TypeScript toolchain, rooted in web/, with its
// shared library resolved; `extraAliases` point a benchmark's own bare imports at web's packages.
import path from "node:path";

const web = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../web");

export function webBenchConfig(benchFile, { extraAliases = [] } = {}) {
  return {
    root: web,
    server: { fs: { allow: [path.resolve(web, "..")] } },
    resolve: {
      alias: [{ find: /^@proselane\/shared\/(.*?)(?:\.js)?$/, replacement: `${path.join(web, "libs/shared/src")}/$1` }, ...extraAliases],
    },
    test: { include: [benchFile], environment: "happy-dom", globals: true, testTimeout: 600000 },
  };
}
