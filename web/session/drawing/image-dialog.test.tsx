// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { ImageSourceDialog, IMAGE_DIALOG_TEXTS } from "./image-dialog";
import { askImageSource, imageSourceQuestion, type ImageSourceAnswer } from "./images";

afterEach(() => {
  cleanup();
  imageSourceQuestion.getState().answer?.(null);
});

async function ask(): Promise<{ answer: Promise<ImageSourceAnswer>; field: HTMLInputElement; add: HTMLButtonElement }> {
  render(<ImageSourceDialog />);
  let answer!: Promise<ImageSourceAnswer>;
  act(() => void (answer = askImageSource()));
  const dialog = await screen.findByRole("dialog");
  expect(dialog.textContent).toContain(IMAGE_DIALOG_TEXTS.description);
  const field = screen.getByLabelText(IMAGE_DIALOG_TEXTS.field) as HTMLInputElement;
  return { answer, field, add: screen.getByRole("button", { name: IMAGE_DIALOG_TEXTS.add }) as HTMLButtonElement };
}

const type = (field: HTMLInputElement, text: string) => fireEvent.change(field, { target: { value: text } });

describe("Add an image", () => {
  it("an ftp address shows the hint and keeps Add image disabled; an inline PNG is taken, trimmed, by Enter", async () => {
    const { answer, field, add } = await ask();
    expect([add.disabled, field.placeholder, document.activeElement === field]).toEqual([true, "https://", true]);
    type(field, "ftp://example.com/a.png");
    expect(add.disabled).toBe(true);
    expect(screen.getByRole("alert").textContent).toBe("Type a full address that starts with https://");
    type(field, "  data:image/png;base64,iVBORw0KGgo=  ");
    expect(add.disabled).toBe(false);
    expect(screen.queryByRole("alert")).toBeNull();
    await act(async () => void fireEvent.submit(field.closest("form")!));
    expect(await answer).toEqual({ kind: "address", src: "data:image/png;base64,iVBORw0KGgo=" });
    expect(imageSourceQuestion.getState().answer).toBeNull();
  });

  it("Choose a file answers for a file; the field is empty on the next question", async () => {
    const first = await ask();
    type(first.field, "https://example.com/a.png");
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: IMAGE_DIALOG_TEXTS.file })));
    expect(await first.answer).toEqual({ kind: "file" });
    let again!: Promise<ImageSourceAnswer>;
    act(() => void (again = askImageSource()));
    expect(((await screen.findByLabelText(IMAGE_DIALOG_TEXTS.field)) as HTMLInputElement).value).toBe("");
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Close" })));
    expect(await again).toBeNull();
  });
});
