import { describe, expect, it } from "vitest";
import { execFileSync } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { hostBinary as binary, missingForHost, hostWithDesignFolder } from "../../../test-support/host";
import { twoFrameDesign } from "../../canvas/e2e/two-frames";

// The real host window with real key presses (xdotool): a bare key that only the menu shows
// reaches its action through the page outside text fields, and types inside one.
const missing = missingForHost("the editor key tests in the host window", [[existsSync("/usr/bin/xdotool"), "xdotool"]]);

const ORDER = `
  const ctx = window.__plovikCanvasProbe.current();
  return { order: ctx.session.store.document().pages[0].items.map((it) => it.component), steps: ctx.session.history.steps().done.map((s) => s.label) };`;

describe.skipIf(missing.length > 0)("the editor's keys in the host window", () => {
  it("] brings the selected frame to front outside text fields and types ] in a text field", { timeout: 180_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const file = join(folder, "two-frames.html");
    writeFileSync(file, twoFrameDesign());
    const session = await harness.startHost({ plovik: binary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
    const key = (name: string) => {
      const env = { ...process.env, DISPLAY: session.display };
      const [win] = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "."], { timeout: 10_000, env }).toString().trim().split("\n");
      execFileSync("xdotool", ["windowfocus", "--sync", win], { timeout: 10_000, env });
      execFileSync("xdotool", ["key", "--clearmodifiers", name], { timeout: 10_000, env });
    };
    try {
      await session.waitFor(`
        const probe = window.__plovikCanvasProbe;
        return !!probe && !!probe.current() && !probe.current().surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === 2;`, 90_000);
      // The file's frames get their ids when it is read: the first is Hero, the second Card.
      const [, card] = (await session.run(`
        document.activeElement?.blur?.();
        const ctx = window.__plovikCanvasProbe.current();
        const ids = ctx.session.store.document().pages[0].items.map((it) => it.id);
        ctx.ui.setState({ selection: [ids[0]] });
        return ids;`)).value as string[];
      key("bracketright");
      const moved = await session.waitFor(`${ORDER.replace("return", "const now =")} return now.order[1] === "Hero" ? now : null;`, 20_000);
      expect(moved).toEqual({ order: ["Card", "Hero"], steps: ["Change layer order"] });

      // In a text field the same key is typed and the design is left alone.
      await session.run(`
        const field = document.createElement("input");
        field.id = "key-probe";
        field.style.cssText = "position:fixed;left:8px;bottom:8px;z-index:1000";
        document.body.append(field);
        window.__plovikCanvasProbe.current().ui.setState({ selection: [${JSON.stringify(card)}] });
        field.focus();
        return document.activeElement === field;`);
      key("bracketright");
      const typed = await session.waitFor(`const v = document.getElementById("key-probe").value; return v === "" ? null : v;`, 20_000);
      if (process.env.PLOVIK_E2E_SHOTS) session.screenshot(join(process.env.PLOVIK_E2E_SHOTS, "editor-keys-host-field.png"));
      expect(typed).toBe("]");
      expect((await session.run(ORDER)).value).toEqual({ order: ["Card", "Hero"], steps: ["Change layer order"] });
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
