// Runs bench/merge.ts as ordinary compiled JavaScript.
import { runTs } from "./lib/run-ts.mjs";

await runTs(new URL("merge.ts", import.meta.url));
