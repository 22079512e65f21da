// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { releaseOutsideFocus } from "./press";

afterEach(() => {
  document.body.innerHTML = "";
});

describe("a press on the canvas and the page's focus", () => {
  const page = () => {
    document.body.innerHTML = `
      <aside><input id="field" /></aside>
      <div id="view"><div data-canvas-host=""><p id="editing" contenteditable="true" tabindex="0">Hi</p></div><div id="input"></div></div>`;
    return (id: string) => document.getElementById(id) as HTMLElement;
  };

  it.each([
    ["a field of a panel loses its focus", "field", "body"],
    ["text edited inside the canvas keeps it", "editing", "editing"],
  ])("%s", (_name, focused, after) => {
    const $ = page();
    $(focused).focus();
    expect(document.activeElement?.id).toBe(focused);
    releaseOutsideFocus({ target: $("input") });
    expect(after === "body" ? document.activeElement : document.activeElement?.id).toBe(after === "body" ? document.body : after);
  });

  it("a press inside the focused element leaves it alone", () => {
    const $ = page();
    $("field").focus();
    releaseOutsideFocus({ target: $("field") });
    expect(document.activeElement?.id).toBe("field");
  });
});
