// Runs bench/tool-server.ts as ordinary compiled JavaScript.
import { runTs } from "./lib/run-ts.mjs";

await runTs(new URL("tool-server.ts", import.meta.url));
