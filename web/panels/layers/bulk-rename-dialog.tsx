// The bulk rename dialog, open while the tab's UI store holds the layers to rename.

import { useMemo, useState, type FormEvent } from "react";
import { useStore } from "zustand";
import type { TabContext } from "../../session/design/context";
import { renameLayers } from "../../session/editor/rename";
import { bulkRenameRows, type BulkRenameSpec } from "../../session/layers/bulk-rename";
import { Button } from "../../shell/kit/button";
import { Dialog } from "../../shell/kit/dialog";
import { Input } from "../../shell/kit/fields";
import { LAYERS_TEXTS } from "./texts";

export const PREVIEW_COUNT = 5;

export function BulkRenameDialog({ ctx }: { ctx: Pick<TabContext, "session" | "ui"> }) {
  const ids = useStore(ctx.ui, (s) => s.bulkRenaming);
  const close = () => ctx.ui.setState({ bulkRenaming: null });
  return (
    <Dialog open={ids !== null} onOpenChange={(open) => !open && close()} title={LAYERS_TEXTS.bulkTitle(ids?.length ?? 0)} description={LAYERS_TEXTS.bulkDescription}>
      {ids ? <BulkRenameForm key={ids.join(" ")} ctx={ctx} ids={ids} close={close} /> : null}
    </Dialog>
  );
}

function Field({ label, value, placeholder, onChange, autoFocus }: { label: string; value: string; placeholder: string; onChange: (v: string) => void; autoFocus?: boolean }) {
  return (
    <label className="grid gap-1 text-xs text-neutral-300">
      {label}
      <Input value={value} placeholder={placeholder} autoFocus={autoFocus} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

function BulkRenameForm({ ctx, ids, close }: { ctx: Pick<TabContext, "session" | "ui">; ids: string[]; close: () => void }) {
  const [spec, setSpec] = useState<BulkRenameSpec>({ pattern: "", find: "", replace: "" });
  const set = (key: keyof BulkRenameSpec) => (value: string) => setSpec((s) => ({ ...s, [key]: value }));
  const planned = useMemo(() => bulkRenameRows(ctx.session.store.document(), ids, spec), [ctx, ids, spec]);
  const preview = planned.slice(0, PREVIEW_COUNT);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const changed = planned.filter((r) => r.to !== r.from).map((r) => ({ id: r.id, name: r.to }));
    if (changed.length > 0) renameLayers(ctx, changed, LAYERS_TEXTS.renameLabel);
    close();
  };
  return (
    <form onSubmit={submit} className="grid gap-3">
      <Field label={LAYERS_TEXTS.renameTo} placeholder={LAYERS_TEXTS.renameToPlaceholder} value={spec.pattern} onChange={set("pattern")} autoFocus />
      <div className="grid grid-cols-2 gap-2">
        <Field label={LAYERS_TEXTS.find} placeholder={LAYERS_TEXTS.findPlaceholder} value={spec.find} onChange={set("find")} />
        <Field label={LAYERS_TEXTS.replaceWith} placeholder={LAYERS_TEXTS.replacePlaceholder} value={spec.replace} onChange={set("replace")} />
      </div>
      <ul aria-label="Preview" className="grid gap-0.5 rounded border border-neutral-800 bg-neutral-950 p-2 text-xs">
        {preview.map((r) => (
          <li key={r.id} className="flex min-w-0 gap-1.5">
            <span className="truncate text-neutral-400">{r.from}</span>
            <span className="text-neutral-500">{LAYERS_TEXTS.to}</span>
            <span className="truncate text-neutral-100">{r.to}</span>
          </li>
        ))}
        {planned.length > PREVIEW_COUNT ? <li className="text-neutral-500">{LAYERS_TEXTS.andMore(planned.length - PREVIEW_COUNT)}</li> : null}
      </ul>
      <div className="flex justify-end gap-2">
        <Button variant="ghost" size="sm" onClick={close}>
          {LAYERS_TEXTS.cancel}
        </Button>
        <Button type="submit" size="sm">
          {LAYERS_TEXTS.rename}
        </Button>
      </div>
    </form>
  );
}
