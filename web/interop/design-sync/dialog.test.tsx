// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { SYNC_DIALOG_TEXTS, SyncDialogView } from "./dialog";
import { linkOf } from "./screens";
import { design, linked, ok, pencil, SOURCE, tab } from "./test-kit";

afterEach(cleanup);

describe("Sync with Paper and Pencil", () => {
  it("says when no screen is linked", async () => {
    const t = tab(design(SOURCE()), {});
    render(<SyncDialogView ctx={t.ctx} onClose={() => {}} />);
    expect(screen.getByRole("dialog").textContent).toContain(SYNC_DIALOG_TEXTS.description);
    await screen.findByText(SYNC_DIALOG_TEXTS.none);
  });

  it("offers three ways for a screen changed on both sides, and sending checks the screens again", async () => {
    let remote = "r2";
    const t = tab(linked(design(SOURCE()), "Home", pencil, "stale"), {
      hash: () => ok({ remote }),
      push: () => ((remote = "r3"), ok({ node: "f1", remote: "r3" })),
    });
    render(<SyncDialogView ctx={t.ctx} onClose={() => {}} />);
    await screen.findByText("Pencil · Changed in Plovik and in Pencil");
    expect(["Keep Plovik", "Take Pencil", "Keep both"].map((name) => screen.getByRole("button", { name }).hasAttribute("disabled"))).toEqual([false, false, false]);
    fireEvent.click(screen.getByRole("button", { name: "Keep Plovik" }));
    await screen.findByText("Pencil · Up to date");
    expect(linkOf(t.doc(), "Home")).toMatchObject({ remote: "r3" });
    expect(screen.queryByRole("button", { name: "Keep both" })).toBeNull();
  });

  it("shows a check that failed as the screen's error", async () => {
    const t = tab(linked(design(SOURCE()), "Home", pencil), {});
    render(<SyncDialogView ctx={t.ctx} onClose={() => {}} />);
    await waitFor(() => expect(screen.getByRole("list", { name: "Linked screens" }).textContent).toContain("Pencil · Linking frames with Pencil is not available on Linux."));
    expect(screen.getByRole("button", { name: SYNC_DIALOG_TEXTS.again }).hasAttribute("disabled")).toBe(false);
  });
});
