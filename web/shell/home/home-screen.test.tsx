// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { appVersion } from "../env";
import { closeToast, toastStore } from "../kit/toasts";
import { provideShellServices } from "../services";
import { HomeScreen } from "./home-screen";

let withdraw: (() => void) | undefined;

afterEach(() => {
  cleanup();
  withdraw?.();
  for (const t of toastStore.getState().toasts) closeToast(t.id);
});

describe("Home screen", () => {
  it("names the app and its version and makes a new design through the tab store", () => {
    const newDesignTab = vi.fn();
    withdraw = provideShellServices({ newDesignTab });
    render(<HomeScreen />);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe(`Plovik ${appVersion}`);
    fireEvent.click(within(screen.getByRole("group", { name: "Create" })).getByRole("button", { name: "New design" }));
    expect(newDesignTab).toHaveBeenCalledOnce();
  });

  it("Open local file shows the open dialog; a failure says the design could not be opened", async () => {
    const pickAndOpenDesign = vi.fn(async () => Promise.reject(new Error("The dialog could not be shown.")));
    withdraw = provideShellServices({ pickAndOpenDesign });
    render(<HomeScreen />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Open local file" })));
    expect(pickAndOpenDesign).toHaveBeenCalledOnce();
    expect(toastStore.getState().toasts.map((t) => [t.type, t.title])).toEqual([["error", "Could not open the design"]]);
  });

  it("without the tab store, says making designs is not there rather than doing nothing", () => {
    render(<HomeScreen />);
    fireEvent.click(screen.getByRole("button", { name: "New design" }));
    expect(toastStore.getState().toasts.map((t) => t.title)).toEqual(["Making designs is not available yet."]);
  });
});
