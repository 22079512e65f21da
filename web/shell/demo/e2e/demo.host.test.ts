// The real host window: a demo asked for in its address never starts (its frozen random source
// would make the app's ids and keys repeat), and a design the page notes reaches the desktop's
// recent documents as this app's.

import { describe, expect, it } from "vitest";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { hostBinary as binary, hostWithDesignFolder, missingForHost, until } from "../../../test-support/host";
import { lockToolServerPort } from "../../../test-support/tool-server-port";
import { DEMO_NOW } from "../content";

const missing = missingForHost("the demo and recent-documents tests in the host window");
const started = `return !!document.querySelector('[role="tablist"][aria-label="Tabs"]') && !document.getElementById("boot-splash");`;

describe.skipIf(missing.length > 0)("the host and the demo mode", () => {
  it("ignores plovikMock in its own window and adds a noted design to the desktop's recent documents", { timeout: 180_000 }, async () => {
    const release = await lockToolServerPort();
    const { harness, home, folder } = await hostWithDesignFolder();
    const session = await harness.startHost({ plovik: binary, home });
    try {
      await session.waitFor(started, 60_000);
      await session.run(`sessionStorage.setItem("plovik:mock", "web"); location.assign("/?plovikMock=1&plovikMockKind=desktop"); return null;`);
      await session.waitFor(`return location.search.includes("plovikMock") && (${started.slice("return ".length, -1)});`, 60_000);
      const seen = (await session.run(`return { kept: sessionStorage.getItem("plovik:mock"), now: Date.now(), storage: localStorage instanceof Storage };`)).value as {
        kept: string | null;
        now: number;
        storage: boolean;
      };
      expect(seen.kept).toBeNull();
      expect(seen.now).not.toBe(DEMO_NOW);
      expect(seen.storage).toBe(true);

      const design = join(folder, "Recent one.html");
      writeFileSync(design, "<html></html>");
      expect(await session.run(`return await window.__PLOVIK_INTERNALS__.invoke("note_recent_document", { path: ${JSON.stringify(design)} });`)).toEqual({ value: null });
      const store = join(home.env.XDG_DATA_HOME, "recently-used.xbel");
      const read = () => (existsSync(store) ? readFileSync(store, "utf8") : "");
      await until("the recent store to list the design", () => read().includes("Recent%20one.html"));
      const text = read();
      expect(text).toContain(`href="file://${folder.replace(/ /g, "%20")}/Recent%20one.html"`);
      expect(text).toContain('name="Plovik"');
    } finally {
      await session.stop();
      home.remove();
      release();
    }
  });
});
