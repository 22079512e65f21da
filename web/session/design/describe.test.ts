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

  it("after the attributes, the design's picture goes to the file as a PNG data URL", async () => {
    const doc = designDocument(source, "Shop");
    const calls: [string, unknown][] = [];
    const call = vi.fn(async (command: string, args: unknown) => void calls.push([command, args]));
    const icon = vi.fn(async () => "data:image/png;base64,AQID");
    await describeDesignFile("/d/b.html", doc, call as never, icon);
    expect(calls.map(([c]) => c)).toEqual(["tag_design_file", "set_design_icon"]);
    expect(calls[1][1]).toEqual({ path: "/d/b.html", png: "data:image/png;base64,AQID" });
    expect(icon).toHaveBeenCalledWith(doc);
  });

  it("a picture that cannot be drawn is logged and leaves the attributes written", async () => {
    const commands: string[] = [];
    const logged: string[] = [];
    setLogSink((entry) => void logged.push(`[${entry.scope}] ${entry.message}`));
    await describeDesignFile("/d/c.html", designDocument(source, "Shop"), (async (command: string) => void commands.push(command)) as never, async () => {
      throw new Error("The frame did not render.");
    });
    setLogSink(null);
    expect(commands).toEqual(["tag_design_file"]);
    expect(logged).toEqual(["[DesignIO] Could not describe the design in Finder:"]);
  });

  it("saves that come while a file is being described are described once more, with the newest document", async () => {
    const first = designDocument(source, "First");
    const second = designDocument(source, "Second");
    const third = designDocument(source, "Third");
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    const drawnFor: string[] = [];
    const icon = async (doc: typeof first) => {
      drawnFor.push(doc.head.title);
      if (drawnFor.length === 1) await held;
      return "data:image/png;base64,";
    };
    const call = (async () => undefined) as never;
    const done = [describeDesignFile("/d/d.html", first, call, icon)];
    await vi.waitFor(() => expect(drawnFor).toEqual(["First"]));
    done.push(describeDesignFile("/d/d.html", second, call, icon), describeDesignFile("/d/d.html", third, call, icon));
    // Another file is not held up by this one.
    done.push(describeDesignFile("/d/e.html", second, call, icon));
    await vi.waitFor(() => expect(drawnFor).toEqual(["First", "Second"]));
    release();
    await Promise.all(done);
    expect(drawnFor).toEqual(["First", "Second", "Third"]);
  });
});
