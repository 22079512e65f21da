import { describe, expect, it, vi } from "vitest";
import { designDocument } from "../../document/recovery/e2e/host-kit";
import { setLogSink } from "../../shell/log";
import { describeDesignFile, designDescription, designKeywords, isDesignFileName } from "./describe";

const source = `export function Hero() {
  return (
    <section data-name="Hero block" className="p-8">
      <h1>  Welcome  </h1>
      <p>Open every day</p>
      <p>Welcome</p>
    </section>
  )
}

export function Home() {
  return (
    <main data-name=" Shop " className="flex">
      <Hero />
      <p>Open every day</p>
      <div data-name="">x</div>
    </main>
  )
}

export const canvas = {
  pages: [
    { name: 'Web', items: [{ render: Home, name: 'Desktop', x: 0, y: 0, width: 1440, height: 900 }] },
    { name: 'Shop', items: [] },
  ],
}
`;

describe("describing a saved design", () => {
  it("keywords: the title, page names, component names and literal data-name values, trimmed, distinct and in that order", () => {
    const doc = designDocument(source, "Shop");
    expect(designKeywords(doc)).toEqual(["Shop", "Web", "Hero", "Home", "Hero block"]);
  });

  it("the description: every text once, a line each, cut to 8000 characters", () => {
    expect(designDescription(designDocument(source, "Shop"))).toBe("Welcome\nOpen every day\nx");
    const long = designDocument(source.replace("Open every day", "y".repeat(9000)), "Shop");
    expect(designDescription(long)).toHaveLength(8000);
  });

  it("tags only .html and .htm files, and a refusal is logged while the save stands", async () => {
    expect(["a.html", "a.HTM", "a.htm", "a.txt", "a.html.bak"].map(isDesignFileName)).toEqual([true, true, true, false, false]);
    const doc = designDocument(source, "Shop");
    const call = vi.fn(async () => {
      throw new Error("This is not a design file: /d/a.html");
    });
    const logged: string[] = [];
    setLogSink((entry) => void logged.push(`[${entry.scope}] ${entry.message}`));
    await describeDesignFile("/d/a.txt", doc, call as never);
    await describeDesignFile("/d/a.HTML", doc, call as never);
    setLogSink(null);
    expect(call.mock.calls).toEqual([["tag_design_file", { path: "/d/a.HTML", keywords: designKeywords(doc), description: designDescription(doc) }]]);
    expect(logged).toEqual(["[DesignIO] Could not describe the design in Finder:"]);
  });
});
