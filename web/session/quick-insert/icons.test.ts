import { afterEach, describe, expect, it } from "vitest";
import { comp, makeDoc } from "../../document/test-docs";
import { parseFragment } from "../../document/tsx";
import { forgetIconSet, iconPicture, iconTsx, loadIconSet, readIconSet, searchIcons, type IconSetJson } from "./icons";

const SMALL: IconSetJson = {
  width: 24,
  height: 24,
  icons: {
    "arrow-big-right": { body: "<path d=\"M1 1\"/>" },
    "arrow-right": { body: "<path fill=\"none\" stroke=\"currentColor\" stroke-linecap=\"round\" stroke-width=\"2\" d=\"M5 12h14\"/>" },
    "circle-arrow-right": { body: "<circle cx=\"12\" cy=\"12\" r=\"10\"/>" },
    "arrow-right-left": { body: "<path d=\"M2 2\"/>" },
    "move-right": { body: "<path d=\"M3 3\"/>" },
    "house": { body: "<path d=\"M4 4\"/>" },
  },
  // "move-right" only matches "arrow" through its alias; "arrow-circle-right" points at another alias.
  aliases: { "arrow-move": { parent: "move-right" }, "right-circle": { parent: "circle-arrow-right" }, "arrow-circle-right": { parent: "right-circle" }, "broken": { parent: "nothing" } },
};

afterEach(() => forgetIconSet());

describe("icon search", () => {
  const set = readIconSet(SMALL);
  it.each([
    ["arrow right", ["arrow-right", "arrow-right-left", "arrow-big-right", "circle-arrow-right", "move-right"]],
    ["Arrow-Right", ["arrow-right", "arrow-right-left", "arrow-big-right", "circle-arrow-right", "move-right"]],
    ["  ", ["arrow-big-right", "arrow-right", "circle-arrow-right", "arrow-right-left", "move-right", "house"]],
    ["hous", ["house"]],
    ["arrow house", []],
    ["circle", ["circle-arrow-right"]],
  ])("%j finds %j", (query, names) => {
    expect(searchIcons(set, query).map((i) => i.name)).toEqual(names);
  });

  it("keeps to the limit after ranking", () => {
    expect(searchIcons(set, "arrow right", 2).map((i) => i.name)).toEqual(["arrow-right", "arrow-right-left"]);
  });

  it("gathers alias chains on the icon they end at and drops dangling ones", () => {
    const circle = set.icons.find((i) => i.name === "circle-arrow-right");
    expect(circle?.aliases.sort()).toEqual(["arrow-circle-right", "right-circle"]);
    expect(set.icons.flatMap((i) => i.aliases)).not.toContain("broken");
  });

  it("finds arrow-right first in the real set, and only icons with both words", async () => {
    const real = await loadIconSet();
    const found = searchIcons(real, "arrow right");
    expect(found[0].name).toBe("arrow-right");
    expect(found.length).toBeGreaterThan(5);
    for (const icon of found) {
      const names = [icon.name, ...icon.aliases];
      expect(names.some((n) => n.includes("arrow")) && names.some((n) => n.includes("right"))).toBe(true);
    }
    expect(real.viewBox).toBe("0 0 24 24");
    expect(searchIcons(real, "").length).toBe(120);
  });
});

describe("icon output", () => {
  const set = readIconSet(SMALL);
  const arrow = set.icons.find((i) => i.name === "arrow-right")!;

  it("writes TSX with camel-case attributes that the reader takes as one svg layer", () => {
    const tsx = iconTsx(set, arrow);
    expect(tsx).toBe(
      "<svg data-name=\"arrow-right\" viewBox=\"0 0 24 24\" className=\"size-6\"><path fill=\"none\" stroke=\"currentColor\" strokeLinecap=\"round\" strokeWidth=\"2\" d=\"M5 12h14\"/></svg>",
    );
  });

  it("draws the picture in the given colour inside an svg with the namespace", () => {
    const picture = iconPicture(set, arrow);
    expect(picture.startsWith("data:image/svg+xml,")).toBe(true);
    const svg = decodeURIComponent(picture.slice("data:image/svg+xml,".length));
    expect(svg).toBe(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"none\" stroke=\"#e5e5e5\" stroke-linecap=\"round\" stroke-width=\"2\" d=\"M5 12h14\"/></svg>",
    );
  });
});

describe("loading the set", () => {
  it("keeps a loaded set and retries after a failure", async () => {
    let calls = 0;
    const failing = async (): Promise<IconSetJson> => {
      calls++;
      throw new Error("offline");
    };
    await expect(loadIconSet(failing)).rejects.toThrow("offline");
    const working = async (): Promise<IconSetJson> => {
      calls++;
      return SMALL;
    };
    const first = await loadIconSet(working);
    const again = await loadIconSet(working);
    expect(first).toBe(again);
    expect(calls).toBe(2);
  });
});

describe("the real set as layers", () => {
  it("reads every icon's TSX as one svg layer without diagnostics", async () => {
    const doc = makeDoc([comp("A", null)], []);
    const real = await loadIconSet();
    const refused: string[] = [];
    for (const icon of real.icons) {
      const read = parseFragment(iconTsx(real, icon), { doc, component: "A", parentId: null });
      const root = read.nodes[0];
      if (read.diagnostics.length > 0 || root?.kind !== "element" || root.tag !== "svg" || root.childIds.length === 0) refused.push(icon.name);
    }
    expect(refused).toEqual([]);
  });
});
