// Runs the two halves of bench/interop (.fig and .pen) as ordinary compiled JavaScript and prints one line.
import { runTs } from "./lib/run-ts.mjs";

const fig = await runTs(new URL("interop-fig.ts", import.meta.url));
const pen = await runTs(new URL("interop-pen.ts", import.meta.url));
console.log(
  JSON.stringify({
    bench: "interop",
    figures: { ...fig, ...pen },
    goal: "a 50,000-node design on 5 pages: a .fig from our writer decoded (and its page manifest reached) in at most 2× kiwi-schema's compiled decoder on the same message; the same scene as .pen read in at most 3× JSON.parse alone on the same text",
  }),
);
