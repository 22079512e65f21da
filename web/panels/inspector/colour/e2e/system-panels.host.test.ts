import { describe, expect, it } from "vitest";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { hostBinary as binary, hostWithDesignFolder, missingForHost, xdotool } from "../../../../test-support/host";
import { twoFrameDesign } from "../../../../session/canvas/e2e/two-frames";

// The system panels in the real host window: a click on one of the GTK colour dialog's swatches,
// opened from the colour picker, changes the selected layer's fill in one undo step; the GTK font
// dialog's changes come back to the page as "font-panel", a face of the same family sending nothing.
const missing = missingForHost("the system panel tests in the host window", [[existsSync("/usr/bin/xdotool"), "xdotool"]]);

const visibleWindows = (display: string) => xdotool(display, "search", "--onlyvisible", "--name", "").split("\n").filter(Boolean);

/** The window that appears after `windows` were listed, waited for with a bound. */
async function newWindow(display: string, windows: string[]): Promise<string | undefined> {
  for (let i = 0; i < 200; i++) {
    const found = visibleWindows(display).find((w) => !windows.includes(w));
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return undefined;
}

function origin(display: string, window: string): { x: number; y: number; width: number; height: number } {
  const geometry = xdotool(display, "getwindowgeometry", "--shell", window);
  const read = (name: string) => Number(new RegExp(`${name}=(-?\\d+)`).exec(geometry)![1]);
  return { x: read("X"), y: read("Y"), width: read("WIDTH"), height: read("HEIGHT") };
}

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
      const dialog = await newWindow(session.display, windows);
      expect(dialog, "the GTK colour dialog appeared").toBeDefined();
      const at = origin(session.display, dialog!);
      if (shots) session.screenshot(join(shots, "colour-panel-dialog.png"));

      // The first swatch of the palette's first row.
      d("mousemove", String(at.x + 24), String(at.y + 24));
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

  it("sends the GTK font dialog's changes back to the page that opened it, one gesture per click", { timeout: 180_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const file = join(folder, "two-frames.html");
    writeFileSync(file, twoFrameDesign());
    const session = await harness.startHost({ plovik: binary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
    const d = (...args: string[]) => xdotool(session.display, ...args);
    const shots = process.env.PLOVIK_E2E_SHOTS;
    try {
      await session.waitFor("return !!window.__plovikCanvasProbe && !!window.__plovikCanvasProbe.current();", 90_000);
      const windows = visibleWindows(session.display);
      await session.run(`
        const i = window.__PLOVIK_INTERNALS__;
        window.__fontEvents = [];
        const handler = i.transformCallback((event) => window.__fontEvents.push(event.payload));
        return i.invoke("plugin:event|listen", { event: "font-panel", target: { kind: "WebviewWindow", label: "main" }, handler })
          .then(() => i.invoke("show_font_panel", { family: "DejaVu Sans", size: 12 }));`);
      const dialog = await newWindow(session.display, windows);
      expect(dialog, "the GTK font dialog appeared").toBeDefined();
      const at = origin(session.display, dialog!);
      if (shots) session.screenshot(join(shots, "font-panel-dialog.png"));
      // The rows of the list are DejaVu Sans faces, the same family: nothing is sent for them.
      d("mousemove", String(at.x + 120), String(at.y + 130));
      d("click", "1");
      // The size's "+" button, right of the size box at the bottom: each click is a change of its own.
      d("mousemove", String(at.x + at.width - 30), String(at.y + at.height - 65));
      d("click", "1");
      await session.waitFor("return window.__fontEvents.length >= 1;", 20_000);
      d("click", "1");
      const events = (await session.waitFor("return window.__fontEvents.length >= 2 ? window.__fontEvents : null;", 20_000)) as { family: string | null; size: number | null; gesture: number }[];
      if (shots) session.screenshot(join(shots, "font-panel-chosen.png"));
      expect(events.map((e) => [e.family, e.size])).toEqual([[null, 13], [null, 14]]);
      expect(events[1].gesture).toBeGreaterThan(events[0].gesture);
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
