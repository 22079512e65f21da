// The small "Link" form that inline text editing asks for an address, hung below the
// selection and kept inside the window.

import { useEffect, useRef, useState, type FormEvent } from "react";
import { useStore } from "zustand";
import { Button, Input } from "../../shell/kit";
import { checkLinkAddress } from "./link";
import { answerLink, linkQuestion, type LinkQuestion } from "./link-question";

export const LINK_TEXTS = {
  form: "Link",
  field: "Link address",
  placeholder: "https://",
  link: "Link",
  remove: "Remove",
  invalid: "Type a web address (example.com), an email address or a page link (#id).",
} as const;

export const LINK_FORM_SIZE = { width: 288, height: 72 } as const;
const GAP = 6;
const MARGIN = 8;

/** Where the form goes: 6 px below the anchor, moved to stay 8 px inside the window. */
export function linkFormPlace(anchor: { x: number; y: number }, window: { width: number; height: number }): { left: number; top: number } {
  const clamp = (value: number, size: number, room: number) => Math.max(MARGIN, Math.min(value, room - size - MARGIN));
  return { left: clamp(anchor.x, LINK_FORM_SIZE.width, window.width), top: clamp(anchor.y + GAP, LINK_FORM_SIZE.height, window.height) };
}

function LinkForm({ question }: { question: LinkQuestion }) {
  const [text, setText] = useState(question.href ?? "");
  const formRef = useRef<HTMLFormElement>(null);
  const fieldRef = useRef<HTMLInputElement>(null);
  const normalised = checkLinkAddress(text);
  const removing = question.href !== null && text.trim() === "";
  const invalid = text.trim() !== "" && normalised === null;

  useEffect(() => {
    fieldRef.current?.focus();
    fieldRef.current?.select();
    const outside = (e: PointerEvent) => {
      if (formRef.current && !formRef.current.contains(e.target as globalThis.Node)) answerLink(question, null);
    };
    // The canvas frame is a window of its own: a press there reaches this one as a blur.
    const left = () => {
      if (document.activeElement instanceof HTMLIFrameElement) answerLink(question, null);
    };
    document.addEventListener("pointerdown", outside, true);
    window.addEventListener("blur", left);
    return () => {
      document.removeEventListener("pointerdown", outside, true);
      window.removeEventListener("blur", left);
    };
  }, [question]);

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (removing) answerLink(question, "");
    else if (normalised !== null) answerLink(question, normalised);
  };
  const place = linkFormPlace(question.anchor, { width: window.innerWidth, height: window.innerHeight });
  return (
    <form
      ref={formRef}
      aria-label={LINK_TEXTS.form}
      onSubmit={submit}
      onKeyDown={(e) => {
        if (e.key !== "Escape") return;
        e.preventDefault();
        e.stopPropagation();
        answerLink(question, null);
      }}
      className="fixed z-50 flex flex-col gap-1 rounded-lg border border-neutral-700 bg-neutral-900 p-1.5 shadow-lg"
      style={{ left: place.left, top: place.top, width: LINK_FORM_SIZE.width, height: LINK_FORM_SIZE.height }}
    >
      <div className="flex items-center gap-2">
        <div className="min-w-0 flex-1">
          <Input
            ref={fieldRef}
            aria-label={LINK_TEXTS.field}
            placeholder={LINK_TEXTS.placeholder}
            value={text}
            invalid={invalid}
            spellCheck={false}
            onChange={(e) => setText(e.target.value)}
          />
        </div>
        <Button type="submit" size="sm" disabled={!removing && normalised === null}>
          {removing ? LINK_TEXTS.remove : LINK_TEXTS.link}
        </Button>
      </div>
      {invalid ? <p className="line-clamp-2 text-[10px] leading-3 text-red-400">{LINK_TEXTS.invalid}</p> : null}
    </form>
  );
}

const keys = new WeakMap<LinkQuestion, number>();
let serial = 0;
// Each question gets a fresh form, with the field preset from it.
function keyOf(question: LinkQuestion): number {
  let key = keys.get(question);
  if (key === undefined) keys.set(question, (key = ++serial));
  return key;
}

/** The link editor, shown while a question is open. */
export function LinkDialog() {
  const question = useStore(linkQuestion, (s) => s.question);
  return question ? <LinkForm key={keyOf(question)} question={question} /> : null;
}
