import { describe, expect, it } from "vitest";
import { existsSync } from "node:fs";
import { resolve } from "node:path";

// The shell inside the real host window, driven through WebKitWebDriver. It needs the built host
// (PLOVIK_BINARY, else plovik in the build folder named by BUILD, "build" by default), the driver
// and a display.
const repo = resolve(__dirname, "../../..");
const binary = process.env.PLOVIK_BINARY ?? resolve(repo, process.env.BUILD ?? "build", "plovik");
const harnessPath = resolve(repo, "src/framework/e2e/harness.mjs");
const driver = process.env.WEBKIT_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";
const missing = [
  [existsSync(binary), `the built host ${binary}`],
  [existsSync(harnessPath), "the host test harness"],
  [existsSync(driver), driver],
  [Boolean(process.env.DISPLAY), "a display (DISPLAY)"],
]
  .filter(([ok]) => !ok)
  .map(([, what]) => what);
if (missing.length > 0) console.warn(`Skipping the page shell tests in the host window: missing ${missing.join(", ")}.`);

type Session = {
  run(body: string, ...args: unknown[]): Promise<{ value?: unknown; rejected?: unknown }>;
  waitFor(body: string, ms?: number): Promise<unknown>;
  title(): Promise<string>;
  stop(): Promise<void>;
};

describe.skipIf(missing.length > 0)("page shell in the host window", () => {
  it("boots, calls host commands through the bridge and takes in queued opens on the host's event", async () => {
    const harness = (await import(harnessPath)) as {
      makeHome(): { remove(): void; env: Record<string, string> };
      startHost(o: { plovik: string; home: unknown }): Promise<Session>;
    };
    const home = harness.makeHome();
    const session = await harness.startHost({ plovik: binary, home });
    try {
      await session.waitFor(`return !!document.querySelector('[role="tablist"][aria-label="Tabs"]') && !document.getElementById("boot-splash") && !!window.__plovikShellProbe;`);
      expect(await session.title()).toBe("Plovik");
      const shown = await session.run(`return { path: location.pathname, notFound: document.body.textContent.includes("Nothing here") };`);
      expect(shown.value).toEqual({ path: "/", notFound: false });

      const echoed = await session.run("return await window.__plovikShellProbe.invokeHost('test_echo', { value: { a: [1, 'é'] } });");
      expect(echoed.value).toEqual({ value: { a: [1, "é"] } });
      const failed = await session.run(`const got = await window.__plovikShellProbe.invokeHost('test_reject_text', { message: 'boom' });
        return { got, reports: window.__plovikShellProbe.reports() };`);
      expect(failed.value).toEqual({ got: { rejected: "boom" }, reports: expect.arrayContaining([{ message: "HostCommandError: test_reject_text: boom", count: 1 }]) });

      // The first drain ran at start; the host's event must start another one.
      await session.waitFor("return window.__plovikShellProbe.drains() >= 1;");
      const before = (await session.run("return window.__plovikShellProbe.drains();")).value as number;
      const emitted = await session.run("return await window.__PLOVIK_INTERNALS__.invoke('test_emit', { event: 'open-associated-files', label: 'main', payload: null });");
      expect(emitted).toEqual({ value: null });
      await session.waitFor(`return window.__plovikShellProbe.drains() > ${before};`);
      const log = (await session.run("return window.__plovikShellProbe.log();")).value as Array<{ message: string }>;
      expect(log.map((e) => e.message)).not.toContain("Could not listen for designs to open:");
    } finally {
      await session.stop();
      home.remove();
    }
  }, 120_000);
});
