// Runs bench/components.ts as ordinary compiled JavaScript, with the shader figures measured in headless Chromium.
import { runTs } from "./lib/run-ts.mjs";

import { shaderFigures } from "./components-shaders.mjs";

// The shader figures come first, from headless Chromium; the rest runs in this node.
const shaders = await shaderFigures();
await runTs(new URL("components.ts", import.meta.url), shaders);
