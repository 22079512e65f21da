// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { Star } from "lucide-react";
import { Button } from "./button";
import { Delayed } from "./delayed";
import { Icon } from "./icon";
import { Input } from "./fields";
import { MacOnlyRow, SettingRow, SettingSection, SwitchRow } from "./setting";
import { Heading, Text } from "./text";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("kit widgets", () => {
  it("shows Delayed content only after its delay", () => {
    vi.useFakeTimers();
    render(
      <>
        <Delayed>
          <span>Loading designs</span>
        </Delayed>
        <Delayed ms={0}>
          <span>At once</span>
        </Delayed>
      </>,
    );
    expect(screen.queryByText("Loading designs")).toBeNull();
    expect(screen.getByText("At once")).toBeTruthy();
    act(() => vi.advanceTimersByTime(299));
    expect(screen.queryByText("Loading designs")).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByText("Loading designs")).toBeTruthy();
  });

  it("names a setting section by its title and a switch by its row, described by the row's text", () => {
    const changed: boolean[] = [];
    render(
      <SettingSection title="Editing">
        <SwitchRow label="Autosave" description="Save designs as you work." checked={false} onCheckedChange={(v) => changed.push(v)} />
        <MacOnlyRow label="Menu-bar item" />
        <SettingRow label="Plain" />
      </SettingSection>,
    );
    expect(screen.getByRole("region", { name: "Editing" })).toBeTruthy();
    const toggle = screen.getByRole("switch", { name: "Autosave" });
    const describedBy = toggle.getAttribute("aria-describedby")!;
    expect(document.getElementById(describedBy)?.textContent).toBe("Save designs as you work.");
    fireEvent.click(toggle);
    expect(changed).toEqual([true]);
    expect(screen.getByText("In the Mac app")).toBeTruthy();
  });

  it("gives buttons, text and headings their defaults, icons their size and hides them", () => {
    render(
      <>
        <Button>Go</Button>
        <Text>small</Text>
        <Heading>Title</Heading>
        <Icon icon={Star} data-testid="icon" />
        <Input invalid placeholder="Name" />
      </>,
    );
    const button = screen.getByRole("button", { name: "Go" });
    expect([button.getAttribute("type"), button.dataset.variant, button.dataset.size]).toEqual(["button", "default", "default"]);
    expect(screen.getByText("small").tagName).toBe("SPAN");
    expect(screen.getByRole("heading", { name: "Title" }).tagName).toBe("H2");
    const icon = screen.getByTestId("icon");
    expect([icon.getAttribute("width"), icon.getAttribute("stroke-width"), icon.getAttribute("aria-hidden")]).toEqual(["14", "1.5", "true"]);
    expect(screen.getByPlaceholderText("Name").getAttribute("aria-invalid")).toBe("true");
  });
});
