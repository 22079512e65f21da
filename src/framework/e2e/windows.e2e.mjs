// Windows in the real display: a second editor window from the same entry, hidden until shown,
// dark before the page paints, and windows outside the editor labels without a bridge.
import assert from "node:assert/strict";
import { join } from "node:path";
import { expectResolved, makeHome, meanColour, plovikFromArgs, runCases, runFile, sleep, startHost } from "./harness.mjs";

const plovik = plovikFromArgs();
const home = makeHome();
let session;
await runFile("windows", { home, current: () => session }, async () => {
  session = await startHost({ plovik, home });
  const resolved = (cmd, args) => expectResolved(session, cmd, args);
  const describe = async () =>
    (await session.run(`const i = window.__PLOVIK_INTERNALS__;
      return { label: i.metadata.currentWindow.label, href: location.href, title: await i.invoke("plugin:window|title", {}),
               geometry: await i.invoke("test_window_geometry", { label: i.metadata.currentWindow.label }) };`)).value;
  const runIn = async (label, script) => {
    const end = Date.now() + 15000;
    for (;;) {
      const ready = await resolved("test_run_in_window", { label, script: "return document.readyState === 'complete' && location.href;" });
      if (ready && ready !== "about:blank") break;
      if (Date.now() > end) throw new Error(`${label} never loaded`);
      await sleep(100);
    }
    return resolved("test_run_in_window", { label, script });
  };

  return runCases("windows", [
    ["a second editor window is the same entry with its own label", async () => {
      const first = await session.windowHandle();
      const main = await describe();
      const second = await session.newWindow();
      await session.switchTo(second);
      await session.waitFor("return document.readyState === 'complete' && !!window.__PLOVIK_INTERNALS__;");
      const other = await describe();
      assert.equal(main.label, "main");
      assert.equal(other.label, "main-2");
      for (const w of [main, other]) {
        assert.equal(w.title, "Plovik");
        assert.ok(w.href.startsWith("plovik-app://localhost/"), w.href);
        assert.deepEqual([w.geometry.width, w.geometry.height, w.geometry.visible], [1280, 800, true]);
      }
      // The minimum size holds whatever the driver asks for.
      await session.request("POST", "/window/rect", { width: 300, height: 200 });
      await sleep(500);
      const shrunk = (await describe()).geometry;
      assert.ok(shrunk.width >= 860 && shrunk.height >= 560, JSON.stringify(shrunk));
      await session.switchTo(first);
    }],
    ["a window stays hidden until shown, and is dark before its page paints", async () => {
      await resolved("test_open_window", { label: "main-9", url: "about:blank" });
      await sleep(500);
      let geometry = await resolved("test_window_geometry", { label: "main-9" });
      assert.equal(geometry.visible, false);
      const shots = process.env.PLOVIK_E2E_SHOTS || home.root;
      const before = session.screenshot(join(shots, "before.png"));
      await resolved("test_show_window", { label: "main-9" });
      await sleep(1000);
      geometry = await resolved("test_window_geometry", { label: "main-9" });
      assert.equal(geometry.visible, true);
      assert.deepEqual([geometry.width, geometry.height], [1280, 800]);
      const after = session.screenshot(join(shots, "after.png"));
      const colour = meanColour(after, geometry);
      for (const channel of [colour.r, colour.g, colour.b]) assert.ok(Math.abs(channel - 11) <= 2, JSON.stringify(colour));
      assert.ok(before && after);
    }],
    ["windows outside the editor labels get no bridge, and their requests are refused", async () => {
      for (const [label, offscreen] of [["export", true], ["preview", false]]) {
        await resolved("test_open_window", { label, offscreen, url: "index.html" });
        const got = await runIn(label, `const r = await fetch("plovik-app://localhost/__plovik/invoke",
            { method: "POST", headers: { "Plovik-Command": "test_echo" }, body: JSON.stringify({ value: "leak" }) });
          return { bridge: typeof window.__PLOVIK_INTERNALS__, status: r.status, body: await r.text() };`);
        assert.deepEqual(got, { bridge: "undefined", status: 403, body: '"This window has no access to the command bridge."' }, label);
      }
      const exportWindow = await resolved("test_window_geometry", { label: "export" });
      assert.equal(exportWindow.visible, false);
      assert.deepEqual(await resolved("plugin:window|get_all_windows", {}), ["export", "main", "main-2", "main-9", "preview"]);
    }],
  ]);
});
