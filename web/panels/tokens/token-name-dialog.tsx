// The make-token question's dialog: the token's name for a layer's value; cancelling or
// closing answers nothing.

import { useState } from "react";
import { useStore } from "zustand";
import { TOKEN_PROPERTIES, type TokenProperty } from "../../document/make-token";
import { tokenNameQuestion } from "../../session/editor/make-token";
import { Button } from "../../shell/kit/button";
import { Dialog } from "../../shell/kit/dialog";
import { Input } from "../../shell/kit/fields";

export const TOKEN_NAME_TEXTS = {
  titles: { color: "Make colour token", spacing: "Make spacing token", radius: "Make radius token" } as Record<string, string>,
  title: "Make token",
  description: (value: string) => `The value ${value} becomes a token, and the layer uses the token.`,
  field: "Token name",
  placeholder: "brand",
  cancel: "Cancel",
  make: "Make token",
} as const;
const T = TOKEN_NAME_TEXTS;

export function tokenDialogTitle(source: TokenProperty): string {
  return T.titles[TOKEN_PROPERTIES[source].namespace] ?? T.title;
}

export function TokenNameDialog() {
  const question = useStore(tokenNameQuestion, (s) => s.question);
  const [text, setText] = useState("");
  const reply = (name: string | null) => {
    setText("");
    question?.answer(name);
  };
  if (!question) return null;
  const namespace = TOKEN_PROPERTIES[question.source].namespace;
  return (
    <Dialog open onOpenChange={(open) => (open ? undefined : reply(null))} title={tokenDialogTitle(question.source)} description={T.description(question.value)}>
      <form
        className="flex flex-col gap-3"
        onSubmit={(e) => {
          e.preventDefault();
          if (text.trim() !== "") reply(text.trim());
        }}
      >
        <label className="flex flex-col gap-1 text-xs text-neutral-400">
          {T.field}
          <span className="flex items-center gap-2">
            {namespace === "color" ? <span aria-hidden className="size-5 shrink-0 rounded border border-neutral-700" style={{ background: question.value }} /> : null}
            <span className="font-mono text-neutral-500">{`--${namespace}-`}</span>
            <Input autoFocus aria-label={T.field} value={text} placeholder={T.placeholder} onChange={(e) => setText(e.currentTarget.value)} />
          </span>
        </label>
        <div className="flex justify-end gap-2">
          <Button type="button" variant="outline" onClick={() => reply(null)}>{T.cancel}</Button>
          <Button type="submit" disabled={text.trim() === ""}>{T.make}</Button>
        </div>
      </form>
    </Dialog>
  );
}
