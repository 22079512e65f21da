// The dialog "Import tokens from CSS": pasted CSS text goes to ImportTokens as one history entry;
// a failure stays in the dialog with the first line of its message.

import { useRef, useState } from "react";
import { useStore } from "zustand";
import type { TabContext } from "../../session/design/context";
import { Button } from "../../shell/kit/button";
import { Dialog } from "../../shell/kit/dialog";
import { showToast, toasts } from "../../shell/kit/toasts";
import { IMPORT_CSS_TEXTS as T, importCSSTokens } from "./import-css";

function announce(count: number, warnings: string[]): void {
  const title = T.imported(count);
  // Names a token cannot have were left out: the notice says which, so nothing goes missing unseen.
  if (warnings.length === 0) toasts.info(title);
  else showToast({ id: `warning:${title}`, title, type: "warning", timeout: 10_000, detail: warnings.join("\n") });
}

export function ImportCSSDialog({ ctx, open, onClose }: { ctx: TabContext; open: boolean; onClose: () => void }) {
  const [text, setText] = useState("");
  const [working, setWorking] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const readOnly = useStore(ctx.ui, (s) => s.readOnly !== null);
  const shown = useRef(open);
  shown.current = open;
  const close = () => {
    setText("");
    setFailure(null);
    onClose();
  };
  const submit = async () => {
    if (working || readOnly || text.trim() === "") return;
    setWorking(true);
    setFailure(null);
    const outcome = await importCSSTokens(ctx, text);
    setWorking(false);
    if (!outcome.ok) {
      // Closed while it ran: the failure cannot show in the dialog, so it comes as a notice.
      if (shown.current) setFailure(outcome.message);
      else toasts.error(T.failed, new Error(outcome.message));
      return;
    }
    announce(outcome.count, outcome.warnings);
    if (shown.current) close();
  };
  return (
    <Dialog open={open} onOpenChange={(next) => (next ? undefined : close())} title={T.title} description={T.description} width="sm:w-[32rem] sm:max-w-[calc(100vw-2rem)]">
      <form
        className="flex flex-col gap-3"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <label className="flex flex-col gap-1 text-xs text-neutral-400">
          {T.field}
          <textarea
            autoFocus
            aria-label={T.field}
            rows={10}
            spellCheck={false}
            value={text}
            placeholder={T.placeholder}
            onChange={(e) => setText(e.currentTarget.value)}
            aria-invalid={failure !== null || undefined}
            className="w-full resize-y rounded-md border border-neutral-700 bg-neutral-900 p-2 font-mono text-xs text-neutral-100 outline-none placeholder:text-neutral-500 focus:border-sky-500 aria-[invalid]:border-red-500"
          />
        </label>
        {failure !== null ? <p role="alert" className="text-xs text-red-400">{failure}</p> : null}
        <div className="flex justify-end gap-2">
          <Button type="button" variant="outline" onClick={close}>{T.cancel}</Button>
          <Button type="submit" disabled={working || readOnly || text.trim() === ""}>{T.import}</Button>
        </div>
      </form>
    </Dialog>
  );
}
