import { describe, expect, it } from "vitest";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { hostBinary as binary, hostWithDesignFolder, missingForHost } from "../../test-support/host";
import { skeletonDocument, skeletonPage } from "../../session/design/skeleton";

// An agent's calls reach the window's command router as the tool server's socket delivers them;
// the screenshots and export files are drawn by the host's export view.
const missing = missingForHost("the screenshot tests in the host window");

interface Answer {
  ok?: boolean;
  result?: { value: unknown; warnings: string[]; activity: string[]; images: Array<{ label: string; mimeType: string; data: string }>; exports: Array<{ path: string; mimeType: string; size: number }> };
  error?: string;
}

/** Width and height from a PNG's header. */
function pngSize(bytes: Buffer): { width: number; height: number } {
  expect([...bytes.subarray(0, 8)]).toEqual([137, 80, 78, 71, 13, 10, 26, 10]);
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

const SCREEN = `const s = AddScreen("Shot Screen", '<main className="flex flex-col gap-6 bg-amber-100 p-12"><h1 data-name="Title" className="text-6xl font-bold text-blue-700">Pictures from WebKit</h1><button data-name="Go" className="w-fit rounded-xl bg-emerald-600 px-8 py-4 text-2xl text-white hover:bg-red-600">Go</button></main>', {width: 800, height: 500})
Screenshot(s)
Screenshot("Go", {scale: 2, state: "hover"})
s.component`;

describe.skipIf(missing.length > 0)("screenshots in the host window", () => {
  it("answers an agent's Screenshot with PNG pictures drawn by the host, and writes Export files into Downloads", { timeout: 600_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const file = join(folder, "shots.html");
    writeFileSync(file, skeletonPage({ ...skeletonDocument(), head: { ...skeletonDocument().head, title: "Shots" } }));
    const session = await harness.startHost({ plovik: binary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
    let call = 0;
    const agent = async (input: string): Promise<Answer> => {
      const slot = `__shot${++call}`;
      await session.run(`window.${slot} = null; window.__plovikAgentCommand("execute", { input: ${JSON.stringify(input)}, agent: "e2e" }).then((r) => (window.${slot} = r), (e) => (window.${slot} = { error: String(e && e.message || e) })); return null;`);
      return (await session.waitFor(`return window.${slot};`, 240_000)) as Answer;
    };
    try {
      await session.waitFor("return !!window.__plovikCanvasProbe && !!window.__plovikCanvasProbe.current() && !!window.__plovikAgentCommand;", 180_000);
      const made = await agent(SCREEN);
      expect(made.error).toBeUndefined();
      const result = made.result!;
      expect(result.value).toBe("ShotScreen");
      expect(result.images.map((i) => [i.label, i.mimeType]), JSON.stringify(result.warnings)).toEqual([["ShotScreen", "image/png"], ["“Go” (hover)", "image/png"]]);
      const [screen, button] = result.images.map((i) => Buffer.from(i.data, "base64"));
      const shots = process.env.PLOVIK_E2E_SHOTS ?? home.root;
      writeFileSync(join(shots, "agent-screenshot-screen.png"), screen);
      writeFileSync(join(shots, "agent-screenshot-button-hover.png"), button);
      // The screen at scale 1 is its own size; the button at scale 2 is a small part of it, drawn twice as large.
      expect(pngSize(screen)).toEqual({ width: 800, height: 500 });
      const b = pngSize(button);
      expect(b.width).toBeGreaterThan(100);
      expect(b.width).toBeLessThan(800);
      expect(b.height).toBeLessThan(300);
      expect(result.activity).toContain("Took a screenshot of “Go” in the hover state");

      const exported = await agent('await Export("ShotScreen", "png", "Plovik exports", {scale: 2})');
      expect(exported.error).toBeUndefined();
      const value = exported.result!.value as { folder: string; files: string[] };
      expect(value.folder.startsWith(home.root)).toBe(true);
      expect(value.files).toEqual(["Web-ShotScreen@2x.png"]);
      expect(exported.result!.exports.map((e) => e.path)).toEqual([`${value.folder}/Web-ShotScreen@2x.png`]);
      const written = readFileSync(exported.result!.exports[0].path);
      expect(written.length).toBe(exported.result!.exports[0].size);
      expect(pngSize(written)).toEqual({ width: 1600, height: 1000 });

      // SVG is captured from the frame in the window's own web view and written by the fs plugin.
      const vectors = await agent('await Export("ShotScreen", "svg", "Plovik exports")');
      expect(vectors.error).toBeUndefined();
      expect((vectors.result!.value as { files: string[] }).files).toEqual(["Web-ShotScreen.svg"]);
      const svg = readFileSync(vectors.result!.exports[0].path, "utf8");
      writeFileSync(join(shots, "agent-export-screen.svg"), svg);
      expect(vectors.result!.exports[0].mimeType).toBe("image/svg+xml");
      expect(svg).toMatch(/<svg [^>]*width="800" height="500"/);
      expect(svg).toContain("<text");
      expect(svg).toMatch(/Pictures[\s\S]*WebKit/);
      expect(svg).not.toContain("<image");

      const refused = await agent('await Export("ShotScreen", "png", "/tmp")');
      expect(refused.error).toContain('Export: the folder "/tmp" cannot be used: it is outside your home folder and your Downloads folder.');
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
