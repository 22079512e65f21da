import { describe, expect, it } from "vitest";
import { READ, StyleOnce, type Computed } from "./computed";

/** A computed style whose every property answers its own name, unless given, counting the reads of each. */
function fakeStyle(values: Record<string, string> = {}) {
  const reads = new Map<string, number>();
  const named: string[] = [];
  const cs = new Proxy({} as Record<string, unknown>, {
    get(_target, key) {
      if (key === "getPropertyValue") return (name: string) => (named.push(name), `value of ${name}`);
      if (typeof key !== "string") return undefined;
      reads.set(key, (reads.get(key) ?? 0) + 1);
      return key in values ? values[key] : key;
    },
  });
  return { style: new StyleOnce(cs as unknown as CSSStyleDeclaration), reads, named };
}

const SIMPLE: ReadonlyArray<keyof Computed> = READ;

describe("a computed style read once", () => {
  it("answers each property with its own value and asks the engine once", () => {
    const { style, reads } = fakeStyle();
    for (const name of SIMPLE) {
      expect(style[name]).toBe(name);
      expect(style[name]).toBe(name);
    }
    expect([...reads].filter(([, n]) => n !== 1)).toEqual([]);
    expect(reads.size).toBe(SIMPLE.length);
  });

  it("keeps an empty value without asking again", () => {
    const { style, reads } = fakeStyle({ maskImage: "" });
    expect([style.maskImage, style.maskImage]).toEqual(["", ""]);
    expect(reads.get("maskImage")).toBe(1);
  });

  it.each<[string, string, Record<string, string>, Array<keyof Computed>, string[], string[]]>([
    ["one padding for all sides", "padding", { padding: "4px" }, ["paddingTop", "paddingRight", "paddingBottom", "paddingLeft"], ["4px", "4px", "4px", "4px"], ["padding"]],
    ["two border widths", "borderWidth", { borderWidth: "1px 2px" }, ["borderTopWidth", "borderRightWidth", "borderBottomWidth", "borderLeftWidth"], ["1px", "2px", "1px", "2px"], ["borderWidth"]],
    ["three border styles", "borderStyle", { borderStyle: "solid none dashed" }, ["borderTopStyle", "borderRightStyle", "borderBottomStyle", "borderLeftStyle"], ["solid", "none", "dashed", "none"], ["borderStyle"]],
    ["elliptic corners", "borderRadius", { borderRadius: "1px 2px 3px 4px / 5px 2px 3px 4px" }, ["borderTopLeftRadius", "borderTopRightRadius", "borderBottomRightRadius", "borderBottomLeftRadius"], ["1px 5px", "2px", "3px", "4px"], ["borderRadius"]],
    ["a shorthand of functions falls back to the longhands", "padding", { padding: "calc(1px + 2%) 3px", paddingTop: "5px", paddingRight: "3px", paddingBottom: "5px", paddingLeft: "3px" }, ["paddingTop", "paddingRight", "paddingBottom", "paddingLeft"], ["5px", "3px", "5px", "3px"], ["padding", "paddingTop", "paddingRight", "paddingBottom", "paddingLeft"]],
    ["an empty shorthand falls back to the longhands", "borderRadius", { borderRadius: "", borderTopLeftRadius: "1px", borderTopRightRadius: "2px", borderBottomRightRadius: "3px", borderBottomLeftRadius: "4px" }, ["borderTopLeftRadius", "borderTopRightRadius", "borderBottomRightRadius", "borderBottomLeftRadius"], ["1px", "2px", "3px", "4px"], ["borderRadius", "borderTopLeftRadius", "borderTopRightRadius", "borderBottomRightRadius", "borderBottomLeftRadius"]],
  ])("%s", (_name, _shorthand, values, longhands, expected, asked) => {
    const { style, reads } = fakeStyle(values);
    expect(longhands.map((name) => style[name])).toEqual(expected);
    expect([...longhands].reverse().map((name) => style[name])).toEqual([...expected].reverse());
    expect([...reads.keys()].sort()).toEqual([...asked].sort());
    expect([...reads.values()].every((n) => n === 1)).toBe(true);
  });

  it("reads a property by its CSS name once", () => {
    const { style, named } = fakeStyle();
    expect(style.getPropertyValue("-webkit-font-smoothing")).toBe("value of -webkit-font-smoothing");
    expect(style.getPropertyValue("-webkit-font-smoothing")).toBe("value of -webkit-font-smoothing");
    expect(named).toEqual(["-webkit-font-smoothing"]);
  });
});
