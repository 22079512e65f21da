// Frames rendered to files by the real host and dragged out of its window into another X client,
// which must receive them as the paths of PNG files; a link planted where the share folder goes
// is refused. Usage: node drag-out.e2e.mjs <plovik> <plovik_drop_target>
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, lstatSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, unlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { expectRejected, expectResolved, makeHome, runCases, startHost, withTimeout } from "../../framework/e2e/harness.mjs";

const [plovik, dropTarget] = process.argv.slice(2);
const home = makeHome();
const temp = mkdtempSync(join(tmpdir(), "plovik-drag-e2e-"));
const sample = readFileSync(new URL("../../snapshot/e2e/sample-design.html", import.meta.url), "utf8");
const share = join(temp, "plovik-share");
let session;
let target;

/** Lines the drop target prints, and a wait for one of them. */
function startTarget(x, y, display) {
  const child = spawn(dropTarget, [String(x), String(y)], { env: { ...process.env, DISPLAY: display }, stdio: ["ignore", "pipe", "inherit"] });
  const lines = [];
  const waiters = [];
  let text = "";
  child.stdout.on("data", (chunk) => {
    text += chunk;
    let at;
    while ((at = text.indexOf("\n")) >= 0) {
      lines.push(text.slice(0, at));
      text = text.slice(at + 1);
      for (const w of [...waiters]) w();
    }
  });
  const waitFor = (line) =>
    withTimeout(
      new Promise((resolve) => {
        const check = () => {
          if (!lines.includes(line)) return;
          waiters.splice(waiters.indexOf(check), 1);
          resolve(lines);
        };
        waiters.push(check);
        check();
      }),
      20000,
      `the drop target to say "${line}" (it said ${JSON.stringify(lines)})`,
    );
  return { child, lines, waitFor, stop: () => child.kill("SIGKILL") };
}

const xdotool = (...args) => execFileSync("xdotool", args.map(String), { env: { ...process.env, DISPLAY: session.display } });
const render = (names) =>
  session.invoke("render_frames_to_files", { request: { html: sample, frames: ["#/Home/Hero", "#/Home/Tall"], scale: 1, format: "png" }, names });

let failed = 1;
try {
  session = await startHost({ plovik, home, env: { PLOVIK_TEST_COMMANDS: "0", TMPDIR: temp } });
  await session.request("POST", "/timeouts", { script: 120000 });
  let paths;
  failed = await runCases("drag-out", [
    ["a link planted where the share folder goes is refused and nothing is written through it", async () => {
      const elsewhere = join(temp, "elsewhere");
      mkdirSync(elsewhere);
      symlinkSync(elsewhere, share);
      const got = await render(["hero.png", "tall.png"]);
      assert.deepEqual(got.rejected, `Could not make ${share}: a symbolic link stands in its place`);
      assert.deepEqual(readdirSync(elsewhere), []);
      unlinkSync(share);
    }],
    ["bad names are refused before anything is rendered or written", async () => {
      for (const name of [".png", "x/y.png", "..", "../escape.png"]) {
        assert.equal(await expectRejected(session, "render_frames_to_files", { request: { html: sample, frames: ["#/Home/Hero"], scale: 1, format: "png" }, names: [name] }), `${name} is not a file name.`);
      }
      assert.equal(existsSync(share), false);
      assert.equal(existsSync(join(temp, "escape.png")), false);
    }],
    ["frames are written as PNG files under their names in a private share folder", async () => {
      paths = await expectResolved(session, "render_frames_to_files", { request: { html: sample, frames: ["#/Home/Hero", "#/Home/Tall"], scale: 1, format: "png" }, names: ["Home-Hero.png", "Home-Tall.png"] });
      assert.equal(paths.length, 2);
      const folder = join(share, readdirSync(share)[0]);
      assert.deepEqual(paths, [join(folder, "Home-Hero.png"), join(folder, "Home-Tall.png")]);
      assert.equal(lstatSync(share).mode & 0o777, 0o700);
      assert.equal(lstatSync(folder).mode & 0o777, 0o700);
      assert.equal(execFileSync("identify", ["-format", "%m %w %h ", ...paths]).toString().trim(), "PNG 320 200 PNG 200 5000");
    }],
    ["without a mouse button down the drag answers false and starts nothing", async () => {
      assert.equal(await expectResolved(session, "drag_files_out", { paths }), false);
      assert.equal(await expectRejected(session, "drag_files_out", { paths: [] }), "There is nothing to share.");
    }],
    ["a drag out of the window reaches another X client as the files' paths", async () => {
      const rect = await session.request("GET", "/window/rect");
      const x = Math.min(1920 - 320, rect.x + rect.width + 40);
      target = startTarget(x, 100, session.display);
      await target.waitFor("ready");
      const from = [rect.x + Math.round(rect.width / 2), rect.y + Math.round(rect.height / 2)];
      xdotool("mousemove", "--sync", ...from);
      xdotool("mousedown", "1");
      assert.equal(await expectResolved(session, "drag_files_out", { paths }), true);
      // Over the target in a few steps, as a hand would; the drop waits until the target took the drag.
      for (let i = 1; i <= 5; i++) xdotool("mousemove", from[0] + Math.round(((x + 150 - from[0]) * i) / 5), from[1] + Math.round(((250 - from[1]) * i) / 5));
      await target.waitFor("over");
      // The fanned pictures under the pointer, to look at (PLOVIK_E2E_SHOTS names a folder).
      if (process.env.PLOVIK_E2E_SHOTS) session.screenshot(join(process.env.PLOVIK_E2E_SHOTS, "drag-out.png"));
      xdotool("mousemove", x + 152, 252);
      xdotool("mouseup", "1");
      const lines = await target.waitFor("done");
      const uris = lines.filter((l) => l.startsWith("uri ")).map((l) => fileURLToPath(l.slice(4)));
      assert.deepEqual(uris, paths);
      for (const p of uris) assert.equal(execFileSync("identify", ["-format", "%m", p]).toString(), "PNG");
    }],
  ]);
} finally {
  target?.stop();
  await session?.stop();
  home.remove();
  rmSync(temp, { recursive: true, force: true });
}
process.exit(failed);
