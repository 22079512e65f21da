// Runs bench/design-api.ts as ordinary compiled JavaScript.
import { runTs } from "./lib/run-ts.mjs";

await runTs(new URL("design-api.ts", import.meta.url));
