// "Add an image": the image tool's question, answered with an address or a request for
// a file; closing it answers nothing.

import { useState } from "react";
import { useStore } from "zustand";
import { Button } from "../../shell/kit/button";
import { Dialog } from "../../shell/kit/dialog";
import { Input } from "../../shell/kit/fields";
import { imageSourceQuestion, type ImageSourceAnswer } from "./images";

export const IMAGE_DIALOG_TEXTS = {
  title: "Add an image",
  description: "Type the image address, or choose a file on this device.",
  field: "Image address",
  placeholder: "https://",
  invalid: "Type a full address that starts with https://",
  add: "Add image",
  file: "Choose a file…",
} as const;

const PROTOCOLS = new Set(["http:", "https:", "data:"]);

/** Whether the dialog takes an address: a URL of the web or an inline one. */
export function validImageAddress(text: string): boolean {
  try {
    return PROTOCOLS.has(new URL(text.trim()).protocol);
  } catch {
    return false;
  }
}

export function ImageSourceDialog() {
  const answer = useStore(imageSourceQuestion, (s) => s.answer);
  const [text, setText] = useState("");
  const trimmed = text.trim();
  const valid = trimmed !== "" && validImageAddress(trimmed);
  const invalid = trimmed !== "" && !valid;
  const reply = (value: ImageSourceAnswer) => {
    setText("");
    answer?.(value);
  };
  return (
    <Dialog open={answer !== null} onOpenChange={(open) => (open ? undefined : reply(null))} title={IMAGE_DIALOG_TEXTS.title} description={IMAGE_DIALOG_TEXTS.description}>
      <form
        className="flex flex-col gap-3"
        onSubmit={(e) => {
          e.preventDefault();
          if (valid) reply({ kind: "address", src: trimmed });
        }}
      >
        <label className="flex flex-col gap-1 text-xs text-neutral-400">
          {IMAGE_DIALOG_TEXTS.field}
          <Input autoFocus value={text} placeholder={IMAGE_DIALOG_TEXTS.placeholder} invalid={invalid} onChange={(e) => setText(e.currentTarget.value)} />
        </label>
        {invalid ? <p role="alert" className="text-xs text-red-400">{IMAGE_DIALOG_TEXTS.invalid}</p> : null}
        <div className="flex justify-end gap-2">
          <Button type="button" variant="outline" onClick={() => reply({ kind: "file" })}>{IMAGE_DIALOG_TEXTS.file}</Button>
          <Button type="submit" disabled={!valid}>{IMAGE_DIALOG_TEXTS.add}</Button>
        </div>
      </form>
    </Dialog>
  );
}
