import { describe, expect, it } from "vitest";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { hostBinary as binary, hostWithDesignFolder, missingForHost, xdotool } from "../../../../test-support/host";
import { twoFrameDesign } from "../../../../session/canvas/e2e/two-frames";

// The system colour panel opened from the colour picker in the real host window: a click on one of
// the GTK dialog's swatches changes the selected layer's fill in one undo step.
const missing = missingForHost("the colour panel test in the host window", [[existsSync("/usr/bin/xdotool"), "xdotool"]]);

const visibleWindows = (display: string) => xdotool(display, "search", "--onlyvisible", "--name", "").split("\n").filter(Boolean);

describe.skipIf(missing.length > 0)("the system colour panel in the host window", () => {
  it("changes the fill from a swatch of the GTK colour dialog in one undo step", { timeout: 180_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const file = join(folder, "two-frames.html");
    writeFileSync(file, twoFrameDesign());
    const session = await harness.startHost({ plovik: binary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
    const d = (...args: string[]) => xdotool(session.display, ...args);
    const shots = process.env.PLOVIK_E2E_SHOTS;
    try {
      await session.waitFor(`
        const probe = window.__plovikCanvasProbe;
        return !!probe && !!probe.current() && !probe.current().surface.covered.getState();`, 90_000);
      // Ids are made anew when the file is read: the Card frame's root element is found by its component.
      const root = (await session.run(`
        const ctx = window.__plovikCanvasProbe.current();
        const id = ctx.session.store.document().components.get("Card").rootId;
        ctx.ui.setState({ selection: [id] });
        return id;`)).value as string;
      await session.waitFor(`return !!document.querySelector('button[aria-label="Fill colour"]');`, 30_000).catch(async (error) => {
        if (shots) session.screenshot(join(shots, "colour-panel-no-fill.png"));
        console.warn((await session.run(`return [...document.querySelectorAll("section[aria-label], aside")].map((s) => s.getAttribute("aria-label") || s.tagName).join(" | ")`)).value);
        throw error;
      });
      const before = (await session.run(`
        const ctx = window.__plovikCanvasProbe.current();
        document.querySelector('button[aria-label="Fill colour"]').click();
        return { steps: ctx.session.history.steps().done.length, classes: ctx.session.store.document().nodes.get(${JSON.stringify(root)}).className.classes };`)).value as { steps: number; classes: string[] };
      expect(before.classes).toContain("bg-sky-100");
      // WebKitGTK has no screen eyedropper, so the picker offers the system colour panel.
      await session.waitFor(`return !!document.querySelector('button[aria-label="System colour panel"]') && !document.querySelector('button[aria-label="Pick a colour from the screen"]');`, 20_000);
      const windows = visibleWindows(session.display);
      await session.run(`document.querySelector('button[aria-label="System colour panel"]').click(); return null;`);
      let dialog: string | undefined;
      for (let i = 0; i < 200 && !dialog; i++) {
        dialog = visibleWindows(session.display).find((w) => !windows.includes(w));
        if (!dialog) await new Promise((resolve) => setTimeout(resolve, 100));
      }
      expect(dialog, "the GTK colour dialog appeared").toBeDefined();
      const geometry = d("getwindowgeometry", "--shell", dialog!);
      const read = (name: string) => Number(new RegExp(`${name}=(-?\\d+)`).exec(geometry)![1]);
      if (shots) session.screenshot(join(shots, "colour-panel-dialog.png"));

      // The first swatch of the palette's first row.
      d("mousemove", String(read("X") + 24), String(read("Y") + 24));
      d("click", "1");
      const after = (await session.waitFor(`
        const ctx = window.__plovikCanvasProbe.current();
        const classes = ctx.session.store.document().nodes.get(${JSON.stringify(root)}).className.classes;
        return classes.includes("bg-sky-100") ? null : { classes, labels: ctx.session.history.steps().done.map((s) => s.label) };`, 20_000)) as { classes: string[]; labels: string[] };
      if (shots) session.screenshot(join(shots, "colour-panel-changed.png"));
      expect(after.labels.length).toBe(before.steps + 1);
      expect(after.labels.at(-1)).toBe("Change fill");
      expect(after.classes.some((c) => /^bg-\[#[0-9a-f]{6}\]$/.test(c))).toBe(true);

      const undone = (await session.run(`
        const ctx = window.__plovikCanvasProbe.current();
        ctx.session.history.undo();
        return ctx.session.store.document().nodes.get(${JSON.stringify(root)}).className.classes;`)).value as string[];
      expect(undone).toEqual(before.classes);
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
