// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { comp, el, item, makeDoc, page, text } from "../../document/test-docs";
import type { TextNode } from "../../document/model";
import { runInEditor } from "../../design-api/in-editor";
import { editorTab } from "../../session/editor/tab.test-support";
import { selectLayers } from "../../session/canvas/ui-store";
import { ProposalsSection } from "./proposals-panel";
import { revealSection } from "../../shell/preferences";

// jsdom draws nothing, so there is nothing to scroll to.
Element.prototype.scrollIntoView = () => undefined;
afterEach(() => cleanup());

function show() {
  const doc = makeDoc([comp("Home", "r")], [el("r", "Home", null, ["h"], "main"), el("h", "Home", "r", ["t"], "h1"), text("t", "Home", "h", "Old")], [page("p1", [item("i1", "Home", 0, 0, { width: 400, height: 300 })])]);
  const ctx = editorTab(doc);
  revealSection("proposals");
  render(<ProposalsSection ctx={ctx} />);
  return ctx;
}

const homeTexts = (ctx: ReturnType<typeof show>) =>
  [...ctx.session.store.document().nodes.values()].filter((n): n is TextNode => n.kind === "text" && n.component === "Home").map((n) => n.value);
const labels = (ctx: ReturnType<typeof show>) => ctx.session.history.steps().done.map((s) => s.label);

describe("the Proposals panel", () => {
  it("is not there without rounds or a selected screen, and with a screen selected offers a new round", async () => {
    const ctx = show();
    expect(screen.queryByRole("region", { name: "Proposals" })).toBeNull();
    selectLayers(ctx.ui, ["i1"]);
    const section = await screen.findByRole("region", { name: "Proposals" });
    fireEvent.click(within(section).getByRole("button", { name: "New Round" }));
    const field = within(section).getByRole("textbox", { name: "What to try on Home" });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(within(section).queryByRole("textbox")).toBeNull();
    fireEvent.click(within(section).getByRole("button", { name: "New Round" }));
    fireEvent.change(within(section).getByRole("textbox", { name: "What to try on Home" }), { target: { value: "Bolder" } });
    fireEvent.click(within(section).getByRole("button", { name: "New Round" }));
    const round = await within(section).findByRole("listitem", { name: "Round 1" });
    expect(within(round).getByText("Open")).toBeTruthy();
    expect(within(round).getByText("Bolder")).toBeTruthy();
    expect(within(round).getAllByRole("button").map((b) => b.textContent)).toEqual(["Compare", "Accept 1", "Accept 2"]);
    expect(labels(ctx)).toEqual(["New round of options for Home"]);
    expect(homeTexts(ctx)).toEqual(["Old"]);
  });

  it("accepting an option is one undoable step labelled after it, and that option's button is then disabled", async () => {
    const ctx = show();
    await runInEditor({ session: ctx.session, ctx }, "Propose", 'ProposeOptions("Home", {prompt: "Shorter", options: ["<main><h1>A</h1></main>", "<main><h1>B</h1></main>"]})');
    const section = await screen.findByRole("region", { name: "Proposals" });
    expect(within(section).getByText("Select a screen to start a round of options, or ask the agent in the chat for options.")).toBeTruthy();
    fireEvent.click(within(section).getByRole("button", { name: "Accept 2" }));
    await waitFor(() => expect(within(section).getByText("Accepted option 2")).toBeTruthy());
    expect(labels(ctx)).toEqual(["Propose", "Accept option 2"]);
    expect(homeTexts(ctx)).toEqual(["B"]);
    // The buttons stay disabled while the run is still ending (after its change shows); then only the accepted one is.
    await waitFor(() => expect((within(section).getByRole("button", { name: "Accept 1" }) as HTMLButtonElement).disabled).toBe(false));
    expect((within(section).getByRole("button", { name: "Accept 2" }) as HTMLButtonElement).disabled).toBe(true);
    ctx.session.history.undo();
    expect(homeTexts(ctx)).toEqual(["Old"]);
    await waitFor(() => expect(within(section).getByText("Open")).toBeTruthy());
  });

  it("shows a failed acceptance with its label", async () => {
    const ctx = show();
    await runInEditor({ session: ctx.session, ctx }, "Propose", 'ProposeOptions("Home", {prompt: "Shorter", options: ["<main><h1>A</h1></main>"]})');
    // The option's layers go away behind the panel's back.
    const optionRoot = ctx.session.store.document().components.get("HomeRound1Option1")!.rootId!;
    ctx.session.history.apply({ label: "Remove", origin: "user", ops: [{ op: "remove", id: optionRoot }] });
    const section = await screen.findByRole("region", { name: "Proposals" });
    fireEvent.click(within(section).getByRole("button", { name: "Accept 1" }));
    expect((await within(section).findByRole("alert")).textContent).toMatch(/^Accept option 1 failed: /);
    expect(homeTexts(ctx)).toEqual(["Old"]);
  });
});
