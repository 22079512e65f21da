// Runs the design-file halves of bench/interop as ordinary compiled JavaScript and prints one line.
import { runTs } from "./lib/run-ts.mjs";

const pen = await runTs(new URL("interop-pen.ts", import.meta.url));
console.log(JSON.stringify({ bench: "interop", figures: { ...pen }, goal: "reading a 50,000-node .pen on 5 pages at most 3× JSON.parse alone on the same text" }));
