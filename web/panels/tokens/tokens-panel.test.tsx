// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ElementNode, Theme } from "../../document/model";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { editorTab } from "../../session/editor/tab.test-support";
import { toastStore } from "../../shell/kit/toasts";
import { TokensPanel } from "./tokens-panel";

afterEach(() => {
  cleanup();
  toastStore.setState({ toasts: [] });
});

const THEME: Theme = {
  tokens: [
    { name: "--color-brand", value: "#007aff" },
    { name: "--color-primary", value: "#111111" },
    { name: "--radius-card", value: "12px" },
  ],
  modes: [{ attribute: "theme", defaultValue: "", modes: [{ value: "dark", overrides: [{ name: "--color-brand", value: "#ffffff" }] }] }],
  extraCss: "",
};

function show(theme: Theme = THEME) {
  const root: ElementNode = { ...el("r", "Home", null, ["a"]), className: { classes: ["bg-brand"], parts: [] } };
  const child: ElementNode = { ...el("a", "Home", "r"), className: { classes: ["text-brand", "rounded-card"], parts: [] } };
  const doc = { ...makeDoc([comp("Home", "r")], [root, child], [page("p1", [item("i1", "Home")])]), theme };
  const ctx = editorTab(doc);
  render(<TokensPanel ctx={ctx} />);
  return ctx;
}

const toasts = () => toastStore.getState().toasts.map((t) => [t.title, t.detail].filter(Boolean).join(": "));
const theme = (ctx: ReturnType<typeof show>) => ctx.session.store.document().theme;
const row = (name: string) => document.querySelector(`[data-token="${name}"]`) as HTMLElement;

describe("the Tokens panel", () => {
  it("lists the groups with their counts, values and uses, and the mode set", async () => {
    show();
    const colours = screen.getByRole("region", { name: "Colours" });
    expect(within(colours).getAllByRole("listitem").map((li) => li.getAttribute("data-token"))).toEqual(["--color-brand", "--color-primary"]);
    expect(within(row("--color-brand")).getByRole("button", { name: "Rename --color-brand" }).textContent).toBe("brand");
    expect(within(row("--color-brand")).getByRole("button", { name: "Edit --color-brand value" }).textContent).toBe("007AFF");
    // The usage map comes once the theme's class engine is built.
    await waitFor(() => expect(within(colours).getByRole("button", { name: "Used by 2 layers" })).toBeTruthy(), { timeout: 20_000 });
    expect((within(colours).getByRole("button", { name: "Not used" }) as HTMLButtonElement).disabled).toBe(true);
    expect(within(screen.getByRole("region", { name: "Radii" })).getByRole("button", { name: "Used by 1 layer" })).toBeTruthy();
    expect(screen.queryByRole("region", { name: "Other" })).toBeNull();
    const modes = screen.getByRole("region", { name: "data-theme" });
    expect(within(modes).getByRole("button", { name: "Remove the dark mode" })).toBeTruthy();
    expect(within(modes).getByRole("combobox", { name: "Override a token in dark" }).textContent).toBe("Override a token--color-primary--radius-card");
  });

  it("makes one undo entry of an inline value edit, with a typed hex written in lower case", () => {
    const ctx = show();
    fireEvent.click(within(row("--color-brand")).getByRole("button", { name: "Edit --color-brand value" }));
    const field = screen.getByRole("textbox", { name: "Value of --color-brand" });
    fireEvent.change(field, { target: { value: "FF0000" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(theme(ctx).tokens[0]).toEqual({ name: "--color-brand", value: "#ff0000" });
    expect(ctx.session.history.steps().done.map((s) => s.label)).toEqual(["Change token"]);
    ctx.session.history.undo();
    expect(theme(ctx).tokens[0].value).toBe("#007aff");
    // Escape cancels, and an unchanged text records nothing.
    fireEvent.click(within(row("--color-brand")).getByRole("button", { name: "Edit --color-brand value" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Value of --color-brand" }), { target: { value: "#000" } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Value of --color-brand" }), { key: "Escape" });
    fireEvent.click(within(row("--color-brand")).getByRole("button", { name: "Edit --color-brand value" }));
    fireEvent.blur(screen.getByRole("textbox", { name: "Value of --color-brand" }));
    expect(ctx.session.history.steps().done).toEqual([]);
  });

  it("renames a token with its override, and refuses a taken name with the theme's sentence", () => {
    const ctx = show();
    const rename = (from: string, to: string) => {
      fireEvent.click(within(row(from)).getByRole("button", { name: `Rename ${from}` }));
      const field = screen.getByRole("textbox", { name: `Name of ${from}` });
      fireEvent.change(field, { target: { value: to } });
      fireEvent.keyDown(field, { key: "Enter" });
    };
    rename("--color-brand", "--color-primary");
    expect(toasts()).toEqual(["Could not rename token: The theme already has --color-primary."]);
    expect(theme(ctx)).toEqual(THEME);
    rename("--color-brand", "--color-accent");
    expect(theme(ctx).tokens.map((t) => t.name)).toEqual(["--color-accent", "--color-primary", "--radius-card"]);
    expect(theme(ctx).modes[0].modes[0].overrides).toEqual([{ name: "--color-accent", value: "#ffffff" }]);
  });

  it("adds to a group twice with new names and the sample value", () => {
    const ctx = show({ tokens: [], modes: [], extraCss: "" });
    fireEvent.click(screen.getByRole("button", { name: "Add to Colours" }));
    fireEvent.click(screen.getByRole("button", { name: "Add to Colours" }));
    expect(theme(ctx).tokens).toEqual([{ name: "--color-new", value: "#007aff" }, { name: "--color-new-2", value: "#007aff" }]);
    expect(ctx.session.history.steps().done.map((s) => s.label)).toEqual(["Add token", "Add token"]);
  });

  it("adds a mode, refuses it twice, overrides a token in it and removes the set with its only mode", () => {
    const ctx = show({ tokens: THEME.tokens, modes: [], extraCss: "" });
    const add = (name: string) => {
      fireEvent.change(screen.getByRole("textbox", { name: "Mode name" }), { target: { value: name } });
      fireEvent.click(screen.getByRole("button", { name: "Add" }));
    };
    expect((screen.getByRole("button", { name: "Add" }) as HTMLButtonElement).disabled).toBe(true);
    add("dark");
    expect((screen.getByRole("textbox", { name: "Mode name" }) as HTMLInputElement).value).toBe("");
    add("dark");
    expect(toasts()).toEqual(["Could not add mode: The theme set already has dark."]);
    fireEvent.change(screen.getByRole("combobox", { name: "Override a token in dark" }), { target: { value: "--radius-card" } });
    expect(theme(ctx).modes).toEqual([{ attribute: "theme", defaultValue: "", modes: [{ value: "dark", overrides: [{ name: "--radius-card", value: "12px" }] }] }]);
    fireEvent.click(screen.getByRole("button", { name: "Remove the dark mode" }));
    expect(theme(ctx).modes).toEqual([]);
    expect(ctx.session.history.steps().done.map((s) => s.label)).toEqual(["Add mode", "Add mode value", "Remove mode"]);
  });

  it("searches with Escape to clear, filters by kind, and says what is not there yet", () => {
    show();
    const search = screen.getByRole("searchbox", { name: "Search tokens" });
    fireEvent.change(search, { target: { value: "00" } });
    expect(screen.getAllByRole("listitem").map((li) => li.getAttribute("data-token"))).toEqual(["--color-brand"]);
    expect(screen.queryByRole("region", { name: "data-theme" })).toBeNull();
    fireEvent.change(search, { target: { value: "zzz" } });
    expect(screen.getByText("No token has zzz")).toBeTruthy();
    fireEvent.keyDown(search, { key: "Escape" });
    expect((search as HTMLInputElement).value).toBe("");
    const radius = screen.getByRole("button", { name: "Radius" });
    fireEvent.click(radius);
    expect(screen.getAllByRole("region").map((r) => r.getAttribute("aria-label"))).toEqual(["Radii"]);
    fireEvent.click(radius);
    expect(screen.getByRole("region", { name: "data-theme" })).toBeTruthy();
    act(() => {
      fireEvent.click(screen.getByRole("button", { name: "Find Hard-Coded Values" }));
      fireEvent.click(screen.getByRole("button", { name: "Import from CSS…" }));
    });
    expect(toasts()).toEqual(["Find Hard-Coded Values is not available yet.", "Import from CSS… is not available yet."]);
  });
});
