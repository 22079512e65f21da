// Runs bench/document-core.ts as ordinary compiled JavaScript.
import { runTs } from "./lib/run-ts.mjs";

await runTs(new URL("document-core.ts", import.meta.url));
