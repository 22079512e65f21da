import { describe, expect, it, vi } from "vitest";
import { emptyDocument, type DesignDocument, type Theme } from "../model";
import { readSource } from "../tsx";

const built = vi.hoisted(() => ({ count: 0 }));
vi.mock("../class-engine", async (importOriginal) => {
  const real = await importOriginal<typeof import("../class-engine")>();
  return {
    ...real,
    createClassEngine: (css: string) => {
      built.count++;
      return real.createClassEngine(css);
    },
  };
});

const { lintDocument } = await import(".");

const r = readSource("export function A() {\n  return <div className=\"bg-brand\" />\n}\n\nexport const canvas = { pages: [] }\n");
const docWith = (theme: Theme): DesignDocument => ({ ...emptyDocument(), theme, components: r.components, order: r.order, pages: r.pages, nodes: r.nodes });
const theme = (n: number): Theme => ({ tokens: [{ name: "--color-brand", value: `#00000${n}` }], modes: [], extraCss: "" });

describe("class engines of the lint", () => {
  it("keeps the four themes used last, and knows a theme it saw by its text", async () => {
    for (let n = 1; n <= 4; n++) await lintDocument(docWith(theme(n)));
    expect(built.count).toBe(4);
    // Equal text, another object: no new engine.
    await lintDocument(docWith(theme(1)));
    expect(built.count).toBe(4);
    // A fifth theme drops the one used longest ago, which is 2 now that 1 was used again.
    await lintDocument(docWith(theme(5)));
    expect(built.count).toBe(5);
    await lintDocument(docWith(theme(1)));
    expect(built.count).toBe(5);
    await lintDocument(docWith(theme(2)));
    expect(built.count).toBe(6);
  });
});
