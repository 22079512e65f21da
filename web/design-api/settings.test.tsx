// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { McpToolsGroup } from "./settings";

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe("the MCP tools group", () => {
  it("outside the desktop host shows the choice as unavailable, with its legend and hint", () => {
    render(<McpToolsGroup />);
    expect(screen.getByRole("group", { name: "MCP tools" })).toBeTruthy();
    expect(screen.getByText("Agents made for Paper or Pencil can work on Plovik designs.")).toBeTruthy();
    expect(screen.queryAllByRole("radio")).toHaveLength(0);
  });

  it("shows the kept-mode status line when another app's server keeps its mode", () => {
    localStorage.setItem("plovik:mcp:kept-mode", "pencil");
    render(<McpToolsGroup />);
    expect(screen.getByRole("status").textContent).toBe("Another Plovik app runs the MCP server, so agents still get Pencil compatible tools. Quit that app, then restart Plovik.");
    localStorage.setItem("plovik:mcp:kept-mode", "");
    fireEvent(window, new StorageEvent("storage", { key: "plovik:mcp:kept-mode" }));
    expect(screen.queryByRole("status")).toBeNull();
  });
});
