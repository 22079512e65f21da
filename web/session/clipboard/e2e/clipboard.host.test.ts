import { describe, expect, it } from "vitest";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { deflateSync } from "node:zlib";
import type { ElementNode } from "../../../document/model";
import { comp, el, item, page, text } from "../../../document/test-docs";
import { skeletonDocument, skeletonPage } from "../../design/skeleton";
import { hostOnDesign, missingForHost, xdotool } from "../../../test-support/host";

// The real host window with real key presses (xdotool): Ctrl+C puts the two selected layers
// on the system clipboard as TSX, and Ctrl+V reads them back through the host into the design.
// Another application's copy: the test program owns the display's clipboard with the targets it is given.
const owner = resolve(__dirname, "../../../..", process.env.BUILD ?? "build", "plovik_clipboard_owner");
const missing = missingForHost("the clipboard tests in the host window", [
  [existsSync("/usr/bin/xdotool"), "xdotool"],
  [existsSync(owner), `the clipboard owner ${owner}`],
]);

/** A small opaque PNG of one colour, made here so the test needs no picture file. */
function solidPng(width: number, height: number, [r, g, b]: [number, number, number]): Buffer {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes: Buffer) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: width }, () => [r, g, b]).flat())]);
  const pixels = deflateSync(Buffer.concat(Array.from({ length: height }, () => row)));
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), chunk("IDAT", pixels), chunk("IEND", Buffer.alloc(0))]);
}

/** Starts the owner on `display` with `offers` (target → bytes); resolves once it owns the clipboard. */
async function ownClipboard(display: string, offers: Record<string, Buffer>): Promise<{ stop(): void }> {
  const folder = mkdtempSync(join(tmpdir(), "plovik-clipboard-"));
  const args = Object.entries(offers).map(([target, bytes], i) => {
    const file = join(folder, `offer-${i}`);
    writeFileSync(file, bytes);
    return `${target}=${file}`;
  });
  const child = spawn(owner, args, { env: { ...process.env, DISPLAY: display }, stdio: ["pipe", "pipe", "inherit"] });
  const stop = () => {
    child.stdin.end();
    child.kill();
    rmSync(folder, { recursive: true, force: true });
  };
  await new Promise<void>((done, fail) => {
    createInterface({ input: child.stdout }).on("line", (line) => line === "ready" && done());
    child.on("exit", (code) => fail(new Error(`the clipboard owner ended with ${code} before it was ready`)));
  }).catch((error) => {
    stop();
    throw error;
  });
  return { stop };
}

const styled = (node: ElementNode, classes: string[]): ElementNode => ({ ...node, className: { classes, parts: [] } });

/** Card (320 × 240): a padded column holding a title and a box. */
function cardDesign(): string {
  const base = skeletonDocument();
  const nodes = [
    styled(el("cr", "Card", null, ["ct", "cb"]), ["h-full", "bg-white", "p-4", "flex", "flex-col", "gap-2"]),
    styled(el("ct", "Card", "cr", ["ctt"], "h2"), ["text-xl", "font-bold"]),
    text("ctt", "Card", "ct", "Title"),
    styled(el("cb", "Card", "cr"), ["h-10", "bg-sky-300"]),
  ];
  const doc = {
    ...base,
    head: { ...base.head, title: "Card" },
    components: new Map([comp("Card", "cr")].map((c) => [c.name, c])),
    order: [{ kind: "component" as const, name: "Card" }],
    nodes: new Map(nodes.map((n) => [n.id, n])),
    pages: [{ ...page("web", [item("i1", "Card", 0, 0, { width: 320, height: 240 })]), name: "Web" }],
  };
  return skeletonPage(doc);
}

const STATE = `
  const ctx = window.__plovikCanvasProbe.current();
  const doc = ctx.session.store.document();
  const root = doc.nodes.get(doc.components.get("Card").rootId);
  return { steps: ctx.session.history.steps().done.map((s) => s.label), kids: root.childIds.map((id) => doc.nodes.get(id).tag), selected: ctx.ui.getState().selection.length };`;

describe.skipIf(missing.length > 0)("the clipboard in the host window", () => {
  it("Ctrl+C and Ctrl+V of two selected layers paste both as one Paste entry", { timeout: 240_000 }, async () => {
    const { session, home } = await hostOnDesign("card.html", cardDesign(), 1);
    const key = (name: string) => {
      const [win] = xdotool(session.display, "search", "--onlyvisible", "--name", ".").split("\n");
      xdotool(session.display, "windowfocus", "--sync", win);
      xdotool(session.display, "key", "--clearmodifiers", name);
    };
    try {
      await session.run(`
        document.activeElement?.blur?.();
        const ctx = window.__plovikCanvasProbe.current();
        const doc = ctx.session.store.document();
        ctx.ui.setState({ selection: [...doc.nodes.get(doc.components.get("Card").rootId).childIds] });
        return null;`);
      key("ctrl+c");
      const copied = await session.waitFor(`
        return window.__PLOVIK_INTERNALS__.invoke("plugin:clipboard-manager|read_text", {}).then((t) => (t && t.startsWith("<>") ? t : null), () => null);`, 30_000);
      expect(copied).toMatch(/^<>\n {2}<h2 className="text-xl font-bold">/);
      expect(String(copied).split("\n").slice(1, -1).every((line) => line.startsWith("  "))).toBe(true);
      key("ctrl+v");
      const after = await session.waitFor(`${STATE.replace("return", "const now =")} return now.steps.length > 0 ? now : null;`, 30_000);
      if (process.env.PLOVIK_E2E_SHOTS) session.screenshot(join(process.env.PLOVIK_E2E_SHOTS, "clipboard-host-paste.png"));
      // The first selected layer holds no layers of its own text, so both go right after it, in one entry.
      expect(after).toEqual({ steps: ["Paste"], kids: ["h2", "h2", "div", "div"], selected: 2 });
    } finally {
      await session.stop();
      home.remove();
    }
  });

  it("an image another application copied pastes as an image layer in one entry", { timeout: 240_000 }, async () => {
    const { session, home } = await hostOnDesign("card.html", cardDesign(), 1);
    let copy: { stop(): void } | null = null;
    try {
      await session.run(`
        document.activeElement?.blur?.();
        const ctx = window.__plovikCanvasProbe.current();
        const doc = ctx.session.store.document();
        ctx.ui.setState({ selection: [doc.components.get("Card").rootId] });
        return null;`);
      copy = await ownClipboard(session.display, { "image/png": solidPng(40, 30, [220, 40, 40]) });
      const [win] = xdotool(session.display, "search", "--onlyvisible", "--name", ".").split("\n");
      xdotool(session.display, "windowfocus", "--sync", win);
      xdotool(session.display, "key", "--clearmodifiers", "ctrl+v");
      const after = await session.waitFor(`
        const ctx = window.__plovikCanvasProbe.current();
        const doc = ctx.session.store.document();
        const steps = ctx.session.history.steps().done.map((s) => s.label);
        const images = [...doc.nodes.values()].filter((n) => n.kind === "element" && n.tag === "img");
        return steps.length > 0 && images.length > 0 ? { steps: steps.length, images: images.length } : null;`, 60_000);
      if (process.env.PLOVIK_E2E_SHOTS) session.screenshot(join(process.env.PLOVIK_E2E_SHOTS, "clipboard-host-image.png"));
      expect(after).toEqual({ steps: 1, images: 1 });
    } finally {
      copy?.stop();
      await session.stop();
      home.remove();
    }
  });
});
