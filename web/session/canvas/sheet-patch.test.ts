// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { MAX_RULE_CHANGES, patchSheet } from "./sheet-patch";

const sheetOf = (text: string) => {
  const el = document.createElement("style");
  el.textContent = text;
  document.head.appendChild(el);
  return el.sheet!;
};
const rulesText = (sheet: CSSStyleSheet) => [...sheet.cssRules].map((r) => r.cssText).join("\n");

describe("patching a live sheet", () => {
  it.each([
    ["a rule inserted between two", ".a{color:red}.c{color:blue}", ".a{color:red}.b{margin:1px}.c{color:blue}"],
    ["a rule inside a media block, in its place", "@media (min-width: 10px){.a{color:red}.c{color:blue}}", "@media (min-width: 10px){.a{color:red}.b{color:green}.c{color:blue}}"],
    ["a changed rule replaced where it was", ":root{--x:1px}.a{color:red}", ":root{--x:1px;--y:2px}.a{color:red}"],
    ["removed rules dropped", ".a{color:red}.b{color:green}.c{color:blue}", ".a{color:red}"],
    ["a new block after the others", ".a{color:red}", ".a{color:red}@media print{.b{color:green}}"],
  ])("%s", (_name, before, after) => {
    const live = sheetOf(before);
    const fresh = sheetOf(after);
    expect(patchSheet(live, fresh.cssRules)).toBe(true);
    expect(rulesText(live)).toBe(rulesText(fresh));
  });

  it("gives up past its budget of changes", () => {
    const many = Array.from({ length: MAX_RULE_CHANGES + 1 }, (_, i) => `.r${i}{color:red}`).join("");
    expect(patchSheet(sheetOf(""), sheetOf(many).cssRules)).toBe(false);
  });
});
