// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import { dialogStores, LazyDialogs, openDialog, registerDialog } from "./dialogs";

describe("on-demand dialogs", () => {
  it("loads a dialog's code only the first time its flag is true, and keeps it loaded", async () => {
    const loader = vi.fn(async () => ({ default: () => <div role="dialog" aria-label="Keyboard shortcuts" /> }));
    registerDialog("shortcuts", loader);
    render(<LazyDialogs />);
    expect(loader).not.toHaveBeenCalled();
    await act(async () => openDialog("shortcuts"));
    expect(await screen.findByRole("dialog", { name: "Keyboard shortcuts" })).toBeTruthy();
    await act(async () => dialogStores.shortcuts.setState({ open: false }));
    await act(async () => openDialog("shortcuts"));
    expect(loader).toHaveBeenCalledTimes(1);
  });
});
