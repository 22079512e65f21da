import { describe, expect, it } from "vitest";
import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { hostBinary as binary, hostWithDesignFolder, missingForHost, waitUntil, xdotool } from "../../../../test-support/host";
import { twoFrameDesign } from "../../../../session/canvas/e2e/two-frames";

// The installed families in the real host window: the host lists the fonts of a throwaway fontconfig
// configuration (a DejaVu face and the variable Inter the page ships), and the family picker of the
// Typography section offers them.
const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const INTER = resolve(__dirname, "../../../../node_modules/inter-ui/variable/InterVariable.woff2");
const missing = missingForHost("the installed-fonts test in the host window", [[existsSync("/usr/bin/xdotool"), "xdotool"]]);

type Family = { family: string; styles: string[]; variable: boolean; axes: { tag: string; min: number; max: number; default: number }[] };

describe.skipIf(missing.length > 0)("installed fonts in the host window", () => {
  it("lists the configured families once, offers them in the family picker and takes one from the GTK font dialog", { timeout: 180_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const fonts = join(home.root, "fonts");
    mkdirSync(fonts);
    copyFileSync(DEJAVU, join(fonts, "DejaVuSans.ttf"));
    copyFileSync(INTER, join(fonts, "InterVariable.woff2"));
    const config = join(home.root, "fonts.conf");
    writeFileSync(config, `<?xml version="1.0"?>\n<fontconfig><dir>${fonts}</dir><cachedir>${join(home.root, "fc-cache")}</cachedir></fontconfig>\n`);
    const file = join(folder, "two-frames.html");
    writeFileSync(file, twoFrameDesign());
    const session = await harness.startHost({ plovik: binary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0", FONTCONFIG_FILE: config } });
    try {
      await session.waitFor("const p = window.__plovikCanvasProbe; return !!p && !!p.current();", 90_000);
      const listed = (await session.run("return await window.__PLOVIK_INTERNALS__.invoke('list_system_fonts', {});")).value as Family[];
      expect(listed.map((f) => f.family)).toEqual(["DejaVu Sans", "Inter Variable"]);
      expect(listed[0]).toMatchObject({ styles: ["Regular"], variable: false, axes: [] });
      expect(listed[1].styles).toHaveLength(9);
      expect(listed[1].axes.map((a) => a.tag).sort()).toEqual(["opsz", "wght"]);
      // Later calls answer the same list from the process's cache.
      expect((await session.run("return await window.__PLOVIK_INTERNALS__.invoke('list_system_fonts', {});")).value).toEqual(listed);

      // Select the heading; its Typography section's picker lists the installed families.
      await session.run(`
        const ctx = window.__plovikCanvasProbe.current();
        const heading = [...ctx.session.store.document().nodes.values()].find((n) => n.kind === "element" && n.tag === "h1");
        ctx.ui.setState({ selection: [heading.id] });
        return null;`);
      await session.waitFor(`
        const b = document.querySelector('section[aria-label="Typography"] button[aria-label="Font family"]');
        if (b && b.getAttribute("aria-expanded") !== "true") b.click();
        return !!b;`, 60_000);
      const installed = await session.waitFor(`
        const group = document.querySelector('[role="group"][aria-label="Installed"]');
        return group ? [...group.querySelectorAll('[role="option"]')].map((o) => o.textContent) : null;`, 30_000);
      expect(installed).toEqual(["DejaVu Sans", "Inter VariableVariable"]);
      if (process.env.PLOVIK_E2E_SHOTS) session.screenshot(join(process.env.PLOVIK_E2E_SHOTS, "typography-installed-fonts.png"));

      // "Show Fonts" opens the GTK font dialog; a family found there is written into the heading in one step.
      const visible = () => spawnSync("xdotool", ["search", "--onlyvisible", "--class", "."], { env: { ...process.env, DISPLAY: session.display }, timeout: 5_000 }).stdout.toString().trim().split("\n").filter(Boolean);
      const before = new Set(visible());
      await session.run(`
        document.querySelector('section[aria-label="Typography"] button[aria-label="Font family"]').click();
        document.querySelector('section[aria-label="Typography"] button[aria-label="Show Fonts"]').click();
        return null;`);
      let dialog = "";
      expect(await waitUntil(() => {
        dialog = visible().find((id) => !before.has(id)) ?? "";
        return dialog !== "";
      }, 30_000)).toBe(true);
      const steps = (await session.run("return window.__plovikCanvasProbe.current().session.history.steps().done.length;")).value as number;
      xdotool(session.display, "windowfocus", "--sync", dialog);
      // The query leaves the list without a selection; Down moves onto its first row.
      xdotool(session.display, "type", "--delay", "20", "DejaVu");
      xdotool(session.display, "key", "Down");
      const classes = await session.waitFor(`
        const ctx = window.__plovikCanvasProbe.current();
        const heading = [...ctx.session.store.document().nodes.values()].find((n) => n.kind === "element" && n.tag === "h1");
        const written = heading.className.classes.find((c) => c.includes("DejaVu"));
        return written ? heading.className.classes : null;`, 30_000);
      expect(classes).toContain("font-[family-name:DejaVu_Sans]");
      if (process.env.PLOVIK_E2E_SHOTS) session.screenshot(join(process.env.PLOVIK_E2E_SHOTS, "typography-font-dialog.png"));
      const after = (await session.run("return window.__plovikCanvasProbe.current().session.history.steps().done.map((s) => s.label);")).value as string[];
      // Every answer of the dialog is a font change; how many entries one key press makes is the host's gesture count.
      expect(after.length).toBeGreaterThan(steps);
      expect(new Set(after.slice(steps))).toEqual(new Set(["Change font"]));
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
