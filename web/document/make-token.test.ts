import { beforeAll, describe, expect, it } from "vitest";
import { classEngineFor, type ClassEngine } from "./class-engine";
import type { ElementNode, Theme } from "./model";
import { applyOps } from "./ops";
import { comp, el, makeDoc, text } from "./test-docs";
import { makeTokenOps, propertyOfLabel, tokenCandidate, type TokenProperty } from "./make-token";
import { printTheme } from "./theme";

const THEME: Theme = { tokens: [{ name: "--color-brand", value: "#1d4ed8" }], modes: [], extraCss: "" };
let engine: ClassEngine;
beforeAll(async () => {
  engine = await classEngineFor(printTheme(THEME));
}, 30_000);

const styled = (classes: string[]): ElementNode => ({ ...el("r", "Card", null, ["t"]), className: { classes, parts: [] } });
const docOf = (classes: string[]) => ({ ...makeDoc([comp("Card", "r")], [styled(classes), text("t", "Card", "r", "Hi")]), theme: THEME });

describe("making a token", () => {
  it.each<[string[], TokenProperty | undefined, { property: TokenProperty; value: string } | undefined]>([
    [["p-4"], "padding", { property: "padding", value: "16px" }],
    [["px-4", "py-2"], "padding", undefined],
    [["rounded-[6px]"], "radius", { property: "radius", value: "6px" }],
    [["rounded-[6px]", "rounded-tl-none"], "radius", undefined],
    [["gap-[12px]"], "gap", { property: "gap", value: "12px" }],
    [["border", "border-[#00ff00]", "text-[#ff0000]"], undefined, { property: "colour", value: "#ff0000" }],
    [["bg-brand"], undefined, undefined],
    [["p-4"], undefined, undefined],
  ])("%j for %s offers %j", (classes, property, expected) => {
    expect(tokenCandidate(engine, styled(classes), property)).toEqual(expected);
  });

  it("adds a spacing token for four equal paddings and points the layer at it", async () => {
    const doc = docOf(["p-4", "flex"]);
    const next = applyOps(doc, await makeTokenOps(doc, engine, "t", "padding", "Card Gap")).doc;
    expect(next.theme.tokens.at(-1)).toEqual({ name: "--spacing-card-gap", value: "16px" });
    const root = next.nodes.get("r") as ElementNode;
    const after = (await classEngineFor(printTheme(next.theme))).read(root.className.classes).props.padding;
    const token = { token: "--spacing-card-gap" };
    expect(after).toEqual({ top: token, right: token, bottom: token, left: token });
    expect(root.className.classes).toContain("flex");
  });

  it.each<[string[], TokenProperty, string, string]>([
    [["px-4", "py-2"], "padding", "pad", "The layer has no single value there to make a token from."],
    [["bg-[#ff0000]"], "background", "brand", "The theme already has --color-brand."],
    [["bg-[#ff0000]"], "background", "9", "Start the token name with a letter."],
  ])("refuses %j %s named %j", async (classes, property, typed, message) => {
    await expect(makeTokenOps(docOf(classes), engine, "r", property, typed)).rejects.toThrow(message);
  });

  it.each([
    ["Fill", "background"], ["Fill 2", "background"], ["Text colour", "colour"], ["Border colour", "borderColour"],
    ["Gap", "gap"], ["Padding", "padding"], ["Radius", "radius"], ["Gap X", undefined], ["Filling", undefined],
  ])("maps the field %j to %s", (label, property) => {
    expect(propertyOfLabel(label)).toBe(property);
  });
});

describe("making a colour token", () => {
  it("points the background at the new token even when its value is the same", async () => {
    const doc = docOf(["bg-[#ff0000]", "p-2"]);
    const next = applyOps(doc, await makeTokenOps(doc, engine, "r", "background", "Alarm")).doc;
    expect((next.nodes.get("r") as ElementNode).className.classes.sort()).toEqual(["bg-alarm", "p-2"]);
    expect(next.theme.tokens.map((t) => t.name)).toEqual(["--color-brand", "--color-alarm"]);
  });
});
