// Website data of the shared web context: shared by every window and kept across a restart.
import assert from "node:assert/strict";
import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { makeHome, plovikFromArgs, runCases, runFile, sleep, startHost } from "./harness.mjs";

const plovik = plovikFromArgs();
const home = makeHome();
let session;

const openDb = `const db = await new Promise((resolve, reject) => {
    const request = indexedDB.open("plovik-e2e", 1);
    request.onupgradeneeded = () => request.result.createObjectStore("kv");
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });`;

await runFile("storage", { home, current: () => session }, async () => {
  return runCases("storage", [
    ["windows share local storage, storage events and Web Locks", async () => {
      session = await startHost({ plovik, home });
      const first = await session.windowHandle();
      const second = await session.newWindow();
      await session.switchTo(second);
      await session.waitFor("return document.readyState === 'complete' && !!window.__PLOVIK_INTERNALS__;");
      await session.run(`window.__storage = []; addEventListener("storage", (e) => window.__storage.push([e.key, e.newValue])); return true;`);
      await session.switchTo(first);
      await session.run(`localStorage.setItem("shared-key", "from main");
        window.__release = null;
        navigator.locks.request("design-lock", () => new Promise((resolve) => (window.__release = resolve)));
        await new Promise((r) => setTimeout(r, 200));
        return true;`);
      await session.switchTo(second);
      await sleep(300);
      const seen = (await session.run(`const held = await navigator.locks.request("design-lock", { ifAvailable: true }, (lock) => lock !== null);
        return { value: localStorage.getItem("shared-key"), events: window.__storage, held: !held };`)).value;
      assert.deepEqual(seen, { value: "from main", events: [["shared-key", "from main"]], held: true });
      await session.switchTo(first);
      await session.run("window.__release(); return true;");
    }],
    ["IndexedDB and local storage survive a restart of the host", async () => {
      const written = await session.run(`${openDb}
        await new Promise((resolve, reject) => {
          const tx = db.transaction("kv", "readwrite");
          tx.objectStore("kv").put({ name: "Landing page", frames: [1, 2, 3] }, "design");
          tx.oncomplete = resolve;
          tx.onerror = () => reject(tx.error);
        });
        db.close();
        localStorage.setItem("kept", "yes");
        return true;`);
      assert.deepEqual(written, { value: true });
      // Quit as a person does; local storage is written behind, on the way out at the latest. The
      // quit is asked for after the script has answered, so the exit cannot cut its reply short.
      await session.run(`setTimeout(() => window.__PLOVIK_INTERNALS__.invoke("test_exit", { code: 0 }), 200); return true;`);
      await sleep(1500);
      await session.stop();
      session = null;

      // The website data lives in the app's data folder.
      const data = join(home.env.XDG_DATA_HOME, "com.plovik.desktop", "webkit");
      assert.ok(existsSync(data) && readdirSync(data).length > 0, `${data} holds the website data`);

      session = await startHost({ plovik, home });
      const read = await session.run(`${openDb}
        const value = await new Promise((resolve, reject) => {
          const request = db.transaction("kv").objectStore("kv").get("design");
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
        return { value, kept: localStorage.getItem("kept") };`);
      assert.deepEqual(read.value, { value: { name: "Landing page", frames: [1, 2, 3] }, kept: "yes" });
    }],
    ["a fresh home starts with no data", async () => {
      const fresh = makeHome();
      const other = await startHost({ plovik, home: fresh });
      try {
        // The page opens databases of its own (its recovery store) when it gets to them, so only the other
        // home's data is looked for.
        const read = await other.run(`return { kept: localStorage.getItem("kept"), dbs: (await indexedDB.databases()).map((d) => d.name) };`);
        assert.equal(read.value.kept, null);
        assert.ok(!read.value.dbs.includes("plovik-e2e"), `a fresh home holds the other home's database: ${read.value.dbs.join(", ")}`);
      } finally {
        await other.stop();
        fresh.remove();
      }
    }],
  ]);
});
