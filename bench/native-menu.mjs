// Key accelerator to page action in the real host window: Ctrl+K pressed through XTest goes through
// the GTK menu bar's accelerator, the host's menu routing and "menu-event" to the page, whose menu
// registry runs the command palette's action (timed where the event reaches the page, and where
// the palette is in the DOM); the peer is a plain key typed into a page field, timed to its keydown.
import { execFileSync, spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { resolve } from "node:path";
import { makeHome, startHost } from "../src/framework/e2e/harness.mjs";
import { requireBrowserAndHost } from "./lib/browser-and-host.mjs";

const plovik = requireBrowserAndHost("native-menu");
const ROUNDS = 21;
const SETTLED = `await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0))));`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const home = makeHome();
const session = await startHost({ plovik, home, env: { PLOVIK_TEST_COMMANDS: "0" } });
try {
  await session.waitFor(`return !!document.querySelector('[role="tablist"][aria-label="Tabs"]') && !document.getElementById("boot-splash") && !!window.__plovikShellProbe;`, 90_000);
  const env = { ...process.env, DISPLAY: session.display };
  const [win] = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "."], { env }).toString().trim().split("\n");
  execFileSync("xdotool", ["windowfocus", "--sync", win], { env });
  const presser = spawn(resolve(process.env.BUILD ?? "build", "bench/key_presser"), [], { env, stdio: ["pipe", "pipe", "inherit"] });
  const sent = createInterface({ input: presser.stdout })[Symbol.asyncIterator]();
  const press = async (chord) => {
    presser.stdin.write(`${chord}\n`);
    return Number((await sent.next()).value);
  };
  await session.run(`
    window.__menuSeen = [];
    const handler = window.__PLOVIK_INTERNALS__.transformCallback(() => window.__menuSeen.push(Date.now()));
    await window.__PLOVIK_INTERNALS__.invoke("plugin:event|listen", { event: "menu-event", target: { kind: "Any" }, handler });
    window.__paletteSeen = [];
    const shown = () => !!document.querySelector('[aria-label="Command palette"]');
    let was = shown();
    new MutationObserver(() => { const now = shown(); if (now !== was) { was = now; window.__paletteSeen.push({ shown: now, at: Date.now() }); } })
      .observe(document.body, { childList: true, subtree: true });`);

  const accel = [];
  const drawn = [];
  for (let i = 0; i < ROUNDS; i++) {
    // A press lands on a page at rest, not one still painting the palette of the round before.
    await session.run(SETTLED);
    const start = await press("Control_L k");
    const seen = await session.waitFor(`return window.__paletteSeen.length === ${i + 1} && window.__menuSeen.length === ${i + 1} ? [window.__menuSeen[${i}], window.__paletteSeen[${i}].at] : null;`, 10_000);
    accel.push(seen[0] - start);
    drawn.push(seen[1] - start);
  }
  if (ROUNDS % 2 === 1) await press("Control_L k");

  await session.run(`
    const field = document.createElement("input");
    field.id = "bench-field";
    field.style.cssText = "position:fixed;left:8px;bottom:8px;z-index:1000";
    window.__keysSeen = [];
    field.addEventListener("keydown", () => window.__keysSeen.push(Date.now()));
    document.body.append(field);
    field.focus();`);
  const plain = [];
  for (let i = 0; i < ROUNDS; i++) {
    await session.run(SETTLED);
    const before = (await session.run("return window.__keysSeen.length;")).value;
    const start = await press("x");
    const at = await session.waitFor(`return window.__keysSeen.length > ${before} ? window.__keysSeen[${before}] : null;`, 10_000);
    plain.push(at - start);
  }
  presser.stdin.end();
  const accelMs = Number(median(accel).toFixed(1));
  const drawnMs = Number(median(drawn).toFixed(1));
  const plainMs = Number(median(plain).toFixed(1));
  const ratio = Number((accelMs / Math.max(plainMs, 0.1)).toFixed(2));
  console.log(`Ctrl+K to the page's action: median ${accelMs} ms (palette in the DOM ${drawnMs} ms); a plain key to the field's keydown: median ${plainMs} ms (ratio ${ratio})`);
  console.log(JSON.stringify({ accelerator_to_action_median_ms: accelMs, accelerator_to_palette_drawn_median_ms: drawnMs, plain_key_median_ms: plainMs, accelerator_ratio: ratio }));
} finally {
  await session.stop();
  home.remove();
}
