// Runs bench/design-source.ts as ordinary compiled JavaScript.
import { runTs } from "./lib/run-ts.mjs";

await runTs(new URL("design-source.ts", import.meta.url));
