import { describe, expect, it } from "vitest";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { hostBinary as binary, missingForHost, hostWithDesignFolder } from "../../../test-support/host";
import { skeletonDocument, skeletonPage } from "../../design/skeleton";

// Two designs opened at launch in the real host window, driven through WebKitWebDriver: what the
// tab strip shows, the active design on its canvas, and Save arriving as the native menus send it.
const missing = missingForHost("the design editor tests in the host window");

/** A design with one frame that fills itself with its title on a coloured ground. */
function designFile(title: string, colour: string): string {
  const source = `export function Hero() {
  return <main className="flex h-full items-center justify-center ${colour} text-8xl font-bold text-white">${title}</main>
}

export const canvas = { pages: [{ name: 'Web', items: [{ render: Hero, name: 'Hero', x: 0, y: 0, width: 1200, height: 700 }] }] }
`;
  const base = skeletonDocument();
  const page = skeletonPage({ ...base, head: { ...base.head, title } });
  return page.replace(/(<script type="text\/tsx" id="plovik-source">)[\s\S]*?(<\/script>)/, (_, open: string, close: string) => `${open}\n${source}${close}`);
}

// What the strip shows: each tab's accessible name, which one is selected, and the close buttons.
const STRIP = `
  const tabs = [...document.querySelectorAll('[role="tablist"][aria-label="Tabs"] [role="tab"]')];
  return {
    tabs: tabs.map((t) => t.getAttribute("aria-label")),
    selected: tabs.filter((t) => t.getAttribute("aria-selected") === "true").map((t) => t.getAttribute("aria-label")),
    closers: [...document.querySelectorAll('[role="tablist"] button')].map((b) => b.getAttribute("aria-label")),
  };`;

// The active design's canvas: shown once ready, with the frame's text drawn inside the canvas frame.
const CANVAS = `
  const region = document.querySelector('[role="region"][aria-label="Canvas"]');
  const frame = region && region.querySelector('iframe[title="Design canvas"]');
  const item = frame && frame.contentDocument && frame.contentDocument.querySelector("[data-pv-item]");
  const box = item && item.getBoundingClientRect();
  return {
    visible: !!region && getComputedStyle(region).visibility === "visible",
    text: item ? item.textContent : null,
    width: box ? Math.round(box.width) : 0,
    inside: !!box && box.left >= 0 && box.top >= 0 && box.right <= frame.clientWidth && box.bottom <= frame.clientHeight,
  };`;

// A patch of the shown frame in screen pixels, clear of its text: its upper left quarter.
const FRAME_PATCH = `
  const frame = document.querySelector('iframe[title="Design canvas"]');
  const item = frame.contentDocument.querySelector("[data-pv-item]").getBoundingClientRect();
  const at = frame.getBoundingClientRect();
  const scale = window.devicePixelRatio || 1;
  return {
    x: Math.round((window.screenX + at.left + item.left + item.width / 8) * scale),
    y: Math.round((window.screenY + at.top + item.top + item.height / 8) * scale),
    width: Math.round((item.width / 8) * scale),
    height: Math.round((item.height / 8) * scale),
  };`;

type Colours = { meanColour(file: string, region: { x: number; y: number; width: number; height: number }): { r: number; g: number; b: number } };
/** Tailwind's emerald-600, (0, 153, 102), give or take the renderer's rounding. */
const isEmerald = ({ r, g, b }: { r: number; g: number; b: number }) => r < 40 && Math.abs(g - 153) < 20 && Math.abs(b - 102) < 20;

describe.skipIf(missing.length > 0)("the design editor in the host window", () => {
  it("shows both opened designs in the strip and the active one on its canvas, and saves it from the File command", { timeout: 120_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const a = join(folder, "Alpha.html");
    const b = join(folder, "Beta.html");
    writeFileSync(a, designFile("Alpha", "bg-emerald-600"));
    writeFileSync(b, designFile("Beta", "bg-blue-600"));
    const session = await harness.startHost({ plovik: binary, home, args: [a, b], env: { PLOVIK_TEST_COMMANDS: "0" } });
    const strip = async () => (await session.run(STRIP)).value as { tabs: string[]; selected: string[]; closers: string[] };
    const canvas = async () => (await session.run(CANVAS)).value as { visible: boolean; text: string | null; width: number; inside: boolean };
    try {
      await session.waitFor("return !!window.__plovikTabsProbe && !document.getElementById('boot-splash');");
      await session.run(`window.__plovikTabsProbe.setAutosave(false);`);
      await session.waitFor(`return (() => { ${STRIP} })().tabs.length === 3;`, 30_000);
      expect(await strip()).toEqual({ tabs: ["Home", "Alpha.html", "Beta.html"], selected: ["Beta.html"], closers: ["Close Alpha.html", "Close Beta.html"] });

      // The last design opened is the active one, fitted into the canvas once ready.
      await session.waitFor(`return (() => { ${CANVAS} })().visible && (() => { ${CANVAS} })().text === "Beta";`, 30_000);
      const shown = await canvas();
      expect(shown).toMatchObject({ visible: true, text: "Beta", inside: true });
      expect(shown.width).toBeGreaterThan(200);

      const [, second] = ((await session.run("return window.__plovikTabsProbe.tabs();")).value as Array<{ id: string }>).map((t) => t.id);
      expect((await session.run("return window.__plovikTabsProbe.rename(args[0], 'Beta saved from the menu');", second)).value).toBe(true);
      await session.waitFor(`return (() => { ${STRIP} })().tabs.includes("Beta.html, unsaved changes");`);
      // Save as a native menu item or its accelerator sends it: a "menu-event" to this window.
      const sent = await session.run(
        "await window.__PLOVIK_INTERNALS__.invoke('plugin:event|emit_to', { target: { kind: 'WebviewWindow', label: 'main' }, event: 'menu-event', payload: 'save' }); return true;",
      );
      expect(sent.rejected).toBeUndefined();
      await session.waitFor(`return (() => { ${STRIP} })().tabs.includes("Beta.html");`, 30_000);
      expect(readFileSync(b, "utf8")).toContain("<title>Beta saved from the menu</title>");
      expect(readFileSync(a, "utf8")).toContain("<title>Alpha</title>");

      // Switching tabs shows the other design.
      await session.run(`document.querySelector('[role="tab"][aria-label="Alpha.html"]').click(); return true;`);
      await session.waitFor(`return (() => { ${CANVAS} })().visible && (() => { ${CANVAS} })().text === "Alpha";`, 30_000);
      expect((await strip()).selected).toEqual(["Alpha.html"]);

      // The screen follows the page a moment later: the frame's green reaches the display.
      const patch = (await session.run(FRAME_PATCH)).value as { x: number; y: number; width: number; height: number };
      const shot = join(process.env.PLOVIK_E2E_SHOTS ?? home.root, "editor-two-designs.png");
      let colour = { r: 0, g: 0, b: 0 };
      for (const started = Date.now(); Date.now() - started < 30_000; ) {
        colour = (harness as unknown as Colours).meanColour(session.screenshot(shot), patch);
        if (isEmerald(colour)) break;
      }
      expect(colour, "the mean colour of a patch of Alpha's frame on the screen").toSatisfy(isEmerald);
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
