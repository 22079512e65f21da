import { createServer, type Server } from "node:net";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { emptyDocument, type DesignDocument } from "../../document/model";
import { writeDesign } from "../../document/page";
import { readSource } from "../../document/tsx";
import { hostWithDesignFolder, missingForHost, hostBinary, type HostSession } from "../../test-support/host";

// A design whose theme, styles, images, srcset, poster and SVG image all point at this computer:
// shown in the editor and exported in the real host, it must not reach it.
const missing = missingForHost("the local-content test in the host window");

/** A loopback server that only counts the connections made to it. */
async function countingServer(): Promise<{ server: Server; port: number; connections: () => number }> {
  let count = 0;
  const server = createServer((socket) => {
    count += 1;
    socket.destroy();
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  return { server, port: typeof address === "object" && address ? address.port : 0, connections: () => count };
}

function designPointingAt(origin: string): DesignDocument {
  const read = readSource(`export function Card() {
  return (
    <div className="h-full probe-font" style={{ backgroundImage: "url(${origin}/inline.png)" }}>
      <img src="${origin}/img.png" srcSet="${origin}/srcset.png 2x" alt="" />
      <video poster="${origin}/poster.png" />
      <svg width="10" height="10"><image href="${origin}/svg.png" width="10" height="10" /></svg>
      <p>Text in the probe font</p>
    </div>
  )
}

export const canvas = { pages: [{ name: 'Home', items: [{ render: Card, x: 0, y: 0, width: 320, height: 200 }] }] }
`);
  expect(read.diagnostics).toEqual([]);
  const doc = emptyDocument();
  return {
    ...doc,
    head: { ...doc.head, title: "Local content" },
    theme: {
      ...doc.theme,
      extraCss: `@font-face { font-family: Probe; src: url(${origin}/font.woff2); } .probe-font { font-family: Probe; } body { background-image: url(${origin}/theme.png); }`,
    },
    components: read.components,
    order: read.order,
    pages: read.pages,
    nodes: read.nodes,
  };
}

type Session = HostSession & { request(method: string, path: string, body?: unknown): Promise<unknown> };

describe.skipIf(missing.length > 0)("design content in the host window", () => {
  it("never reaches this computer while a design is shown or exported", { timeout: 240_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const target = await countingServer();
    const session = (await harness.startHost({ plovik: hostBinary, home, env: { PLOVIK_TEST_COMMANDS: "0" } })) as Session;
    try {
      await session.request("POST", "/timeouts", { script: 180_000 });
      await session.waitFor("return !!window.__plovikTabsProbe;", 60_000);
      const pack = await session.run(`const r = await fetch("/runtime/vendor-1.0.0.js"); return await r.text();`);
      const { html } = await writeDesign(designPointingAt(`https://127.0.0.1:${target.port}`), { vendor: pack.value as string });
      expect(html).toContain(`https://127.0.0.1:${target.port}/img.png`);
      const file = join(folder, "Local content.html");
      writeFileSync(file, html);

      // Shown: the canvas has drawn the image, which tried its address and got nothing.
      await session.run("window.__plovikTabsProbe.openFile(args[0]); return true;", file);
      const drawn = await session.waitFor(
        `const frame = document.querySelector("iframe[sandbox]");
         const img = frame && frame.contentDocument && frame.contentDocument.querySelector("img");
         if (!img || !img.complete) return false;
         await frame.contentDocument.fonts.ready;
         return { src: img.getAttribute("src"), width: img.naturalWidth };`,
        90_000,
      );
      expect(drawn).toEqual({ src: `https://127.0.0.1:${target.port}/img.png`, width: 0 });
      if (process.env.PLOVIK_E2E_SHOTS) session.screenshot(join(process.env.PLOVIK_E2E_SHOTS, "local-content.png"));

      // Exported: the export view loads the whole page, every address in it.
      const rendered = await session.run(
        `const buf = new Uint8Array(await window.__PLOVIK_INTERNALS__.invoke("render_frames", { request: { html: args[0], frames: [], scale: 1, format: "png" } }));
         return buf.length;`,
        html,
      );
      expect(rendered.rejected).toBeUndefined();
      expect(rendered.value).toBeGreaterThan(0);
      expect(target.connections()).toBe(0);
    } finally {
      await session.stop();
      home.remove();
      target.server.close();
    }
  });
});
