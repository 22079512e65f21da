// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useSyncExternalStore } from "react";
import { createClassEngine, type ClassEngine } from "../../../document/class-engine";
import type { ElementNode, Node } from "../../../document/model";
import { comp, el, makeDoc, page, item } from "../../../document/test-docs";
import { printTheme } from "../../../document/theme";
import { editorTab } from "../../../session/editor/tab.test-support";
import { elementView, tabRun } from "../element-view";
import { FillsSection } from "./fills-section";

const THEME = { tokens: [{ name: "--color-brand", value: "#1d4ed8" }], modes: [], extraCss: "" };
let engine: ClassEngine;
beforeAll(async () => {
  engine = await createClassEngine(printTheme(THEME));
}, 30_000);
afterEach(cleanup);

function setup(classes: string[]) {
  const box = { ...(el("x", "Card", "r") as ElementNode), className: { classes, parts: [] } } as Node;
  const doc = { ...makeDoc([comp("Card", "r")], [el("r", "Card", null, ["x"]), box], [page("p1", [item("i1", "Card")])]), theme: { ...makeDoc([], []).theme, tokens: THEME.tokens } };
  const tab = editorTab(doc);
  const run = tabRun(tab);
  const store = tab.session.store;
  function Harness() {
    const now = useSyncExternalStore((l) => store.subscribe(l), () => store.document());
    const node = now.nodes.get("x") as ElementNode;
    const view = elementView({ engine, doc: () => store.document(), node, elements: [node], variant: "base", run });
    return <FillsSection view={{ ...view, tokens: now.theme.tokens }} />;
  }
  render(<Harness />);
  const current = () => store.document().nodes.get("x") as ElementNode;
  return { classes: () => current().className.classes, attrs: () => current().attrs, labels: () => tab.session.history.steps().done.map((s) => s.label), tab };
}

function type(label: string, text: string) {
  const input = screen.getByRole("textbox", { name: label });
  fireEvent.change(input, { target: { value: text } });
  fireEvent.keyDown(input, { key: "Enter" });
}

describe("the fill section", () => {
  it("adds white first, then a translucent black on top", () => {
    const t = setup([]);
    act(() => fireEvent.click(screen.getByRole("button", { name: "Add fill" })));
    expect(t.classes()).toEqual(["bg-[#ffffff]"]);
    expect(t.labels()).toEqual(["Change fill"]);
    act(() => fireEvent.click(screen.getByRole("button", { name: "Add fill" })));
    expect(screen.getAllByRole("button", { name: "Fill colour" })).toHaveLength(2);
    // the new black sits above the white and goes into the image as a one-colour gradient
    expect(t.classes().join(" ")).toMatch(/linear-gradient\(#00000033,_?#00000033\)/);
  });

  it("reads typed hex digits and token names, keeping the field's alpha", () => {
    const t = setup(["bg-[#ff000080]"]);
    type("Fill", "F80");
    expect(t.classes()).toEqual(["bg-[#ff880080]"]);
    expect((screen.getByRole("textbox", { name: "Fill" }) as HTMLInputElement).value).toBe("FF8800");
    expect((screen.getByRole("textbox", { name: "Fill opacity" }) as HTMLInputElement).value).toBe("50");
    type("Fill", "brand");
    expect(t.classes()).toEqual(["bg-brand/50"]);
    type("Fill opacity", "100");
    expect(t.classes()).toEqual(["bg-brand"]);
  });

  it("hides a fill into data-hidden-fills and shows it back", () => {
    const t = setup(["bg-[linear-gradient(to_right,red,blue)]", "bg-brand"]);
    act(() => fireEvent.click(screen.getAllByRole("button", { name: "Hide fill" })[0]));
    expect(t.classes()).toEqual(["bg-brand"]);
    expect(JSON.stringify(t.attrs())).toBe(JSON.stringify([{ name: "data-hidden-fills", value: { kind: "literal", value: '[{"at":0,"css":"linear-gradient(to right,red,blue)"}]' } }]));
    act(() => fireEvent.click(screen.getByRole("button", { name: "Show fill" })));
    expect(t.attrs()).toEqual([]);
    expect(t.classes()).toHaveLength(2);
    expect(screen.getByRole("button", { name: "Edit gradient fill" }).textContent).toContain("Linear 90°");
  });

  it("removing a solid fill's colour removes the fill", () => {
    const t = setup(["bg-brand"]);
    act(() => fireEvent.click(screen.getByRole("button", { name: "Remove fill" })));
    expect(t.classes()).toEqual([]);
    expect(screen.getByRole("button", { name: "Add fill" })).toBeTruthy();
  });
});
