// Runs the find-and-replace benchmark with the web front end's TypeScript toolchain.
import path from "node:path";

const here = path.dirname(new URL(import.meta.url).pathname);
export default {
  root: path.resolve(here, "../../web"),
  server: { fs: { allow: [path.resolve(here, "../..")] } },
  // The benchmark sits outside web/, so its own bare imports are pointed at web's packages.
  resolve: {
    alias: {
      "@tiptap/core": path.resolve(here, "../../web/node_modules/@tiptap/core"),
      "@tiptap/starter-kit": path.resolve(here, "../../web/node_modules/@tiptap/starter-kit"),
    },
  },
  test: {
    include: [path.join(here, "find.bench.ts")],
    environment: "jsdom",
    globals: true,
    testTimeout: 600000,
  },
};
