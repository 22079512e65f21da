// The Icons panel: a search over the built-in icon set and a grid of its best matches; a click adds
// the icon to the design. The set loads the first time the panel opens.

import { useCallback, useEffect, useMemo, useState } from "react";
import { useStore } from "zustand";
import type { TabContext } from "../../session/design/context";
import { iconPicture, loadIconSet, noteLoaded, searchIcons, type IconSet } from "../../session/quick-insert/icons";
import { Delayed } from "../../shell/kit/delayed";
import { createLogger } from "../../shell/log";
import { insertIcon } from "./insert-icon";
import { ICONS_TEXTS as T } from "./texts";
import { PanelSearch } from "../kit/search-field";

const log = createLogger("IconsPanel");

type Loaded = { state: "loading" } | { state: "failed" } | { state: "ready"; set: IconSet };

function useIconSet(): [Loaded, () => void] {
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    let live = true;
    setLoaded({ state: "loading" });
    loadIconSet().then(
      (set) => live && setLoaded({ state: "ready", set: noteLoaded(set) }),
      (error: unknown) => {
        log.warn(T.loadWarning, error);
        if (live) setLoaded({ state: "failed" });
      },
    );
    return () => {
      live = false;
    };
  }, [attempt]);
  return [loaded, useCallback(() => setAttempt((n) => n + 1), [])];
}

export function IconsPanel({ ctx }: { ctx: TabContext }) {
  const [loaded, retry] = useIconSet();
  const [query, setQuery] = useState("");
  const editable = useStore(ctx.ui, (s) => s.mode === "design" && s.readOnly === null);
  const set = loaded.state === "ready" ? loaded.set : null;
  const found = useMemo(() => (set ? searchIcons(set, query) : []), [set, query]);

  return (
    <div className="flex min-h-0 flex-col gap-2 p-2">
      <PanelSearch label={T.search} value={query} onChange={setQuery} />
      {loaded.state === "loading" ? (
        <Delayed ms={200}>
          <p role="status" className="px-1 py-2 text-xs text-neutral-500">{T.loading}</p>
        </Delayed>
      ) : loaded.state === "failed" ? (
        <div role="alert" className="flex items-center justify-between gap-2 px-1 py-2 text-xs text-neutral-400">
          <span>{T.failed}</span>
          <button type="button" onClick={retry} className="rounded bg-neutral-800 px-2 py-1 text-neutral-100 hover:bg-neutral-700">
            {T.retry}
          </button>
        </div>
      ) : set && found.length === 0 ? (
        <p className="px-1 py-2 text-xs text-neutral-500">{T.noMatch(query)}</p>
      ) : set ? (
        <div role="group" aria-label={T.search} className="grid grid-cols-6 gap-1">
          {found.map((icon) => (
            <button
              key={icon.name}
              type="button"
              aria-label={T.add(icon.name)}
              title={editable ? icon.name : T.leavePreview}
              disabled={!editable}
              onClick={() => insertIcon(ctx, set, icon)}
              className="flex aspect-square items-center justify-center rounded hover:bg-neutral-800 disabled:opacity-50"
            >
              <img src={iconPicture(set, icon)} alt="" className="size-5" draggable={false} />
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
