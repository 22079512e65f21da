// Runs bench/interop-fig.ts as ordinary compiled JavaScript.
import { runTs } from "./lib/run-ts.mjs";

await runTs(new URL("interop-fig.ts", import.meta.url));
