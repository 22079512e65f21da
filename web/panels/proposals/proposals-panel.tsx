// The Proposals section of the properties aside: each screen's rounds of options with their
// status and prompt, comparing a round with its screen, accepting an option as one undoable step,
// and starting a new round on the selected screen.

import { useState, useSyncExternalStore, type FormEvent, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import type { DesignDocument } from "../../document/model";
import type { Round } from "../../document/rounds";
import type { TabContext } from "../../session/design/context";
import { selectLayers } from "../../session/canvas/ui-store";
import { zoomToSelection } from "../../session/editor/view";
import { cn } from "../../shell/kit/cn";
import { InspectorSection } from "../kit/sections";
import { acceptSnippet, newRoundSnippet, roundsByScreen, selectedScreen } from "./model";
import { PROPOSALS_TEXTS as T } from "./texts";

const BUTTON = "h-6 rounded bg-neutral-800 px-2 text-[11px] text-neutral-100 hover:bg-neutral-700 disabled:opacity-40 disabled:hover:bg-neutral-800";
const FIELD = "h-6 min-w-0 flex-1 rounded bg-neutral-800 px-1.5 text-xs text-neutral-100 outline-none placeholder:text-neutral-500";

function useDocument(ctx: TabContext): DesignDocument {
  const { store } = ctx.session;
  return useSyncExternalStore((listener) => store.subscribeDocument(listener), () => store.document());
}

/** Whether the section shows, and its badge: the number of rounds. */
export function useProposals(ctx: TabContext): { shown: boolean; count: number } {
  const doc = useDocument(ctx);
  const selection = useStore(ctx.ui, (s) => s.selection);
  const count = roundsByScreen(doc).reduce((n, s) => n + s.rounds.length, 0);
  return { shown: count > 0 || selectedScreen(doc, selection) !== null, count };
}

function RoundRow({ ctx, round, run, busy }: { ctx: TabContext; round: Round; run: (label: string, snippet: string) => void; busy: boolean }) {
  const doc = ctx.session.store.document();
  const compare = () => {
    const screen = doc.pages.flatMap((p) => p.items).find((i) => i.component === round.screen);
    const page = doc.pages.find((p) => p.items.some((i) => i.id === round.id));
    if (page) ctx.ui.setState({ pageId: page.id });
    selectLayers(ctx.ui, screen ? [screen.id, round.id] : [round.id]);
    zoomToSelection(ctx);
  };
  return (
    <li aria-label={round.name} className="flex flex-col gap-1 rounded border border-neutral-800 p-2">
      <div className="flex items-center gap-2">
        <span className="min-w-0 flex-1 truncate text-xs font-medium text-neutral-100">{round.name}</span>
        <span className={cn("text-[11px]", round.status === "accepted" ? "text-emerald-400" : "text-neutral-400")}>{round.status === "accepted" && round.accepted ? T.accepted(round.accepted) : T.open}</span>
      </div>
      {round.prompt ? <p className="text-[11px] text-neutral-400">{round.prompt}</p> : null}
      <div className="flex flex-wrap gap-1">
        <button type="button" className={BUTTON} onClick={compare}>
          {T.compare}
        </button>
        {round.options.map((o) => (
          <button key={o.number} type="button" className={BUTTON} disabled={busy || round.accepted === o.number} onClick={() => run(T.acceptLabel(o.number), acceptSnippet(round, o.number))}>
            {T.accept(o.number)}
          </button>
        ))}
      </div>
    </li>
  );
}

export function ProposalsPanel({ ctx }: { ctx: TabContext }) {
  const doc = useDocument(ctx);
  const selection = useStore(ctx.ui, (s) => s.selection);
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [asking, setAsking] = useState(false);
  const [prompt, setPrompt] = useState("");
  const screens = roundsByScreen(doc);
  const screen = selectedScreen(doc, selection);
  const tab = { session: ctx.session, ctx };

  const run = (label: string, snippet: string, after?: () => void) => {
    setBusy(true);
    setFailure(null);
    // The snippet runtime loads with the first run.
    import("../../design-api/in-editor").then((m) => m.runInEditor(tab, label, snippet)).then(
      () => after?.(),
      (error: unknown) => setFailure(T.failed(label, error instanceof Error ? error.message : String(error))),
    ).finally(() => setBusy(false));
  };

  const startRound = (event: FormEvent) => {
    event.preventDefault();
    if (!screen || !prompt.trim()) return;
    run(T.newRoundLabel(screen.component), newRoundSnippet(doc, screen, prompt.trim()), () => {
      setPrompt("");
      setAsking(false);
    });
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    setAsking(false);
    setPrompt("");
  };

  return (
    <div className="flex flex-col gap-2 px-3 pb-3 pt-1">
      {screens.map((s) => (
        <section key={s.screen} aria-label={s.screen} className="flex flex-col gap-1">
          <h4 className="text-[11px] font-medium uppercase tracking-wide text-neutral-500">{s.screen}</h4>
          <ul className="flex flex-col gap-1">
            {s.rounds.map((r) => (
              <RoundRow key={r.id} ctx={ctx} round={r} run={run} busy={busy} />
            ))}
          </ul>
        </section>
      ))}
      {failure ? (
        <p role="alert" className="text-[11px] text-red-400">
          {failure}
        </p>
      ) : null}
      {screen ? (
        asking ? (
          <form className="flex gap-1" onSubmit={startRound}>
            <input autoFocus aria-label={T.tryOn(screen.component)} placeholder={T.tryOn(screen.component)} value={prompt} onChange={(e) => setPrompt(e.target.value)} onKeyDown={onKeyDown} className={FIELD} />
            <button type="submit" className={BUTTON} disabled={busy || !prompt.trim()}>
              {T.newRound}
            </button>
          </form>
        ) : (
          <button type="button" className={cn(BUTTON, "self-start")} onClick={() => setAsking(true)}>
            {T.newRound}
          </button>
        )
      ) : (
        <p className="text-[11px] text-neutral-500">{T.noScreen}</p>
      )}
    </div>
  );
}

/** The section, shown when there are rounds or the selected screen may start one, with the number of rounds as its badge. */
export function ProposalsSection({ ctx }: { ctx: TabContext }) {
  const { shown, count } = useProposals(ctx);
  if (!shown) return null;
  return (
    <InspectorSection id="proposals" title={T.title} count={count || undefined}>
      <ProposalsPanel ctx={ctx} />
    </InspectorSection>
  );
}
