import { beforeAll, describe, expect, it } from "vitest";
import { createClassEngine, type ClassEngine } from "../../document/class-engine";
import { printTheme } from "../../document/theme";
import { emptyTheme } from "../../document/model";
import { fixedSizing, sizeModeOf, sizeModeProps, textModeOf, textModeProps, textSizing, type FlexParent } from "./resize";

let engine: ClassEngine;
beforeAll(async () => {
  engine = await createClassEngine(printTheme(emptyTheme()));
}, 30_000);

const ROW: FlexParent = { flex: true, row: true };
const BLOCK: FlexParent = { flex: false, row: false };
const write = (classes: string[], props: Parameters<ClassEngine["write"]>[1]) => engine.sort(engine.write(classes, props));
const read = (classes: string[]) => engine.read(classes).props;

describe("sizing rules", () => {
  it.each<[string, string[], { width?: number; height?: number }, FlexParent, string[]]>([
    ["a fixed width, rounded", ["h-10"], { width: 120.4 }, BLOCK, ["h-10", "w-30"]],
    ["along a row, growing ends", ["grow", "h-10"], { width: 200 }, ROW, ["h-10", "w-50"]],
    ["across a row, stretching ends", ["self-stretch"], { height: 48 }, ROW, ["h-12"]],
    ["a stretch kept when the changed side is along", ["self-stretch"], { width: 48 }, ROW, ["self-stretch", "w-12"]],
    ["an unknown value becomes 100", [], { width: undefined }, BLOCK, ["w-25"]],
  ])("fixed: %s", (_n, classes, size, parent, expected) => {
    expect(write(classes, fixedSizing(read(classes), size, parent))).toEqual(engine.sort(expected));
  });

  it("resizing auto-width text turns it into wrapping text of a fixed width", () => {
    const classes = ["whitespace-nowrap", "w-fit", "text-sm"];
    expect(textModeOf(read(classes))).toBe("auto-width");
    const out = write(classes, textSizing(read(classes), { width: 160 }, BLOCK, 160));
    expect(out).toEqual(engine.sort(["text-sm", "w-40"]));
    expect(textModeOf(read(out))).toBe("auto-height");
    expect(textModeOf(read(["w-40", "h-10"]))).toBe("fixed");
  });

  it("text mode from a handle: n and s give auto height, the others auto width", () => {
    expect(write(["h-10", "whitespace-nowrap"], textModeProps("s", 88.6))).toEqual(engine.sort(["w-[89px]"]));
    expect(write(["w-40", "h-10"], textModeProps("e", 160))).toEqual(engine.sort(["w-fit", "whitespace-nowrap"]));
  });

  it("size modes as read and as set", () => {
    expect(sizeModeOf(read(["w-full"]), "width", BLOCK)).toBe("fill");
    expect(sizeModeOf(read(["grow"]), "width", ROW)).toBe("fill");
    expect(sizeModeOf(read(["self-stretch"]), "height", ROW)).toBe("fill");
    expect(sizeModeOf(read(["w-fit"]), "width", BLOCK)).toBe("hug");
    expect(sizeModeOf(read([]), "width", BLOCK)).toBe("hug");
    expect(sizeModeOf(read(["w-10"]), "width", BLOCK)).toBe("fixed");
    expect(read(write(["w-10"], sizeModeProps("fill", "width", ROW)))).toEqual({ flexGrow: 1 });
    expect(write(["h-10"], sizeModeProps("fill", "height", ROW))).toEqual(["self-stretch"]);
    expect(write(["w-10"], sizeModeProps("fill", "width", BLOCK))).toEqual(["w-full"]);
    expect(write(["w-10"], sizeModeProps("hug", "width", BLOCK))).toEqual(["w-fit"]);
  });
});
