// Runs the story-bible benchmark with the web front end's TypeScript toolchain.
import path from "node:path";

const here = path.dirname(new URL(import.meta.url).pathname);
export default {
  root: path.resolve(here, "../../web"),
  server: { fs: { allow: [path.resolve(here, "../..")] } },
  resolve: {
    alias: [{ find: /^@proselane\/shared\/(.*?)(?:\.js)?$/, replacement: `${path.resolve(here, "../../web/libs/shared/src")}/$1` }],
  },
  test: {
    include: [path.join(here, "story_bible.bench.ts")],
    environment: "happy-dom",
    globals: true,
    testTimeout: 600000,
  },
};
