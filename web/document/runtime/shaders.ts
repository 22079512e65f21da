// The shader script a written design page carries when it has shader layers; built from
// shaders-entry.ts by shaders-pack.mjs, which a test keeps in step with its sources.
import shadersText from "./shaders.js.txt?raw";

export const SHADERS_JS: string = shadersText.trimEnd();
