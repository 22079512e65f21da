// The Components panel: the design's components grouped by page and folder, each inserted
// at the centre of the view or dragged onto the canvas, a way to the main component, the
// kits, and the forms that make the selected layer a component or expose it as a prop.

import { useMemo, useState, useSyncExternalStore, type DragEvent, type FormEvent } from "react";
import { Component as ComponentIcon, Crosshair } from "lucide-react";
import { useStore } from "zustand";
import {
  EXPOSE_KINDS, expose, exposableKinds, groupComponents, insertableComponents, uniquePropName, type ExposeKind, type InsertableComponent,
} from "../../document/components";
import { makeComponent } from "../../document/edits";
import type { TabContext } from "../../session/design/context";
import { COMPONENT_MIME, insertInstanceAtCentre } from "../../session/drawing";
import { goToMainComponent } from "../../session/editor/components";
import { tryEdit } from "../../session/editing/apply";
import { layerElementOf, suggestedComponentName } from "../../session/editing/queries";
import { setHover } from "../../session/canvas/ui-store";
import { Icon } from "../../shell/kit/icon";
import { toasts } from "../../shell/kit/toasts";
import { createLogger } from "../../shell/log";
import { Section } from "../kit/sections";
import { COMPONENTS_TEXTS as T, KITS } from "./texts";
import { PanelSearch } from "../kit/search-field";
import { componentPictures } from "./pictures";
import { addKit, kitFailure } from "./kits";
import type { DesignDocument } from "../../document/model";

const FIELD = "h-7 min-w-0 flex-1 rounded bg-neutral-800 px-2 text-xs text-neutral-100 outline-none placeholder:text-neutral-500";
const BUTTON = "h-7 rounded bg-neutral-800 px-2 text-xs text-neutral-100 hover:bg-neutral-700 disabled:opacity-50";
const log = createLogger("ComponentsPanel");
export const MAKE_COMPONENT_LABEL = "Make component";
export const EXPOSE_LABEL = "Expose as prop";

function useDocument(ctx: TabContext) {
  const { store } = ctx.session;
  return useSyncExternalStore((listener) => store.subscribeDocument(listener), () => store.document());
}

/** What a row carries when dragged: the name, and its TSX as plain text. */
export function componentDragData(name: string): Record<string, string> {
  return { [COMPONENT_MIME]: name, "text/plain": `<${name} />` };
}

/** The component's picture once drawn; its icon until then, marked busy while it waits. */
function Picture({ doc, name }: { doc: DesignDocument; name: string }) {
  useSyncExternalStore(componentPictures.version.subscribe, componentPictures.version.getState);
  const url = componentPictures.picture(doc, name);
  const busy = url === undefined && componentPictures.waiting(name);
  return (
    <span aria-busy={busy || undefined} data-picture={url ? "drawn" : url === "" ? "none" : "waiting"} className="flex size-8 shrink-0 items-center justify-center overflow-hidden rounded bg-neutral-800 text-violet-300">
      {url ? <img src={url} alt="" className="max-h-full max-w-full object-contain" /> : <Icon icon={ComponentIcon} />}
    </span>
  );
}

function Row({ ctx, doc, entry }: { ctx: TabContext; doc: DesignDocument; entry: InsertableComponent }) {
  const selected = useStore(ctx.ui, (s) => entry.rootId !== null && s.selection.length === 1 && s.selection[0] === entry.rootId);
  const onDragStart = (event: DragEvent) => {
    for (const [type, value] of Object.entries(componentDragData(entry.name))) event.dataTransfer.setData(type, value);
    event.dataTransfer.effectAllowed = "copy";
  };
  const hover = (entering: boolean) => entry.rootId !== null && setHover(ctx.ui, entry.rootId, entering);
  return (
    <li
      draggable={!entry.locked}
      onDragStart={entry.locked ? undefined : onDragStart}
      onPointerEnter={() => hover(true)}
      onPointerLeave={() => hover(false)}
      aria-selected={selected}
      data-component={entry.name}
      className={`flex items-center gap-1 rounded px-1 ${selected ? "bg-neutral-800" : "hover:bg-neutral-800/60"}`}
    >
      <button
        type="button"
        aria-label={entry.locked ? T.locked(entry.label) : T.insert(entry.label)}
        title={entry.locked ? T.lockedHint : T.insertHint}
        disabled={entry.locked}
        onClick={() => insertInstanceAtCentre(ctx, entry.name)}
        className="flex min-w-0 flex-1 items-center gap-2 py-1 text-left disabled:opacity-60"
      >
        <Picture doc={doc} name={entry.name} />
        <span className="flex min-w-0 flex-col">
          <span className="truncate text-xs text-neutral-100">{entry.label}</span>
          <span className="text-[11px] text-neutral-500">{T.uses(entry.uses)}</span>
        </span>
      </button>
      <button
        type="button"
        aria-label={T.goTo(entry.label)}
        title={T.goToHint}
        disabled={entry.rootId === null}
        onClick={() => goToMainComponent(ctx, entry.name)}
        className="flex size-6 items-center justify-center rounded text-neutral-400 hover:bg-neutral-700 hover:text-neutral-100 disabled:opacity-40"
      >
        <Icon icon={Crosshair} />
      </button>
    </li>
  );
}

function Kits({ ctx }: { ctx: TabContext }) {
  const [busy, setBusy] = useState<string | null>(null);
  const add = (kit: (typeof KITS)[number]) => {
    setBusy(kit.id);
    addKit(ctx, kit.id).then(
      ({ components, changed }) => toasts.info(changed ? T.kitAdded(kit.label, components) : T.kitPresent(kit.label)),
      (error: unknown) => {
        log.warn(`Could not add the ${kit.id} kit:`, error);
        toasts.error(T.kitFailed(kit.label, kitFailure(error)));
      },
    ).finally(() => setBusy(null));
  };
  return (
    <Section id="components:kits" title={T.kitTitle}>
      <p className="px-3 pb-2 text-xs text-neutral-400">{T.kitText}</p>
      <div className="flex gap-2 px-3 pb-2">
        {KITS.map((kit) => (
          <button key={kit.id} type="button" className={BUTTON} disabled={busy !== null} aria-busy={busy === kit.id || undefined} onClick={() => add(kit)}>
            {busy === kit.id ? T.kitBusy(kit.label) : kit.label}
          </button>
        ))}
      </div>
    </Section>
  );
}

function MakeComponent({ ctx, layerId }: { ctx: TabContext; layerId: string }) {
  const doc = useDocument(ctx);
  const [name, setName] = useState("");
  const placeholder = suggestedComponentName(doc);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const chosen = name.trim() || placeholder;
    const id = layerElementOf(doc, layerId)?.id ?? layerId;
    if (tryEdit(ctx, MAKE_COMPONENT_LABEL, () => makeComponent(ctx.session.store.document(), id, chosen))) setName("");
  };
  return (
    <Section id="components:make" title={T.makeTitle}>
      <form onSubmit={submit} className="flex gap-2 px-3 pb-2">
        <input aria-label={T.makeField} placeholder={placeholder} value={name} onChange={(e) => setName(e.target.value)} className={FIELD} />
        <button type="submit" className={BUTTON}>{T.make}</button>
      </form>
    </Section>
  );
}

function ExposeProp({ ctx, layerId, kinds }: { ctx: TabContext; layerId: string; kinds: ExposeKind[] }) {
  const doc = useDocument(ctx);
  const [kind, setKind] = useState<ExposeKind>(kinds[0]);
  const [name, setName] = useState("");
  const current = kinds.includes(kind) ? kind : kinds[0];
  const placeholder = uniquePropName(doc, layerId, current);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const prop = name.trim() || placeholder;
    if (tryEdit(ctx, EXPOSE_LABEL, () => expose(ctx.session.store.document(), layerId, current, prop))) setName("");
  };
  return (
    <Section id="components:expose" title={T.exposeTitle}>
      <form onSubmit={submit} className="flex flex-col gap-2 px-3 pb-2">
        <select aria-label={T.exposeWhat} value={current} onChange={(e) => setKind(e.target.value as ExposeKind)} className={FIELD}>
          {kinds.map((k) => <option key={k} value={k}>{EXPOSE_KINDS[k].label}</option>)}
        </select>
        <div className="flex gap-2">
          <input aria-label={T.propName} placeholder={placeholder} value={name} onChange={(e) => setName(e.target.value)} className={FIELD} />
          <button type="submit" className={BUTTON}>{T.expose(EXPOSE_KINDS[current].label)}</button>
        </div>
      </form>
    </Section>
  );
}

export function ComponentsPanel({ ctx }: { ctx: TabContext }) {
  const doc = useDocument(ctx);
  const [query, setQuery] = useState("");
  const entries = useMemo(() => insertableComponents(doc), [doc]);
  const groups = useMemo(() => groupComponents(entries, query), [entries, query]);
  const selection = useStore(ctx.ui, (s) => s.selection);
  const layerId = selection.length === 1 ? selection[0] : null;
  const node = layerId === null ? undefined : doc.nodes.get(layerId);
  const kinds = layerId === null ? [] : exposableKinds(doc, layerId);

  return (
    <div className="flex min-h-0 flex-col">
      {entries.length === 0 ? (
        <Section id="components:list" title={T.title}>
          <p className="px-3 pb-2 text-xs text-neutral-400">{T.empty}</p>
        </Section>
      ) : (
        <>
          <div className="p-2">
            <PanelSearch label={T.search} value={query} onChange={setQuery} />
          </div>
          {groups.length === 0 ? <p className="px-3 py-2 text-xs text-neutral-500">{T.noMatch(query)}</p> : null}
          {groups.map((group) => (
            <Section key={group.title} id={`components:${group.title}`} title={group.title}>
              <ul className="flex flex-col gap-0.5 px-2 pb-1">
                {group.entries.map((entry) => <Row key={entry.name} ctx={ctx} doc={doc} entry={entry} />)}
              </ul>
            </Section>
          ))}
        </>
      )}
      <Kits ctx={ctx} />
      {node && node.parentId !== null && layerId !== null ? <MakeComponent ctx={ctx} layerId={layerId} /> : null}
      {kinds.length > 0 && layerId !== null ? <ExposeProp key={layerId} ctx={ctx} layerId={layerId} kinds={kinds} /> : null}
    </div>
  );
}
