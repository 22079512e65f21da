// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { collapsedSections, openPanelSections, revealSection, sectionReveal } from "../../shell/preferences";
import { FieldRow, InspectorSection, Section } from "./sections";

afterEach(() => {
  cleanup();
  collapsedSections.setState([], true);
  openPanelSections.setState([], true);
  sectionReveal.setState(null, true);
  localStorage.clear();
  vi.restoreAllMocks();
});

const header = (name: string) => screen.getByRole("button", { name });

describe("panel sections", () => {
  it("start open, collapse by their id (else their title) and remember it", () => {
    render(
      <>
        <Section id="fill" title="Fill">
          <p>fill body</p>
        </Section>
        <Section title="Layout">
          <p>layout body</p>
        </Section>
      </>,
    );
    expect(header("Fill").getAttribute("aria-expanded")).toBe("true");
    expect(screen.getByText("fill body")).toBeTruthy();
    fireEvent.click(header("Fill"));
    fireEvent.click(header("Layout"));
    expect(collapsedSections.getState()).toEqual(["fill", "Layout"]);
    expect(JSON.parse(localStorage.getItem("plovik:collapsed-sections")!)).toEqual(["fill", "Layout"]);
    expect(header("Fill").getAttribute("aria-expanded")).toBe("false");
    expect(screen.queryByText("fill body")).toBeNull();
    fireEvent.click(header("Fill"));
    expect(collapsedSections.getState()).toEqual(["Layout"]);
    expect(screen.getByText("fill body")).toBeTruthy();
  });

  it("marked empty, shows no content, cannot collapse and offers Add with the lower-cased title", () => {
    const add = vi.fn();
    render(
      <Section title="Fill" empty onAdd={add} actions={<button type="button">Own action</button>}>
        <p>hidden body</p>
      </Section>,
    );
    expect(screen.queryByText("hidden body")).toBeNull();
    expect(screen.queryByRole("button", { name: "Fill" })).toBeNull();
    expect(screen.queryByText("Own action")).toBeNull();
    fireEvent.click(header("Add fill"));
    expect(add).toHaveBeenCalledTimes(1);
  });

  it("lays a field row out as a labelled group", () => {
    render(
      <FieldRow label="Position">
        <input aria-label="X" />
        <input aria-label="Y" />
      </FieldRow>,
    );
    expect(screen.getByRole("group", { name: "Position" }).children).toHaveLength(2);
  });
});

describe("inspector sections", () => {
  it("start closed, open through a reveal that scrolls them into view, and close again", async () => {
    const scrolled: ScrollIntoViewOptions[] = [];
    Element.prototype.scrollIntoView = function (options) {
      scrolled.push(options as ScrollIntoViewOptions);
    };
    render(
      <InspectorSection id="tokens" title="Tokens" count={3}>
        <p>token list</p>
      </InspectorSection>,
    );
    expect(header("Tokens").getAttribute("aria-expanded")).toBe("false");
    expect(screen.queryByText("token list")).toBeNull();
    fireEvent.click(header("Tokens"));
    expect(openPanelSections.getState()).toEqual(["tokens"]);
    expect(sectionReveal.getState()).toBeNull();
    expect(screen.getByText("token list")).toBeTruthy();
    await vi.waitFor(() => expect(scrolled).toEqual([{ block: "nearest" }]));
    fireEvent.click(header("Tokens"));
    expect(openPanelSections.getState()).toEqual([]);
    expect(screen.queryByText("token list")).toBeNull();
  });

  it("answers a reveal of its id from elsewhere, and leaves one of another id", async () => {
    const scrolled = vi.fn();
    Element.prototype.scrollIntoView = scrolled;
    render(<InspectorSection id="export" title="Export">body</InspectorSection>);
    act(() => revealSection("proposals"));
    expect(sectionReveal.getState()).toEqual({ id: "proposals" });
    act(() => revealSection("export"));
    expect(sectionReveal.getState()).toBeNull();
    expect(openPanelSections.getState()).toEqual(["proposals", "export"]);
    await vi.waitFor(() => expect(scrolled).toHaveBeenCalledTimes(1));
  });
});
