import { describe, expect, it } from "vitest";
import { testHostBinary as binary, loadHarness, missingForHost } from "../../test-support/host";

// The shell inside the real host window, driven through WebKitWebDriver.
const missing = missingForHost("the page shell tests in the host window", [], binary);

describe.skipIf(missing.length > 0)("page shell in the host window", () => {
  it("boots, calls host commands through the bridge and takes in queued opens on the host's event", async () => {
    const harness = await loadHarness();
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
