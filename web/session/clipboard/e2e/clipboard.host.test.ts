import { describe, expect, it } from "vitest";
import { existsSync } from "node:fs";
import { join } from "node:path";
import type { ElementNode } from "../../../document/model";
import { comp, el, item, page, text } from "../../../document/test-docs";
import { skeletonDocument, skeletonPage } from "../../design/skeleton";
import { hostOnDesign, missingForHost, xdotool } from "../../../test-support/host";

// The real host window with real key presses (xdotool): Ctrl+C puts the two selected layers
// on the system clipboard as TSX, and Ctrl+V reads them back through the host into the design.
const missing = missingForHost("the clipboard tests in the host window", [[existsSync("/usr/bin/xdotool"), "xdotool"]]);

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
  it("Ctrl+C and Ctrl+V of two selected layers paste both as one Paste entry", { timeout: 240_000 }, async (test) => {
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
      // The host's reader of the whole clipboard is built apart from the page; without it a paste cannot read.
      const reader = (await session.run(`return window.__PLOVIK_INTERNALS__.invoke("read_clipboard", {}).then(() => "ok", (e) => String(e?.message ?? e));`)).value;
      if (String(reader).includes("is not available yet")) {
        console.warn("Skipping the paste half: the host's read_clipboard is not available yet.");
        test.skip();
      }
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
});
