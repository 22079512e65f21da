// Exports frames of a sample design through `render_frames` in the real host and looks at the
// files: pictures with ImageMagick, the PDF with pdfinfo and pdftotext.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { makeHome, plovikFromArgs, runCases, startHost } from "../../framework/e2e/harness.mjs";
import { readContainer } from "./container.mjs";

const plovik = plovikFromArgs();
const home = makeHome();
const out = mkdtempSync(join(tmpdir(), "plovik-export-e2e-"));
const sample = readFileSync(new URL("./sample-design.html", import.meta.url), "utf8");
let session;

async function render(html, frames, format, scale = 2) {
  const got = await session.run(
    `const buf = await window.__PLOVIK_INTERNALS__.invoke("render_frames", { request: { html: args[0], frames: args[1], scale: args[3], format: args[2] } });
     return Array.from(new Uint8Array(buf));`,
    html, frames, format, scale,
  );
  if (got.rejected !== undefined) return { error: got.rejected };
  return { files: readContainer(got.value) };
}

function save(name, data) {
  const file = join(out, name);
  writeFileSync(file, data);
  return file;
}
const size = (file) => execFileSync("identify", ["-format", "%w %h", file]).toString().trim();
function pixel(file, x, y) {
  const text = execFileSync("convert", [file, "-format", `%[fx:int(255*p{${x},${y}}.r+.5)] %[fx:int(255*p{${x},${y}}.g+.5)] %[fx:int(255*p{${x},${y}}.b+.5)] %[fx:int(255*p{${x},${y}}.a+.5)]`, "info:"]).toString();
  return text.trim().split(/\s+/).map(Number);
}
function near(got, want, slack, what) {
  assert.ok(got.every((v, i) => Math.abs(v - want[i]) <= slack), `${what}: ${got} is not near ${want}`);
}
const routes = ["#/Home/Hero", "#/Home/Tall", "#/%C3%9Cber/Gr%C3%B6%C3%9Fe"];

let failed = 1;
try {
  session = await startHost({ plovik, home, env: { PLOVIK_TEST_COMMANDS: "0" } });
  // Waiting for a page that never starts its runtime takes 45 s.
  await session.request("POST", "/timeouts", { script: 120000 });
  failed = await runCases("export", [
    ["PNG: every listed frame at its exact size, strips stitched, alpha kept", async () => {
      const { files, error } = await render(sample, [], "png");
      assert.equal(error, undefined, JSON.stringify(error));
      assert.deepEqual(files.map((f) => [f.route, f.mime]), routes.map((r) => [r, "image/png"]));
      const [hero, tall, glass] = files.map((f, i) => save(`frame-${i}.png`, f.data));
      assert.equal(size(hero), "640 400");
      assert.equal(size(tall), "400 10000");
      assert.equal(size(glass), "302 180");
      near(pixel(hero, 4, 4), [255, 0, 0, 255], 1, "hero corner");
      near(pixel(tall, 100, 100), [0, 255, 0, 255], 1, "top block");
      near(pixel(tall, 100, 8190), [255, 255, 0, 255], 1, "first strip's last rows");
      near(pixel(tall, 100, 8194), [0, 0, 255, 255], 1, "second strip's first rows");
      near(pixel(tall, 100, 9990), [0, 0, 255, 255], 1, "last row");
      near(pixel(glass, 10, 10), [0, 0, 255, 128], 2, "half-transparent frame");
    }],
    ["a frame shown again after others, or at another scale, comes out at its own size", async () => {
      // At 1x after a frame of another size: the view is sized afresh for it.
      const first = await render(sample, [routes[2], routes[0]], "png", 1);
      assert.equal(first.error, undefined, JSON.stringify(first.error));
      const again = await render(sample, [routes[0], routes[0], routes[2], routes[0]], "png");
      assert.equal(again.error, undefined, JSON.stringify(again.error));
      const shots = again.files.map((f, i) => save(`again-${i}.png`, f.data));
      assert.deepEqual(shots.map(size), ["640 400", "640 400", "302 180", "640 400"]);
      near(pixel(shots[3], 636, 396), [255, 0, 0, 255], 1, "hero's far corner after the glass frame");
      near(pixel(shots[2], 10, 10), [0, 0, 255, 128], 2, "glass after the hero");
      // The same CSS size at another scale draws at that scale, not stretched from the last one.
      assert.deepEqual(again.files[0].data, again.files[3].data);
      assert.deepEqual(again.files[1].data, again.files[3].data);
      const once = await render(sample, [routes[0]], "png", 1);
      assert.equal(once.error, undefined, JSON.stringify(once.error));
      assert.deepEqual(once.files[0].data, first.files[1].data);
      const pdf = await render(sample, [routes[0]], "pdf", 1);
      assert.equal(pdf.error, undefined, JSON.stringify(pdf.error));
      const after = await render(sample, [routes[0]], "png");
      assert.equal(after.error, undefined, JSON.stringify(after.error));
      assert.deepEqual(after.files[0].data, again.files[3].data);
    }],
    ["JPG lays the frame over white; WebP keeps the PNG's pixels", async () => {
      const jpg = await render(sample, [routes[2]], "jpg");
      assert.equal(jpg.error, undefined, JSON.stringify(jpg.error));
      assert.equal(jpg.files[0].mime, "image/jpeg");
      const j = save("glass.jpg", jpg.files[0].data);
      assert.equal(size(j), "302 180");
      near(pixel(j, 10, 10).slice(0, 3), [127, 127, 255], 4, "blue over white");
      const webp = await render(sample, [routes[0], routes[2]], "webp");
      assert.equal(webp.error, undefined, JSON.stringify(webp.error));
      assert.deepEqual(webp.files.map((f) => [f.route, f.mime]), [[routes[0], "image/webp"], [routes[2], "image/webp"]]);
      const w = save("glass.webp", webp.files[1].data);
      assert.equal(size(w), "302 180");
      near(pixel(w, 10, 10), [0, 0, 255, 128], 2, "lossless alpha");
    }],
    ["PDF: one page of the frame's size with its text", async () => {
      const { files, error } = await render(sample, [routes[0]], "pdf", 1);
      assert.equal(error, undefined, JSON.stringify(error));
      const file = save("hero.pdf", files[0].data);
      const info = execFileSync("pdfinfo", [file]).toString();
      assert.match(info, /^Pages:\s+1$/m);
      assert.match(info, /^Page size:\s+240 x 150 pts/m);
      assert.match(execFileSync("pdftotext", [file, "-"]).toString(), /Hello\s+export/);
    }],
    ["two exports at once both finish, one after the other", async () => {
      const both = await session.run(
        `const go = (format) => window.__PLOVIK_INTERNALS__.invoke("render_frames", { request: { html: args[0], frames: ["#/Home/Hero"], scale: 1, format } })
           .then((buf) => buf.byteLength, (e) => "failed: " + JSON.stringify(e));
         return await Promise.all([go("png"), go("jpg")]);`,
        sample,
      );
      assert.equal(typeof both.value[0], "number", JSON.stringify(both));
      assert.equal(typeof both.value[1], "number", JSON.stringify(both));
    }],
    ["a route the page does not know fails in its showing step with the page's text", async () => {
      const { error } = await render(sample, ["#/No/Such"], "png");
      assert.equal(error, "This design has no frame at #/No/Such.", JSON.stringify(error));
    }],
    ["a design that navigates away or opens windows is refused and still renders", async () => {
      const leaving = sample.replace(
        "</body>",
        `<script>window.open("https://example.org/popup"); setTimeout(() => document.getElementById("away").click(), 0);
         const show = window.__plovik.showFrame;
         window.__plovik.showFrame = async (route) => {
           await new Promise((r) => setTimeout(r, 300));
           if (!location.href.startsWith("https://plovik-export.invalid/")) throw new Error("left for " + location.href);
           return show(route);
         };</script></body>`,
      );
      const { files, error } = await render(leaving, [routes[0]], "png", 1);
      assert.equal(error, undefined, JSON.stringify(error));
      assert.equal(size(save("leaving.png", files[0].data)), "320 200");
    }],
    ["a page without the runtime fails listing its frames with its own text", async () => {
      const started = Date.now();
      const { error } = await render("<html><body><p>  Nothing to see here  </p></body></html>", [], "png");
      assert.equal(error, "The design runtime did not start: Nothing to see here");
      assert.ok(Date.now() - started >= 45000, "it waited for the runtime");
    }],
  ]);
} catch (error) {
  console.log(`FAIL export: ${error.stack || error}`);
  failed = 1;
} finally {
  if (session) await session.stop();
  home.remove();
  if (!process.env.PLOVIK_KEEP_EXPORTS) rmSync(out, { recursive: true, force: true });
  else console.log(`files kept in ${out}`);
}
process.exit(failed ? 1 : 0);
