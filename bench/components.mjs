// Runs bench/components.ts as ordinary compiled JavaScript.
import { runTs } from "./lib/run-ts.mjs";

await runTs(new URL("components.ts", import.meta.url));
