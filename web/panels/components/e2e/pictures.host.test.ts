// The Components panel's pictures in the real host window: WebKit paints each component in a
// hidden frame, and the picture shows the component's own colours without waiting out a limit.

import { describe, expect, it } from "vitest";
import type { Node } from "../../../document/model";
import { comp, el, item, page, text } from "../../../document/test-docs";
import { skeletonDocument, skeletonPage } from "../../../session/design/skeleton";
import { hostOnDesign, missingForHost } from "../../../test-support/host";

const missing = missingForHost("the Components panel's pictures in the host window");
const styled = (node: Node, classes: string[]): Node => ({ ...node, className: { classes, parts: [] } }) as Node;

function badgeDesign(): string {
  const base = skeletonDocument();
  const nodes = [
    styled(el("sr", "Screen", null, []), ["h-full", "bg-white"]),
    styled(el("br", "Badge", null, ["bt"]), ["w-40", "h-20", "bg-red-600", "flex", "items-center", "justify-center"]),
    text("bt", "Badge", "br", "New"),
  ];
  const doc = {
    ...base,
    head: { ...base.head, title: "Badges" },
    components: new Map([comp("Screen", "sr"), comp("Badge", "br")].map((c) => [c.name, c])),
    order: [{ kind: "component" as const, name: "Screen" }, { kind: "component" as const, name: "Badge" }],
    nodes: new Map(nodes.map((n) => [n.id, n])),
    pages: [{ ...page("web", [item("i1", "Screen", 0, 0, { width: 320, height: 240 })]), name: "Web" }],
  };
  return skeletonPage(doc);
}

describe.skipIf(missing.length > 0)("the Components panel in the host window", () => {
  it("draws a component's picture with its own fill", async () => {
    const { session, home } = await hostOnDesign("badges.html", badgeDesign(), 1);
    try {
      await session.run(`document.querySelector('button[aria-label="Components"]').dispatchEvent(new MouseEvent("click", { bubbles: true })); return 1;`);
      // A picture that waits for a load WebKit never reports comes only after the painter's 30 s
      // media limit; one drawn properly takes a second or two.
      await session.waitFor(`return document.querySelector('[data-component="Badge"] [data-picture]')?.getAttribute("data-picture") === "drawn";`, 25_000);
      const { value } = await session.run(`
        const img = document.querySelector('[data-component="Badge"] [data-picture] img');
        await img.decode();
        const canvas = document.createElement("canvas");
        canvas.width = img.naturalWidth;
        canvas.height = img.naturalHeight;
        const g = canvas.getContext("2d");
        g.drawImage(img, 0, 0);
        const [r, gr, b, a] = g.getImageData(4, 4, 1, 1).data;
        return { width: img.naturalWidth, height: img.naturalHeight, corner: [r, gr, b, a] };`);
      const shot = value as { width: number; height: number; corner: number[] };
      // 160 × 80 drawn at 2×, bg-red-600's oklch(57.7% 0.245 27.325) in sRGB.
      expect([shot.width, shot.height]).toEqual([320, 160]);
      const [r, g, b, a] = shot.corner;
      expect(a).toBe(255);
      expect(r).toBeGreaterThan(200);
      expect(g).toBeLessThan(60);
      expect(b).toBeLessThan(60);
    } finally {
      await session.stop();
      home.remove();
    }
  }, 150_000);
});
