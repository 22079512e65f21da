// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { ConfirmAction } from "./confirm";
import { closeToast, toastStore } from "./toasts";

afterEach(() => {
  cleanup();
  for (const t of toastStore.getState().toasts) closeToast(t.id);
});

function deferred() {
  let resolve!: () => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<void>((a, b) => ((resolve = a), (reject = b)));
  return { promise, resolve, reject };
}

describe("ConfirmAction", () => {
  it("asks, shows the busy label while running and then the done toast", async () => {
    const work = deferred();
    render(<ConfirmAction title="Delete design?" description="It cannot be undone." confirmLabel="Delete" busyLabel="Deleting…" doneMessage="Deleted the design." failureMessage="Could not delete the design" onConfirm={() => work.promise} />);
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(dialog.textContent).toContain("It cannot be undone.");
    expect(screen.getByRole("button", { name: "Cancel" })).toBeTruthy();
    fireEvent.click(screen.getAllByRole("button", { name: "Delete" }).find((b) => dialog.contains(b))!);
    const busy = await screen.findByRole("button", { name: "Deleting…" });
    expect((busy as HTMLButtonElement).disabled).toBe(true);
    await act(async () => work.resolve());
    expect(toastStore.getState().toasts.map((t) => t.id)).toEqual(["info:Deleted the design."]);
  });

  it("shows the failure toast with the error", async () => {
    const failure = new Error("offline");
    render(<ConfirmAction title="Reset?" description="All settings go back." confirmLabel="Reset" busyLabel="Resetting…" failureMessage="Could not reset" onConfirm={() => Promise.reject(failure)} />);
    fireEvent.click(screen.getByRole("button", { name: "Reset" }));
    const dialog = await screen.findByRole("alertdialog");
    await act(async () => {
      fireEvent.click(screen.getAllByRole("button", { name: "Reset" }).find((b) => dialog.contains(b))!);
    });
    expect(toastStore.getState().toasts.map((t) => [t.id, t.type])).toEqual([["error:Could not reset", "error"]]);
  });
});
