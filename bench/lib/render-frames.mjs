// What the export benches share: Chromium and the bench's page module loaded through the web
// build's packages, and `render_frames` sent from the host's app page with its "PLR1" container
// read back as the files' bytes.
import { createRequire } from "node:module";
import { makeHome, startHost } from "../../src/framework/e2e/harness.mjs";
import { readContainer } from "../../src/snapshot/e2e/container.mjs";

const web = new URL("../../web/", import.meta.url);

/** Playwright's Chromium and the TypeScript module `page` (a file URL) that writes the bench's design. */
export async function benchTools(page) {
  const require = createRequire(new URL("package.json", web));
  const { chromium } = require("playwright-core");
  const { runnerImport } = await import(new URL("node_modules/vite/dist/node/index.js", web).href);
  const { module } = await runnerImport(page.pathname, { root: new URL(".", web).pathname, configFile: false, logLevel: "error" });
  return { chromium, bench: module };
}

/** The files of a "PLR1" container given as base64 text, in order. */
export function decodeFiles(base64) {
  return readContainer(Buffer.from(base64, "base64")).map((file) => file.data);
}

/** Renders in the host; answers the milliseconds, the container's size, its file count and (with `keep`) its files. */
export async function renderFrames(session, html, frames, scale, format, keep) {
  const got = await session.run(`const t = performance.now();
    const buf = new Uint8Array(await window.__PLOVIK_INTERNALS__.invoke("render_frames", { request: { html: args[0], frames: args[1], scale: args[2], format: args[3] } }));
    const ms = performance.now() - t;
    let text = "";
    if (args[4]) for (let i = 0; i < buf.length; i += 0x8000) text += String.fromCharCode(...buf.subarray(i, i + 0x8000));
    return { ms, bytes: buf.length, count: new DataView(buf.buffer).getUint32(4, true), data: btoa(text) };`, html, frames, scale, format, keep);
  if (!got.value) throw new Error(`render_frames failed: ${JSON.stringify(got.rejected)}`);
  return { ...got.value, files: keep ? decodeFiles(got.value.data) : [] };
}

/** Starts the host in a home of its own and runs `work(session, pack)` with the runtime pack it serves. */
export async function withHost(plovik, work) {
  const home = makeHome();
  const session = await startHost({ plovik, home, env: { PLOVIK_TEST_COMMANDS: "0" } });
  try {
    await session.request("POST", "/timeouts", { script: 600000 });
    const pack = await session.run(`const r = await fetch("/runtime/vendor-1.0.0.js"); if (!r.ok) throw new Error("no pack: " + r.status); return await r.text();`);
    if (typeof pack.value !== "string") throw new Error(`The host serves no offline runtime pack: ${JSON.stringify(pack.rejected)}`);
    return await work(session, pack.value);
  } finally {
    await session.stop();
    home.remove();
  }
}
