// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { JobsPanel } from "./panel";
import { jobStore, resetJobsForTests, runJob } from "./store";

afterEach(() => {
  cleanup();
  resetJobsForTests();
});

describe("JobsPanel", () => {
  it("shows visible cards, collapses hidden ones into a chip and brings them back", async () => {
    render(<JobsPanel />);
    await act(async () => {
      void runJob({ title: "Import Card", steps: ["Reading the files", "Building the design"], showAfter: 0, run: () => new Promise(() => {}) });
      void runJob({ title: "Export", steps: ["Rendering"], showAfter: 0, run: () => new Promise(() => {}) });
      void runJob({ title: "Unseen", steps: [], run: () => new Promise(() => {}) });
    });
    const region = screen.getByRole("region", { name: "Jobs" });
    expect(screen.getAllByRole("status").map((c) => c.textContent)).toEqual([
      expect.stringContaining("Import CardReading the filesStep 1 of 2, 0 s"),
      expect.stringMatching(/^ExportRendering0 s/),
    ]);
    expect(region.textContent).not.toContain("Unseen");
    fireEvent.click(screen.getByRole("button", { name: "Hide Import Card" }));
    fireEvent.click(screen.getByRole("button", { name: "Hide Export" }));
    const chip = screen.getByRole("button", { name: "2 hidden jobs. Show them" });
    expect(chip.getAttribute("title")).toBe("Show hidden jobs");
    expect(screen.queryAllByRole("status")).toEqual([]);
    fireEvent.click(chip);
    expect(screen.getAllByRole("status")).toHaveLength(2);
    fireEvent.click(screen.getAllByRole("button", { name: "Cancel" })[1]);
    expect(jobStore.getState().jobs.map((j) => j.title)).toEqual(["Import Card", "Unseen"]);
  });

  it("shows a failed job as an alert with Retry and Dismiss", async () => {
    render(<JobsPanel />);
    await act(async () => {
      await runJob({ title: "Deploy", steps: ["Uploading"], run: async () => Promise.reject(new Error("Quota exceeded")) });
    });
    const card = screen.getByRole("alert");
    expect(card.textContent).toContain("Quota exceeded");
    expect(screen.getByRole("button", { name: "Dismiss Deploy" }).getAttribute("title")).toBe("Dismiss");
    expect(screen.getByRole("button", { name: "Retry" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("region", { name: "Jobs" })).toBeNull();
  });
});
