// The component workbench: pick a component, set its props with controls, see its stories on
// the stage, and keep a set of values as a story on the "Stories" page.

import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type FormEvent } from "react";
import { useStore } from "zustand";
import type { Component, DesignDocument, Literal } from "../../document/model";
import {
  deleteStory, editableProps, nonDefaultValues, propDefaults, renameStory, saveStory, storiesOf, storiesPage, updateStory, valuesLabel, type Story,
} from "../../document/stories";
import type { TabContext } from "../../session/design/context";
import { tryEdit } from "../../session/editing/apply";
import { createComponent } from "../../session/editor/arrange";
import { goToMainComponent } from "../../session/editor/components";
import { Button } from "../../shell/kit/button";
import { Dialog } from "../../shell/kit/dialog";
import { MenuButton } from "../../shell/kit/menu-button";
import { toasts } from "../../shell/kit/toasts";
import { runMenuAction } from "../../shell/menus/actions";
import { notAvailable } from "../../shell/services";
import { currentComponent, currentValues, filterComponents, selectedTile, stageStories, workbenchComponents } from "./controls";
import { PropRow } from "./prop-row";
import { StoriesStage } from "./stage";
import {
  STAGE_BACKGROUNDS, STAGE_WIDTHS, closeWorkbench, selectStory, setComponentFilter, setControl, setStageSettings, setStoryKey, stageSettings, workbench,
  type StageBackground, type StageWidth,
} from "./state";
import { STORY_EDIT_LABELS as L, WORKBENCH_TEXTS as T } from "./texts";

const FIELD = "h-7 w-full min-w-0 rounded bg-neutral-800 px-2 text-xs text-neutral-100 outline-none placeholder:text-neutral-500 focus:ring-1 focus:ring-sky-500";
const SIZE = "sm:h-[86vh] sm:w-[min(1200px,96vw)] sm:max-w-none";
const FULL = "sm:h-[calc(100vh-16px)] sm:w-[calc(100vw-16px)] sm:max-w-none";

function useDocument(ctx: TabContext): DesignDocument {
  const { store } = ctx.session;
  return useSyncExternalStore((listener) => store.subscribeDocument(listener), () => store.document());
}

/** Selects a component with its default values. */
const chooseComponent = (component: Component) => selectStory(component.name, propDefaults(component));

function StoryName({ initial, onDone }: { initial: string; onDone: (name: string | null) => void }) {
  const [text, setText] = useState(initial);
  const done = useRef(false);
  const finish = (name: string | null) => {
    if (done.current) return;
    done.current = true;
    onDone(name);
  };
  return (
    <input
      autoFocus
      aria-label={T.storyName}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onFocus={(e) => e.currentTarget.select()}
      onKeyDown={(e) => {
        if (e.key === "Enter") finish(text);
        else if (e.key === "Escape") {
          e.stopPropagation();
          e.preventDefault();
          finish(null);
        }
      }}
      onBlur={() => finish(text !== initial ? text : null)}
      className={FIELD}
    />
  );
}

function StoryEntry({ ctx, component, story, values, selected }: { ctx: TabContext; component: Component; story: Story; values: Record<string, Literal>; selected: boolean }) {
  const [renaming, setRenaming] = useState(false);
  const defaults = propDefaults(component);
  const itemId = story.itemId;
  if (renaming && itemId) {
    return (
      <li>
        <StoryName
          initial={story.label}
          onDone={(name) => {
            setRenaming(false);
            if (name !== null) tryEdit(ctx, L.rename, () => renameStory(ctx.session.store.document(), itemId, name));
          }}
        />
      </li>
    );
  }
  return (
    <li className="flex items-center gap-1">
      <button
        type="button"
        aria-pressed={selected}
        onClick={() => selectStory(component.name, { ...defaults, ...story.props }, story.key)}
        className={`min-w-0 flex-1 truncate rounded px-2 py-1 text-left text-xs ${selected ? "bg-neutral-800 text-sky-300" : "text-neutral-300 hover:bg-neutral-800/60"}`}
      >
        {story.label}
        {story.saved ? <span className="text-neutral-500">{T.saved}</span> : null}
      </button>
      {story.onStoriesPage && itemId ? (
        <MenuButton
          label={T.storyActions(story.label)}
          align="end"
          className="h-6 rounded px-1 text-neutral-400 hover:bg-neutral-800"
          items={() => [
            { label: T.rename, run: () => setRenaming(true) },
            { label: T.update, run: () => tryEdit(ctx, L.update, () => updateStory(ctx.session.store.document(), itemId, nonDefaultValues(component, values))) },
            {
              label: T.delete,
              run: () => {
                if (tryEdit(ctx, L.delete, () => deleteStory(ctx.session.store.document(), itemId)) && workbench.getState().story === story.key) setStoryKey(null);
              },
            },
          ]}
        >
          ⋯
        </MenuButton>
      ) : null}
    </li>
  );
}

function ComponentsList({ ctx, doc, current, values }: { ctx: TabContext; doc: DesignDocument; current: Component; values: Record<string, Literal> }) {
  const filter = useStore(workbench, (s) => s.filter);
  const storyKey = useStore(workbench, (s) => s.story);
  const names = filterComponents(workbenchComponents(doc), filter);
  const stories = useMemo(() => storiesOf(doc, current.name), [doc, current.name]);
  return (
    <nav aria-label={T.componentsList} className="flex min-h-0 w-[200px] shrink-0 flex-col gap-2 overflow-y-auto">
      <input aria-label={T.filterLabel} placeholder={T.filterPlaceholder} value={filter} onChange={(e) => setComponentFilter(e.target.value)} className={FIELD} />
      {names.length === 0 ? <p className="px-1 text-xs text-neutral-500">{T.noMatch}</p> : null}
      <ul className="flex flex-col gap-0.5">
        {names.map((name) => (
          <li key={name}>
            <button
              type="button"
              aria-current={name === current.name ? "true" : undefined}
              onClick={() => chooseComponent(doc.components.get(name)!)}
              className={`w-full truncate rounded px-2 py-1 text-left text-xs ${name === current.name ? "bg-neutral-800 text-neutral-100" : "text-neutral-300 hover:bg-neutral-800/60"}`}
            >
              {name}
            </button>
            {name === current.name ? (
              <ul aria-label={T.storiesOf(name)} className="ml-2 flex flex-col gap-0.5 border-l border-neutral-800 pl-1">
                {stories.map((story) => (
                  <StoryEntry key={story.key} ctx={ctx} component={current} story={story} values={values} selected={storyKey === story.key} />
                ))}
              </ul>
            ) : null}
          </li>
        ))}
      </ul>
    </nav>
  );
}

function SaveStoryForm({ suggested, onSave, onCancel }: { suggested: string; onSave: (name: string) => void; onCancel: () => void }) {
  const [name, setName] = useState(suggested);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave(name.trim() || suggested);
  };
  return (
    <form onSubmit={submit} className="flex flex-col gap-2 rounded-md border border-neutral-800 p-2">
      <label className="flex flex-col gap-1 text-xs text-neutral-400">
        {T.storyName}
        <input autoFocus aria-label={T.storyName} value={name} onFocus={(e) => e.currentTarget.select()} onChange={(e) => setName(e.target.value)} className={FIELD} />
      </label>
      <div className="flex justify-end gap-2">
        <Button size="sm" variant="outline" onClick={onCancel}>{T.cancel}</Button>
        <Button size="sm" type="submit">{T.saveStory}</Button>
      </div>
    </form>
  );
}

function ControlsAside({ ctx, doc, current, values }: { ctx: TabContext; doc: DesignDocument; current: Component; values: Record<string, Literal> }) {
  const [saving, setSaving] = useState(false);
  const props = editableProps(current);
  useEffect(() => setSaving(false), [current.name]);
  const change = (name: string, value: Literal) => {
    if (workbench.getState().component !== current.name) selectStory(current.name, values);
    setControl(name, value);
  };
  const save = (name: string) => {
    const done = tryEdit(ctx, L.save, () => saveStory(ctx.session.store.document(), current.name, nonDefaultValues(current, values), name));
    if (!done) return;
    setSaving(false);
    const page = storiesPage(ctx.session.store.document());
    const last = page?.items.filter((it) => it.component === current.name).at(-1);
    if (last) setStoryKey(last.id);
  };
  return (
    <aside aria-label={T.controls} className="flex min-h-0 w-[280px] shrink-0 flex-col gap-3 overflow-y-auto">
      <div className="flex items-center justify-between gap-2">
        <span className="truncate text-sm font-medium text-neutral-100">{current.name}</span>
        <Button
          size="xs"
          variant="ghost"
          onClick={() => {
            closeWorkbench();
            goToMainComponent(ctx, current.name);
          }}
        >
          {T.showOnCanvas}
        </Button>
      </div>
      {props.length === 0 ? <p className="text-xs text-neutral-500">{T.noProps(current.name)}</p> : null}
      <div className="flex flex-col gap-2">
        {props.map((prop) => <PropRow key={prop.name} prop={prop} value={values[prop.name]} onChange={(v) => change(prop.name, v)} />)}
      </div>
      {saving ? (
        <SaveStoryForm suggested={valuesLabel(current, values)} onSave={save} onCancel={() => setSaving(false)} />
      ) : (
        <div className="flex gap-2">
          <Button size="sm" variant="secondary" onClick={() => setSaving(true)}>{T.saveAsStory}</Button>
          <Button size="sm" variant="ghost" onClick={() => chooseComponent(current)}>{T.resetControls}</Button>
        </div>
      )}
    </aside>
  );
}

function Select<T extends string>({ label, value, options, onChange }: { label: string; value: T; options: readonly { id: T; label: string }[]; onChange: (v: T) => void }) {
  return (
    <select aria-label={label} value={value} onChange={(e) => onChange(e.target.value as T)} className="h-7 rounded bg-neutral-800 px-2 text-xs text-neutral-100">
      {options.map((o) => <option key={o.id} value={o.id}>{o.label}</option>)}
    </select>
  );
}

function Stage({ doc, current, values }: { doc: DesignDocument; current: Component; values: Record<string, Literal> }) {
  const settings = useStore(stageSettings);
  const storyKey = useStore(workbench, (s) => s.story);
  const tiles = useMemo(() => stageStories(doc, current, values), [doc, current, values]);
  const selected = selectedTile(tiles, storyKey);
  const choose = (index: number) => {
    const tile = tiles[index];
    if (tile.live) selectStory(current.name, values, storyKey);
    else selectStory(current.name, tile.props, tile.key);
  };
  return (
    <section className="flex min-h-0 min-w-0 flex-1 flex-col gap-2">
      <div className="flex gap-2">
        <Select<StageWidth> label={T.width} value={settings.width} options={STAGE_WIDTHS} onChange={(width) => setStageSettings({ width })} />
        <Select<StageBackground> label={T.background} value={settings.background} options={STAGE_BACKGROUNDS} onChange={(background) => setStageSettings({ background })} />
      </div>
      <StoriesStage doc={doc} component={current.name} stories={tiles} selected={selected} width={settings.width} background={settings.background} onChoose={choose} />
      <p className="text-xs text-neutral-500">{`${T.storyCode} is not available yet.`}</p>
    </section>
  );
}

function NoComponents({ ctx }: { ctx: TabContext }) {
  return (
    <div className="flex flex-1 flex-col items-center justify-center gap-3">
      <p className="text-sm text-neutral-400">{T.noComponents}</p>
      <div className="flex gap-2">
        <Button
          size="sm"
          onClick={() => {
            closeWorkbench();
            if (ctx.ui.getState().selection.length === 0) toasts.info(T.selectFirst);
            else createComponent(ctx);
          }}
        >
          {T.createComponent}
        </Button>
        <Button
          size="sm"
          variant="outline"
          onClick={() => {
            closeWorkbench();
            runMenuAction("import-library");
          }}
        >
          {T.importLibrary}
        </Button>
      </div>
    </div>
  );
}

function Content({ ctx }: { ctx: TabContext }) {
  const doc = useDocument(ctx);
  const state = useStore(workbench);
  const current = currentComponent(doc, state);
  const values = useMemo(() => (current ? currentValues(current, state) : {}), [current, state]);
  if (!current) return <NoComponents ctx={ctx} />;
  return (
    <div className="flex min-h-0 flex-1 gap-4">
      <ComponentsList ctx={ctx} doc={doc} current={current} values={values} />
      <Stage doc={doc} current={current} values={values} />
      <ControlsAside ctx={ctx} doc={doc} current={current} values={values} />
    </div>
  );
}

export function WorkbenchDialog({ ctx }: { ctx: TabContext }) {
  const open = useStore(workbench, (s) => s.open);
  const fullScreen = useStore(stageSettings, (s) => s.fullScreen);
  if (!open) return null;
  return (
    <Dialog
      open
      onOpenChange={(next) => (next ? undefined : closeWorkbench())}
      title={T.title}
      description={T.description}
      width={fullScreen ? FULL : SIZE}
    >
      <div className="flex gap-2">
        <Button size="sm" variant="outline" aria-pressed={fullScreen} onClick={() => setStageSettings({ fullScreen: !fullScreen })}>
          {fullScreen ? T.exitFullScreen : T.fullScreen}
        </Button>
        <Button size="sm" variant="outline" onClick={() => notAvailable(T.publishWhat)}>{T.publish}</Button>
        <Button size="sm" onClick={closeWorkbench}>{T.done}</Button>
      </div>
      <Content ctx={ctx} />
    </Dialog>
  );
}
