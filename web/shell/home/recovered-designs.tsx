import { useEffect, useReducer } from "react";
import { useStore } from "zustand";
import { LifeBuoy } from "lucide-react";
import { Button } from "../kit/button";
import { ConfirmButton } from "../kit/confirm";
import { Icon } from "../kit/icon";
import { discardRecovered, openRecovered, recoveredDesigns, recoveryAccess, RECOVERED_TEXTS, type RecoveredDesign } from "./recovered";

/** The recovered designs that no tab shows, followed as tabs open, close and get their files. */
function useShownDesigns(): RecoveredDesign[] {
  const designs = useStore(recoveredDesigns, (s) => s.designs);
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  const access = recoveryAccess();
  useEffect(() => access?.watchOpen(refresh), [access]);
  return access ? designs.filter((d) => !access.isOpen(d.origin)) : designs;
}

function Actions({ design }: { design: RecoveredDesign }) {
  const busy = useStore(recoveredDesigns, (s) => s.opening.includes(design.id));
  return (
    <div className="flex shrink-0 gap-2">
      <Button size="sm" disabled={busy} onClick={() => void openRecovered(design)}>
        {RECOVERED_TEXTS.open}
      </Button>
      <ConfirmButton
        variant="ghost"
        size="sm"
        disabled={busy}
        title={RECOVERED_TEXTS.discardTitle(design.name)}
        description={RECOVERED_TEXTS.discardText}
        confirm={RECOVERED_TEXTS.discard}
        danger
        onConfirm={() => void discardRecovered(design)}
      >
        {RECOVERED_TEXTS.discard}
      </ConfirmButton>
    </div>
  );
}

/** The offer to open what a crash left unsaved; nothing when there is none. */
export function RecoveredDesigns() {
  const designs = useShownDesigns();
  if (designs.length === 0) return null;
  const [only] = designs;
  return (
    <section aria-label="Recovered designs" className="flex flex-col gap-3 rounded-lg border border-amber-700/50 bg-amber-950/30 p-4">
      <div className="flex items-center gap-3">
        <Icon icon={LifeBuoy} size={18} className="shrink-0 text-amber-400" />
        <p className="min-w-0 flex-1 text-sm text-neutral-100">{designs.length === 1 ? RECOVERED_TEXTS.one(only.name) : RECOVERED_TEXTS.several}</p>
        {designs.length === 1 ? <Actions design={only} /> : null}
      </div>
      {designs.length > 1 ? (
        <ul className="flex flex-col divide-y divide-neutral-800 rounded-md border border-neutral-800 bg-neutral-950/60">
          {designs.map((design) => (
            <li key={design.id} aria-label={design.name} className="flex items-center gap-3 px-3 py-2">
              <span className="min-w-0 flex-1 truncate text-sm text-neutral-200">{design.name}</span>
              <Actions design={design} />
            </li>
          ))}
        </ul>
      ) : null}
    </section>
  );
}
