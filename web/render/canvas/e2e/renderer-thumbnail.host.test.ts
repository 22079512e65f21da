// The scene renderer in the real host window: CanvasKit and its WebAssembly file come from the
// host's embedded assets, and a text scene's page thumbnail is drawn (a picture is left to look at).

import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { hostBinary, loadHarness, missingForHost } from "../../../test-support/host";

const missing = missingForHost("the scene renderer in the host window");

describe.skipIf(missing.length > 0)("the scene renderer in the host window", () => {
  it("loads CanvasKit from the embedded assets and draws a text scene's thumbnail", { timeout: 300_000 }, async () => {
    const harness = await loadHarness();
    const home = harness.makeHome();
    const session = (await harness.startHost({ plovik: hostBinary, home, env: { PLOVIK_TEST_COMMANDS: "0" } })) as Awaited<ReturnType<typeof harness.startHost>> & { request(method: string, path: string, body?: unknown): Promise<unknown> };
    try {
      await session.request("POST", "/timeouts", { script: 240_000 });
      await session.waitFor("return !!window.__plovikSceneRendererProbe;", 120_000);
      const got = await session.run("return await window.__plovikSceneRendererProbe.textThumbnail(args[0]);", "Plovik");
      expect(got.rejected).toBeUndefined();
      const { png, wasm, origin } = got.value as { png: string; wasm: string | null; origin: string };
      // The page's own asset, served by the host from what it embeds.
      expect(wasm).toMatch(/\/assets\/canvaskit-[\w-]+\.wasm$/);
      expect(wasm!.startsWith(`${origin}/`)).toBe(true);
      const bytes = Buffer.from(png, "base64");
      expect([...bytes.subarray(1, 4)].map((c) => String.fromCharCode(c)).join("")).toBe("PNG");
      // 320 × 200, as asked (the PNG header's width and height).
      expect([bytes.readUInt32BE(16), bytes.readUInt32BE(20)]).toEqual([320, 200]);
      const file = join(process.env.PLOVIK_E2E_SHOTS ?? tmpdir(), "plovik-host-thumbnail.png");
      writeFileSync(file, bytes);
      // Decoded in the page: dark glyph pixels on the white frame, neither none nor all.
      const dark = await session.run(`const img = new Image(); img.src = "data:image/png;base64," + args[0]; await img.decode();
        const c = document.createElement("canvas"); c.width = 320; c.height = 200; const g = c.getContext("2d"); g.drawImage(img, 0, 0);
        const d = g.getImageData(0, 0, 320, 200).data; let n = 0; for (let i = 0; i < d.length; i += 4) if (d[i] < 100) n++; return n;`, png);
      expect(dark.value as number).toBeGreaterThan(300);
      expect(dark.value as number).toBeLessThan(20_000);
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
