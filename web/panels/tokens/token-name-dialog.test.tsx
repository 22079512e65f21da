// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { askTokenName } from "../../session/editor/make-token";
import { TokenNameDialog } from ".";

afterEach(cleanup);

describe("the token name dialog", () => {
  it.each([
    ["background", "#ff0000", "Make colour token"],
    ["padding", "16px", "Make spacing token"],
    ["radius", "8px", "Make radius token"],
  ] as const)("asks a name for %s %s as %s and answers it trimmed", async (source, value, title) => {
    render(<TokenNameDialog />);
    let answer: Promise<string | null> = Promise.resolve(null);
    act(() => void (answer = askTokenName(source, value)));
    expect(screen.getByRole("dialog").textContent).toContain(title);
    expect(screen.getByText(`The value ${value} becomes a token, and the layer uses the token.`)).toBeTruthy();
    const make = screen.getByRole("button", { name: "Make token" });
    expect(make.hasAttribute("disabled")).toBe(true);
    fireEvent.change(screen.getByRole("textbox", { name: "Token name" }), { target: { value: "  accent " } });
    fireEvent.click(make);
    expect(await answer).toBe("accent");
  });

  it("answers nothing on Cancel, and a new question cancels the open one", async () => {
    render(<TokenNameDialog />);
    let first: Promise<string | null> = Promise.resolve("x");
    let second: Promise<string | null> = Promise.resolve("x");
    act(() => void (first = askTokenName("background", "#000")));
    act(() => void (second = askTokenName("gap", "4px")));
    expect(await first).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(await second).toBeNull();
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
