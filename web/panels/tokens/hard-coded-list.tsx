// The list of hard-coded values the last check found for this tab's session.

import { X } from "lucide-react";
import { useStore } from "zustand";
import type { TabContext } from "../../session/design/context";
import { selectLayers } from "../../session/canvas/ui-store";
import { Icon } from "../../shell/kit/icon";
import { closeHardCoded, findingTarget, hardCoded, useTokens, HARD_CODED_TEXTS as T } from "./hard-coded";

const BUTTON = "h-6 rounded bg-neutral-800 px-2 text-[11px] text-neutral-200 hover:bg-neutral-700 disabled:opacity-50";

export function HardCodedList({ ctx }: { ctx: TabContext }) {
  const { session, values, busy } = useStore(hardCoded);
  if (values === null || session !== ctx.session) return null;
  return (
    <section aria-label={T.title} className="mx-3 mb-2 flex flex-col gap-1 rounded-md border border-neutral-800 p-2">
      <div className="flex items-center justify-between">
        <span className="text-xs font-medium text-neutral-200">{T.title}</span>
        <button type="button" aria-label={T.close} title={T.close} onClick={closeHardCoded} className="text-neutral-400 hover:text-neutral-100">
          <Icon icon={X} />
        </button>
      </div>
      {values.length === 0 ? <p className="text-xs text-neutral-500">{T.empty}</p> : null}
      <ul className="flex flex-col gap-1">
        {values.map((v, i) => (
          <li key={`${v.value}:${i}`} className="flex flex-col text-[11px]">
            <span className="flex min-w-0 gap-1">
              <span className="truncate font-mono text-neutral-200">{v.value}</span>
              <span className="text-neutral-500">{T.to}</span>
              <span className="truncate font-mono text-sky-300">{findingTarget(v)}</span>
            </span>
            <button type="button" onClick={() => selectLayers(ctx.ui, v.layers)} className="self-start text-neutral-400 underline-offset-2 hover:underline">
              {T.uses(v.uses, v.layers.length)}
            </button>
          </li>
        ))}
      </ul>
      {values.length > 0 ? (
        <button type="button" disabled={busy} onClick={() => void useTokens(ctx)} className={`${BUTTON} self-end`}>{T.apply}</button>
      ) : null}
    </section>
  );
}
