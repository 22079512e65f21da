// Home's thumbnails in the real host window: a design made from a template shows on Home, and its
// card's native menu redraws its thumbnail through the desktop app's export view.

import { describe, expect, it } from "vitest";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { hostBinary as binary, clientOrigin, loadHarness, missingForHost, xdotool } from "../../../test-support/host";
import { lockToolServerPort } from "../../../test-support/tool-server-port";

const missing = missingForHost("the thumbnails of Home in the host window", [[existsSync("/usr/bin/xdotool"), "xdotool"]]);
const shots = process.env.PLOVIK_E2E_SHOTS;

/** The first card of Recent designs. */
const CARD = `document.querySelector('[aria-label="Recent designs"] [role="listitem"]')`;

describe.skipIf(missing.length > 0)("Home's thumbnails in the host", () => {
  it("Regenerate Thumbnail on a card's menu draws the design again and says so", { timeout: 300_000 }, async () => {
    const release = await lockToolServerPort();
    const harness = await loadHarness();
    const home = harness.makeHome();
    const session = await harness.startHost({ plovik: binary, home, env: { PLOVIK_TEST_COMMANDS: "0" } });
    try {
      await session.waitFor(`return !!window.__plovikShellProbe && !document.getElementById("boot-splash");`, 90_000);
      // A design made from a template: kept in this window's mirror while signed out, its first
      // thumbnail the template's picture.
      await session.waitFor(`return !![...document.querySelectorAll('[aria-label="Templates"] button[aria-busy]')].find((b) => b.textContent.includes("Landing page"));`, 60_000);
      await session.run(`[...document.querySelectorAll('[aria-label="Templates"] button[aria-busy]')].find((b) => b.textContent.includes("Landing page")).click(); return null;`);
      await session.waitFor(`return document.querySelectorAll('[role="tab"]').length >= 2;`, 90_000);
      await session.run(`document.querySelector('[role="tab"][aria-label="Home"]').click(); return null;`);
      await session.waitFor(`const card = ${CARD}; return !!card && !!card.querySelector("img");`, 90_000);
      const before = (await session.run(`return ${CARD}.querySelector("img").src;`)).value;

      // A person's right-click on the card, then the native menu by its keys: Open, Rename…, Regenerate Thumbnail.
      const origin = await clientOrigin(session);
      const box = (await session.run(`const r = ${CARD}.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 3 };`)).value as { x: number; y: number };
      await popupAfter(session.display, () => xdotool(session.display, "mousemove", String(Math.round(origin.x + box.x)), String(Math.round(origin.y + box.y)), "click", "3"));
      if (shots) {
        mkdirSync(shots, { recursive: true });
        session.screenshot(join(shots, "home-card-menu.png"));
      }
      for (const name of ["Down", "Down", "Down", "Return"]) xdotool(session.display, "key", "--clearmodifiers", name);

      await session.waitFor(`return document.body.innerText.includes("Made the thumbnail");`, 120_000);
      // The card shows the new picture: another image than the template's, of the thumbnail's size.
      await session.waitFor(`const img = ${CARD}.querySelector("img"); return !!img && img.src !== ${JSON.stringify(before)} && img.complete && img.naturalWidth === 720 && img.naturalHeight === 400;`, 60_000);
      if (shots) session.screenshot(join(shots, "home-thumbnail-made.png"));
      const log = (await session.run("return window.__plovikShellProbe.log().filter((e) => e.scope === 'Home' && e.level !== 'debug');")).value;
      expect(log).toEqual([]);
    } finally {
      await session.stop();
      home.remove();
      release();
    }
  });
});

/** Runs `open` and waits until a popup shows: a window of its own, not shown before. */
async function popupAfter(display: string, open: () => void): Promise<void> {
  const shown = () => new Set(xdotool(display, "search", "--onlyvisible", "--name", "").split("\n").filter(Boolean));
  const before = shown();
  open();
  const end = Date.now() + 30_000;
  const popped = () => [...shown()].some((id) => !before.has(id));
  while (!popped() && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
  if (!popped()) throw new Error("the card's menu never showed");
}
