// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { useState } from "react";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { NOTHING_MATCHES, SearchList } from "./search-list";
import type { PaletteEntry, PaletteSection } from "./rank";

const ran: string[] = [];
const entry = (id: string, label: string, more: Partial<PaletteEntry> = {}): PaletteEntry => ({ id, label, run: () => ran.push(id), ...more });
const SECTIONS: PaletteSection[] = [
  { title: "Commands", entries: [entry("menu:zoom-fit", "Zoom to Fit", { detail: "View", shortcut: "Shift+1" }), entry("menu:export-png", "Export Selection: PNG", { detail: "File" })], limit: 12, idle: true },
  { title: "Layers", entries: [entry("layer:hero", "Hero", { detail: "Page 1", picture: "data:image/png;base64,AA==" })], limit: 12, idle: false },
  { title: "Pages", entries: [entry("page:p1", "Page 1")], limit: 6, idle: true },
];

function Harness({ onRun }: { onRun: (e: PaletteEntry) => void }) {
  const [query, setQuery] = useState("");
  return <SearchList sections={SECTIONS} query={query} onQueryChange={setQuery} placeholder="Search everything" onRun={onRun} />;
}

const box = () => screen.getByRole("combobox", { name: "Search everything" }) as HTMLInputElement;
const highlighted = () => screen.getAllByRole("option").filter((o) => o.getAttribute("aria-selected") === "true").map((o) => o.textContent);

describe("the search list", () => {
  afterEach(cleanup);

  it("opens with the focus in the query box, the idle sections and the first entry highlighted", () => {
    render(<Harness onRun={() => undefined} />);
    expect(document.activeElement).toBe(box());
    expect(screen.getAllByRole("group").map((g) => g.getAttribute("aria-labelledby") && document.getElementById(g.getAttribute("aria-labelledby")!)?.textContent)).toEqual(["Commands", "Pages"]);
    expect(highlighted()).toEqual(["Zoom to FitViewShift+1"]);
    expect(box().getAttribute("aria-activedescendant")).toBe(screen.getAllByRole("option")[0].id);
  });

  it("arrows move the highlight over every entry, wrapping; Enter runs the highlighted one", () => {
    const onRun = vi.fn();
    render(<Harness onRun={onRun} />);
    fireEvent.keyDown(box(), { key: "ArrowDown" });
    fireEvent.keyDown(box(), { key: "ArrowDown" });
    expect(highlighted()).toEqual(["Page 1"]);
    fireEvent.keyDown(box(), { key: "ArrowDown" });
    expect(highlighted()[0]).toContain("Zoom to Fit");
    fireEvent.keyDown(box(), { key: "ArrowUp" });
    fireEvent.keyDown(box(), { key: "Enter" });
    expect(onRun).toHaveBeenCalledWith(expect.objectContaining({ id: "page:p1" }));
  });

  it("a query ranks the sections and moves the highlight to the best entry, even when it was further down", () => {
    const onRun = vi.fn();
    render(<Harness onRun={onRun} />);
    fireEvent.keyDown(box(), { key: "ArrowDown" });
    fireEvent.change(box(), { target: { value: "hero" } });
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["HeroPage 1"]);
    expect(highlighted()).toEqual(["HeroPage 1"]);
    expect(screen.getByRole("option").querySelector("img")?.getAttribute("src")).toBe("data:image/png;base64,AA==");
    fireEvent.keyDown(box(), { key: "Enter" });
    expect(onRun).toHaveBeenCalledWith(expect.objectContaining({ id: "layer:hero" }));
  });

  it("choosing with the pointer runs that entry and leaves the query and the focus as they were", () => {
    const onRun = vi.fn();
    render(<Harness onRun={onRun} />);
    fireEvent.change(box(), { target: { value: "png" } });
    const option = screen.getByRole("option", { name: /Export Selection: PNG/ });
    expect(fireEvent.mouseDown(option)).toBe(false);
    fireEvent.click(option);
    expect(onRun).toHaveBeenCalledWith(expect.objectContaining({ id: "menu:export-png" }));
    expect(box().value).toBe("png");
  });

  it("says so when nothing matches, and Enter then runs nothing", () => {
    const onRun = vi.fn();
    render(<Harness onRun={onRun} />);
    fireEvent.change(box(), { target: { value: "qqqq" } });
    expect(screen.getByText(NOTHING_MATCHES)).toBeTruthy();
    expect(screen.queryAllByRole("option")).toEqual([]);
    fireEvent.keyDown(box(), { key: "Enter" });
    fireEvent.keyDown(box(), { key: "ArrowDown" });
    expect(onRun).not.toHaveBeenCalled();
  });
});
