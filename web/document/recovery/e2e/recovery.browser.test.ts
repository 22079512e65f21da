// Crash recovery in a real browser: a window killed with unsaved changes leaves a
// snapshot that the next start offers once; clean closes and live windows offer nothing.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { build } from "vite";
import type { BrowserContext } from "playwright-core";
import { freshProfile, haveChromium, launchChromium, removeProfile, warnWithoutChromium } from "../../../test-support/chromium";
import { serveFolder } from "../../../test-support/static-server";
import { applyOps } from "../../ops";
import { cleanDocument } from "../../page/fixtures";
import { writeDesign } from "../../page";

warnWithoutChromium("the crash-recovery browser test");

let outDir = "";
let profile = "";
let server: Awaited<ReturnType<typeof serveFolder>>;
let savedPage = "";
let editedPage = "";

// Each start reuses the one profile: the next start must find what the killed window left.
const launch = () => launchChromium(profile);

/** The browser's own process: the one started with this profile that is not a helper (no --type). */
function browserPid(): number {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let cmd = "";
    try {
      cmd = readFileSync(`/proc/${entry}/cmdline`, "utf8");
    } catch {
      continue;
    }
    const args = cmd.split("\u0000");
    if (args.some((a) => a.includes(profile)) && !args.some((a) => a.startsWith("--type=")) && args[0].includes("chrom")) return Number(entry);
  }
  throw new Error("The browser process was not found.");
}

async function openWindow(context: BrowserContext) {
  const page = await context.newPage();
  await page.goto(`${server.url}/index.html`);
  await page.waitForFunction(() => document.title === "ready");
  return page;
}

describe.skipIf(!haveChromium)("crash recovery in headless Chromium", () => {
  beforeAll(async () => {
    const doc = cleanDocument();
    const id = [...doc.nodes.values()].find((n) => n.kind === "text")!.id;
    savedPage = (await writeDesign(doc)).html;
    editedPage = (await writeDesign(applyOps(doc, [{ op: "patch", id, set: { value: "Unsaved words" } }]).doc)).html;
    outDir = mkdtempSync(join(tmpdir(), "plovik-recovery-page-"));
    profile = freshProfile("plovik-recovery-profile-");
    await build({
      root: resolve(__dirname, "../../.."),
      configFile: false,
      logLevel: "error",
      build: { outDir, emptyOutDir: true, lib: { entry: resolve(__dirname, "harness.ts"), formats: ["es"], fileName: () => "harness.js" }, target: "es2022", minify: false },
    });
    writeFileSync(join(outDir, "index.html"), '<!doctype html><meta charset="utf-8"><title>loading</title><script type="module" src="/harness.js"></script>');
    server = await serveFolder(outDir);
  }, 120_000);

  afterAll(async () => {
    await server?.close();
    if (outDir) rmSync(outDir, { recursive: true, force: true });
    removeProfile(profile);
  });

  it("a killed window's unsaved changes are offered exactly once at the next start; one equal to the saved file goes silently", async () => {
    let context = await launch();
    const crashed = await openWindow(context);
    expect(await crashed.evaluate(() => window.recovery.backend())).toBe("indexeddb");
    await crashed.evaluate(([edited, saved]) => Promise.all([window.recovery.writeSnapshot("unsaved", edited, "/d/shop.html"), window.recovery.writeSnapshot("same", saved, "/d/same.html")]), [editedPage, savedPage]);
    // While that window lives, another one offers nothing.
    const other = await openWindow(context);
    expect(await other.evaluate(() => window.recovery.offers({}))).toEqual([]);

    process.kill(browserPid(), "SIGKILL");
    await context.close().catch(() => undefined);

    context = await launch();
    try {
      const next = await openWindow(context);
      const saved = { "/d/shop.html": savedPage, "/d/same.html": savedPage };
      expect(await next.evaluate((s) => window.recovery.offers(s), saved)).toEqual([{ id: "unsaved", name: "unsaved" }]);
      expect(await next.evaluate(() => window.recovery.snapshotIds())).toEqual(["unsaved"]);
      expect(await next.evaluate(() => window.recovery.snapshotText("unsaved"))).toBe(editedPage);

      // A window that closes cleanly records itself; its snapshot is dropped, not offered.
      const closing = await openWindow(context);
      await closing.evaluate((edited) => window.recovery.writeSnapshot("closed", edited, "/d/other.html"), editedPage);
      await closing.close({ runBeforeUnload: true });
      const later = await openWindow(context);
      const offers = await later.evaluate((s) => window.recovery.offers(s), saved);
      expect(offers.map((o) => o.id)).not.toContain("closed");
      expect(await later.evaluate(() => window.recovery.snapshotIds())).not.toContain("closed");
    } finally {
      await context.close();
    }
  }, 120_000);
});
