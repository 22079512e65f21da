import { writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { writeDesign } from "../../document/page";
import { buildTestScript } from "../../test-support/bundle";
import { hostBinary, hostWithDesignFolder, missingForHost, type HostSession } from "../../test-support/host";
import { capturedFontFaces } from "../capture/fonts";
import type { Capture } from "../capture/types";
import { webCaptureToDocument } from "..";
import { inlineSink } from "../open-files";
import { LANDING_SIZE, landingPage } from "./landing";

// A real-looking page captured in the host's web view, turned into a design, written and shown in the
// editor: the two screenshots are kept side by side to be looked at.
const missing = missingForHost("the landing page capture in the host window");

type Session = HostSession & { request(method: string, path: string, body?: unknown): Promise<unknown> };

function dataBytes(url: string): Uint8Array {
  return new Uint8Array(Buffer.from(url.slice(url.indexOf(",") + 1), "base64"));
}

/** The web view's own picture of what its page shows now (the X display can lag behind it). */
async function shoot(session: Session, file: string): Promise<void> {
  const png = (await session.request("GET", "/screenshot")) as string;
  writeFileSync(file, Buffer.from(png, "base64"));
}

describe.skipIf(missing.length > 0)("a captured landing page in the host", () => {
  it("becomes a design that shows like the page", { timeout: 240_000 }, async () => {
    const script = await buildTestScript(resolve(__dirname, "../capture/e2e/entry.ts"), "PlovikCapture");
    const { harness, home, folder } = await hostWithDesignFolder();
    const session = (await harness.startHost({ plovik: hostBinary, home, env: { PLOVIK_TEST_COMMANDS: "0" } })) as Session;
    const shots = process.env.PLOVIK_E2E_SHOTS;
    try {
      await session.request("POST", "/timeouts", { script: 120_000 });
      await session.waitFor("return !!window.__plovikTabsProbe && !document.getElementById('boot-splash');", 60_000);
      const answer = await session.run(
        `${script}
const frame = document.createElement("iframe");
frame.id = "landing";
frame.style.cssText = "position:fixed;left:0;top:0;width:${LANDING_SIZE.width}px;height:${LANDING_SIZE.height}px;border:0;z-index:99999;background:#fff";
const loaded = new Promise((r) => { frame.onload = r; });
frame.srcdoc = args[0];
document.body.append(frame);
await loaded;
await frame.contentDocument.fonts.ready;
await Promise.all([...frame.contentDocument.images].map((i) => i.decode().catch(() => {})));
return JSON.stringify(PlovikCapture.capturePage({}, frame.contentWindow));`,
        landingPage(),
      );
      expect(answer.rejected).toBeUndefined();
      const capture = JSON.parse(answer.value as string) as Capture;
      if (shots) await shoot(session, join(shots, "landing-page.png"));
      await session.run(`document.getElementById("landing").remove(); return true;`);

      const fonts: Record<string, Uint8Array> = {};
      for (const face of capturedFontFaces(capture).faces) if (face.url.startsWith("data:")) fonts[face.url] = dataBytes(face.url);
      expect(Object.keys(fonts).length).toBe(2);
      const { doc, report } = await webCaptureToDocument({ capture, fonts }, inlineSink);
      expect(doc.head.fonts.map((f) => [f.family, f.weights, typeof f.source === "object" ? f.source.faces.length : f.source])).toEqual([["Inter Display", [400, 700], 2]]);
      const texts = [...doc.nodes.values()].filter((n) => n.kind === "text").map((n) => (n.kind === "text" ? n.value : ""));
      expect(texts).toEqual(expect.arrayContaining(["Acme Cloud", "Ship faster with Acme", "Start free trial", "Instant deploys", "Rollbacks"]));
      const classes = [...doc.nodes.values()].flatMap((n) => (n.kind === "element" ? n.className.classes : []));
      expect(classes.some((c) => c.startsWith("bg-[linear-gradient("))).toBe(true);
      expect(classes.some((c) => c.startsWith("bg-[radial-gradient("))).toBe(true);
      expect(classes.some((c) => c.startsWith("shadow-["))).toBe(true);
      expect(report.detached).toEqual([]);

      const { html } = await writeDesign(doc);
      const file = join(folder, "Acme Cloud.html");
      writeFileSync(file, html);
      await session.run("window.__plovikTabsProbe.openFile(args[0]); return true;", file);
      const shown = await session.waitFor(
        `const frame = document.querySelector("iframe[sandbox]");
         const d = frame && frame.contentDocument;
         if (!d || !d.body || !d.body.innerText.includes("Ship faster with Acme")) return false;
         await d.fonts.ready;
         const img = d.querySelector("img");
         if (!img || !img.complete) return false;
         return { text: d.body.innerText.includes("Made for builders"), rounded: getComputedStyle(img).borderTopLeftRadius };`,
        90_000,
      );
      expect(shown).toEqual({ text: true, rounded: "16px" });
      if (shots) await shoot(session, join(shots, "landing-design.png"));
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
