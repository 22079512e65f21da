// Runs bench/snapping.ts as ordinary compiled JavaScript.
import { runTs } from "./lib/run-ts.mjs";

await runTs(new URL("snapping.ts", import.meta.url));
