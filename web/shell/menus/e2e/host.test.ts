import { describe, expect, it } from "vitest";
import { hostBinary as binary, loadHarness, missingForHost } from "../../../test-support/host";
import { detectPlatform } from "../commands";

// The shortcuts the host page shows and binds follow its platform, read from the web view's user agent.
const missing = missingForHost("the platform check in the host window", [], binary);

describe.skipIf(missing.length > 0)("the platform in the host window", () => {
  it("is linux, so shortcuts show Ctrl and take the Control remaps", async () => {
    const harness = await loadHarness();
    const home = harness.makeHome();
    const session = await harness.startHost({ plovik: binary, home });
    try {
      const agent = (await session.waitFor("return navigator.userAgent || null;")) as string;
      expect(agent, agent).toContain("Linux");
      expect(detectPlatform(agent)).toBe("linux");
    } finally {
      await session.stop();
      home.remove();
    }
  }, 120_000);
});
