// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ElementNode } from "../../document/model";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { runInEditor } from "../../design-api/in-editor";
import type { TabContext } from "../../session/design/context";
import { editorTab } from "../../session/editor/tab.test-support";
import { toastStore } from "../../shell/kit/toasts";
import { provideShellServices } from "../../shell/services";
import { closeHardCoded, findingTarget, readFindings } from "./hard-coded";
import { TokensPanel } from "./tokens-panel";

const stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
  closeHardCoded();
  cleanup();
  toastStore.setState({ toasts: [] });
});

// The design API's runtime starts on the first check, which takes a while on a loaded machine.
const WAIT = { timeout: 60_000 };
const toasts = () => toastStore.getState().toasts.map((t) => t.title);

describe("reading the audit's findings", () => {
  it("drops entries without a string value, counts uses from the layers and takes the first whole rewrite", () => {
    expect(readFindings([
      { value: 3 },
      "x",
      { value: "#ff6600", token: "--color-accent", new: true, layers: ["a", "b", "a"], rewrites: [{ from: 1 }, { from: "bg-[#ff6600]", to: "bg-accent" }] },
      { value: "13px", token: null, uses: 4, layers: ["c"] },
    ])).toEqual([
      { value: "#ff6600", token: "--color-accent", isNew: true, uses: 2, layers: ["a", "b"], example: { from: "bg-[#ff6600]", to: "bg-accent" } },
      { value: "13px", token: null, isNew: false, uses: 4, layers: ["c"], example: null },
    ]);
    expect(readFindings({ value: "x" })).toEqual([]);
  });
  it.each([
    [{ token: "--color-brand", isNew: false, example: null }, "--color-brand"],
    [{ token: "--color-accent", isNew: true, example: null }, "--color-accent (new)"],
    [{ token: null, isNew: false, example: { from: "p-[16px]", to: "p-4" } }, "p-4"],
    [{ token: null, isNew: false, example: null }, "Tailwind default"],
  ])("a finding %j goes to %s", (f, target) => {
    expect(findingTarget({ value: "v", uses: 2, layers: [], ...f })).toBe(target);
  });
});

function show(classes: string[][]) {
  const kids = classes.map((_, i) => `k${i}`);
  const nodes: ElementNode[] = [
    { ...el("r", "Home", null, kids), className: { classes: [], parts: [] } },
    ...classes.map((c, i) => ({ ...el(`k${i}`, "Home", "r"), className: { classes: c, parts: [] } })),
  ];
  const doc = { ...makeDoc([comp("Home", "r")], nodes, [page("p1", [item("i1", "Home", 0, 0, { width: 200, height: 200 })])]), theme: { tokens: [], modes: [], extraCss: "" } };
  const ctx = editorTab(doc);
  stops.push(provideShellServices({ runDesignSnippet: (tab, label, snippet) => runInEditor({ session: (tab as TabContext).session, ctx: tab as TabContext }, label, snippet) }));
  render(<TokensPanel ctx={ctx} />);
  return ctx;
}

describe("Find Hard-Coded Values", () => {
  it("lists a repeated arbitrary colour, selects its layers, and puts it on a token as one step", { timeout: 120_000 }, async () => {
    const ctx = show([["bg-[#ff6600]"], ["bg-[#ff6600]"], ["bg-[#ff6600]", "p-2"]]);
    fireEvent.click(screen.getByRole("button", { name: "Find Hard-Coded Values" }));
    const list = await screen.findByRole("region", { name: "Hard-coded values" }, WAIT);
    const row = within(list).getByText("#ff6600").closest("li")!;
    expect(row.textContent).toMatch(/#ff6600to.+3 uses in 3 layers/);
    fireEvent.click(within(row).getByRole("button", { name: "3 uses in 3 layers" }));
    expect(ctx.ui.getState().selection).toEqual(["k0", "k1", "k2"]);
    expect(ctx.session.history.steps().done).toEqual([]);
    fireEvent.click(within(list).getByRole("button", { name: "Use Tokens" }));
    await waitFor(() => expect(screen.queryByRole("region", { name: "Hard-coded values" })).toBeNull(), WAIT);
    expect(toasts()).toEqual(["Put 1 value on tokens"]);
    expect(ctx.session.history.steps().done.map((s: { label: string }) => s.label)).toEqual(["Use tokens"]);
    const doc = ctx.session.store.document();
    expect(doc.theme.tokens.some((t) => t.value.toLowerCase() === "#ff6600")).toBe(true);
    expect((doc.nodes.get("k0") as ElementNode).className.classes).not.toContain("bg-[#ff6600]");
  });

  it("says so when nothing repeats, and closes the list", { timeout: 120_000 }, async () => {
    show([["bg-[#ff6600]"], ["p-2"]]);
    fireEvent.click(screen.getByRole("button", { name: "Find Hard-Coded Values" }));
    const list = await screen.findByRole("region", { name: "Hard-coded values" }, WAIT);
    expect(within(list).getByText("No value is written two times or more without a token.")).toBeTruthy();
    fireEvent.click(within(list).getByRole("button", { name: "Close the list" }));
    expect(screen.queryByRole("region", { name: "Hard-coded values" })).toBeNull();
  });

  it("reports a failed check with the first line of the error", { timeout: 120_000 }, async () => {
    show([["p-2"]]);
    stops.push(provideShellServices({ runDesignSnippet: async () => { throw new Error("The page is gone\nat line 1"); } }));
    fireEvent.click(screen.getByRole("button", { name: "Find Hard-Coded Values" }));
    await waitFor(() => expect(toasts()).toEqual(["Could not check the values: The page is gone"]), WAIT);
    expect(screen.queryByRole("region", { name: "Hard-coded values" })).toBeNull();
  });
});
