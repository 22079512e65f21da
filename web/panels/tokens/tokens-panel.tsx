// The Tokens section of the properties aside: the theme's tokens by group under a search and a
// kind filter, each row editable in place, the mode sets with their overrides, and new modes.

import { useEffect, useMemo, useState, useSyncExternalStore, type FormEvent, type KeyboardEvent } from "react";
import { Plus, X } from "lucide-react";
import { classEngineFor, type ClassEngine } from "../../document/class-engine";
import type { DesignDocument, ModeSet, NodeId, Theme, Token } from "../../document/model";
import { printTheme, tokenGroupOf, type TokenKind } from "../../document/theme";
import type { TabContext } from "../../session/design/context";
import { selectLayers } from "../../session/canvas/ui-store";
import { notAvailable, service } from "../../shell/services";
import { revealSection } from "../../shell/preferences";
import { Icon } from "../../shell/kit/icon";
import { cn } from "../../shell/kit/cn";
import { PanelSearch } from "../kit/search-field";
import { tokenEdits } from "./edits";
import { KIND_FILTERS, layersToSelect, overridableTokens, tokenGroups, usageMap, usageReader, type TokenGroup, type UsageMap } from "./model";
import { TokenRow } from "./token-row";
import { TOKENS_TEXTS as T } from "./texts";
import { findHardCodedValues, hardCoded } from "./hard-coded";
import { HardCodedList } from "./hard-coded-list";
import { ImportCSSDialog } from "./import-css-dialog";
import { useStore } from "zustand";

const BUTTON = "h-6 rounded bg-neutral-800 px-2 text-[11px] text-neutral-100 hover:bg-neutral-700 disabled:opacity-50";
const FIELD = "h-6 min-w-0 flex-1 rounded bg-neutral-800 px-1.5 text-xs text-neutral-100 outline-none placeholder:text-neutral-500";
const NONE: readonly NodeId[] = [];

function useDocument(ctx: TabContext): DesignDocument {
  const { store } = ctx.session;
  return useSyncExternalStore((listener) => store.subscribeDocument(listener), () => store.document());
}

/** The class engine of the design's theme; the last one stays while a changed theme's engine builds. */
function useThemeEngine(theme: Theme): ClassEngine | null {
  const css = useMemo(() => printTheme(theme), [theme]);
  const [engine, setEngine] = useState<ClassEngine | null>(null);
  useEffect(() => {
    let live = true;
    classEngineFor(css).then((built) => live && setEngine(built), () => undefined);
    return () => {
      live = false;
    };
  }, [css]);
  return engine;
}

function useUsage(doc: DesignDocument): UsageMap {
  const engine = useThemeEngine(doc.theme);
  const read = useMemo(() => (engine ? usageReader(engine) : null), [engine]);
  return useMemo(() => (read ? usageMap(doc, read) : new Map()), [doc, read]);
}

function selectTokenLayers(ctx: TabContext, ids: readonly NodeId[]): void {
  const target = layersToSelect(ctx.session.store.document(), ids);
  if (!target) return;
  ctx.ui.setState({ pageId: target.pageId });
  selectLayers(ctx.ui, target.ids);
}

function Group({ ctx, group, tokens, usage }: { ctx: TabContext; group: TokenGroup; tokens: readonly Token[]; usage: UsageMap }) {
  const colours = useMemo(() => tokens.filter((t) => tokenGroupOf(t.name)?.namespace === "color"), [tokens]);
  return (
    <section aria-label={group.title} className="border-b border-neutral-800 py-1">
      <div className="flex h-7 items-center gap-1 px-3">
        <h3 className="min-w-0 flex-1 truncate text-xs font-medium text-neutral-200">{group.title}</h3>
        <span className="text-[11px] tabular-nums text-neutral-500">{group.tokens.length}</span>
        {group.namespace !== undefined && group.sample !== undefined ? (
          <button
            type="button"
            aria-label={T.add(group.title)}
            title={T.add(group.title)}
            onClick={() => tokenEdits.add(ctx, group.namespace!, group.sample!)}
            className="flex size-5 items-center justify-center rounded text-neutral-400 hover:bg-neutral-700 hover:text-neutral-100"
          >
            <Icon icon={Plus} />
          </button>
        ) : null}
      </div>
      <ul className="flex flex-col px-2">
        {group.tokens.map((token) => {
          const uses = usage.get(token.name) ?? NONE;
          return (
            <TokenRow
              key={token.name}
              token={token}
              namespace={group.namespace}
              colourTokens={colours}
              uses={uses.length}
              onRename={(to) => tokenEdits.rename(ctx, token.name, to)}
              onChange={(value, mergeKey) => tokenEdits.change(ctx, token.name, value, mergeKey)}
              onSelectLayers={() => selectTokenLayers(ctx, uses)}
              onRemove={{ label: T.menuDelete, run: () => tokenEdits.remove(ctx, token.name) }}
            />
          );
        })}
      </ul>
    </section>
  );
}

function ModeSection({ ctx, set, theme, usage }: { ctx: TabContext; set: ModeSet; theme: Theme; usage: UsageMap }) {
  const colours = theme.tokens.filter((t) => tokenGroupOf(t.name)?.namespace === "color");
  return (
    <section aria-label={T.modeSet(set.attribute)} className="border-b border-neutral-800 py-1">
      <h3 className="flex h-7 items-center px-3 font-mono text-xs text-neutral-200">{T.modeSet(set.attribute)}</h3>
      {set.modes.map((mode) => {
        const free = overridableTokens(theme, set.attribute, mode.value);
        return (
          <div key={mode.value} className="pb-1">
            <div className="flex h-6 items-center gap-1 px-3">
              <span className="min-w-0 flex-1 truncate text-xs text-neutral-300">{mode.value}</span>
              <button
                type="button"
                aria-label={T.removeMode(mode.value)}
                title={T.removeMode(mode.value)}
                onClick={() => tokenEdits.removeMode(ctx, set.attribute, mode.value)}
                className="flex size-5 items-center justify-center rounded text-neutral-500 hover:bg-neutral-700 hover:text-neutral-100"
              >
                <Icon icon={X} />
              </button>
            </div>
            <ul className="flex flex-col px-2">
              {mode.overrides.map((o) => {
                const uses = usage.get(o.name) ?? NONE;
                return (
                  <TokenRow
                    key={o.name}
                    token={o}
                    namespace={tokenGroupOf(o.name)?.namespace}
                    colourTokens={colours}
                    uses={uses.length}
                    onChange={(value, mergeKey) => tokenEdits.changeModeValue(ctx, set.attribute, mode.value, o.name, value, mergeKey)}
                    onSelectLayers={() => selectTokenLayers(ctx, uses)}
                    onRemove={{ label: T.menuRemoveOverride, run: () => tokenEdits.removeModeValue(ctx, set.attribute, mode.value, o.name) }}
                  />
                );
              })}
            </ul>
            {free.length > 0 ? (
              <div className="px-3 pt-1">
                <select
                  aria-label={T.overrideIn(mode.value)}
                  value=""
                  onChange={(e) => e.target.value && tokenEdits.addModeValue(ctx, set.attribute, mode.value, e.target.value)}
                  className={cn(FIELD, "w-full")}
                >
                  <option value="">{T.overridePlaceholder}</option>
                  {free.map((t) => <option key={t.name} value={t.name}>{t.name}</option>)}
                </select>
              </div>
            ) : null}
          </div>
        );
      })}
    </section>
  );
}

function NewMode({ ctx }: { ctx: TabContext }) {
  const [attribute, setAttribute] = useState("theme");
  const [name, setName] = useState("");
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (tokenEdits.addMode(ctx, attribute.trim(), name.trim())) setName("");
  };
  return (
    <section aria-label={T.newMode} className="py-1">
      <h3 className="flex h-7 items-center px-3 text-xs font-medium text-neutral-200">{T.newMode}</h3>
      <form onSubmit={submit} className="flex gap-1 px-3 pb-2">
        <input aria-label={T.modeAttribute} value={attribute} onChange={(e) => setAttribute(e.target.value)} className={FIELD} />
        <input aria-label={T.modeName} placeholder={T.modeNamePlaceholder} value={name} onChange={(e) => setName(e.target.value)} className={FIELD} />
        <button type="submit" disabled={attribute.trim() === "" || name.trim() === ""} className={BUTTON}>{T.addMode}</button>
      </form>
    </section>
  );
}

export function TokensPanel({ ctx }: { ctx: TabContext }) {
  const doc = useDocument(ctx);
  const theme = doc.theme;
  const usage = useUsage(doc);
  const [query, setQuery] = useState("");
  const [kind, setKind] = useState<TokenKind | null>(null);
  const groups = useMemo(() => tokenGroups(theme.tokens, query, kind), [theme.tokens, query, kind]);
  const searching = query.trim().replace(/^--/, "") !== "";
  const checking = useStore(hardCoded, (s) => s.busy);
  const [importing, setImporting] = useState(false);
  const openImport = () => {
    if (!service("runDesignSnippet")) {
      notAvailable(T.importCss);
      return;
    }
    ctx.ui.setState({ inspectorHidden: false });
    revealSection("tokens");
    setImporting(true);
  };
  const onSearchKey = (event: KeyboardEvent) => {
    if (event.key === "Escape" && query !== "") {
      event.preventDefault();
      event.stopPropagation();
      setQuery("");
    }
  };
  return (
    <div className="flex flex-col">
      <div role="group" aria-label={T.actions} className="flex flex-wrap gap-1 px-3 pb-2">
        <button type="button" className={BUTTON} disabled={checking} onClick={() => void findHardCodedValues(ctx)}>{T.findHardCoded}</button>
        <button type="button" className={BUTTON} onClick={openImport}>{T.importCss}</button>
      </div>
      <ImportCSSDialog ctx={ctx} open={importing} onClose={() => setImporting(false)} />
      <HardCodedList ctx={ctx} />
      <div className="flex flex-col gap-1.5 px-3 pb-2" onKeyDown={onSearchKey}>
        <PanelSearch label={T.search} value={query} onChange={setQuery} />
        <div role="group" aria-label={T.kind} className="flex flex-wrap gap-1">
          {KIND_FILTERS.map((f) => (
            <button
              key={f.kind}
              type="button"
              aria-pressed={kind === f.kind}
              onClick={() => setKind(kind === f.kind ? null : f.kind)}
              className={cn("h-5 rounded px-1.5 text-[11px]", kind === f.kind ? "bg-sky-600 text-white" : "bg-neutral-800 text-neutral-300 hover:bg-neutral-700")}
            >
              {f.label}
            </button>
          ))}
        </div>
      </div>
      {searching && groups.length === 0 ? <p className="px-3 py-2 text-xs text-neutral-500">{T.noResult(query.trim())}</p> : null}
      {groups.map((group) => <Group key={group.title} ctx={ctx} group={group} tokens={theme.tokens} usage={usage} />)}
      {!searching && kind === null ? (
        <>
          {theme.modes.map((set) => <ModeSection key={set.attribute} ctx={ctx} set={set} theme={theme} usage={usage} />)}
          <NewMode ctx={ctx} />
        </>
      ) : null}
    </div>
  );
}
