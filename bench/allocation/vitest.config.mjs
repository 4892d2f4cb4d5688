// Runs the allocation benchmark with the web front end's TypeScript toolchain.
import { realpathSync } from "node:fs";
import path from "node:path";

const here = path.dirname(new URL(import.meta.url).pathname);
const web = path.resolve(here, "../../web");
export default {
  root: web,
  server: { fs: { allow: [path.resolve(here, "../..")] } },
  // The benchmark sits outside web/, so its own bare imports are pointed at web's packages.
  // (and the page's own aliases, as web/vite.config.ts has them).
  resolve: {
    alias: [
      { find: /^@proselane\/shared\/(.*?)(?:\.js)?$/, replacement: path.join(web, "libs/shared/src/$1") },
      { find: /^dictionary-en\/(index\.(?:aff|dic)\?raw)$/, replacement: path.join(web, "node_modules/dictionary-en/$1") },
      { find: /^@testing-library\/react$/, replacement: path.join(web, "node_modules/@testing-library/react") },
      { find: /^react(\/.*)?$/, replacement: path.join(web, "node_modules/react$1") },
      // The package's real place, where web's own imports of it resolve (one instance of ProseMirror).
      { find: /^@tiptap\/core$/, replacement: realpathSync(path.join(web, "node_modules/@tiptap/core/dist/index.js")) },
    ],
  },
  test: {
    include: [path.join(here, "typing.bench.tsx"), path.join(here, "plugins.bench.ts")],
    environment: "jsdom",
    globals: false,
    testTimeout: 600000,
    hookTimeout: 60000,
  },
};
