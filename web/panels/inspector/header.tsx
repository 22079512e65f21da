// The inspector's header: the layer icon with the kind as its tooltip, the title (an editable name for
// frames and single elements) and the "Layer actions" menu.

import { useEffect, useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import { Ellipsis, Square } from "lucide-react";
import { Icon } from "../../shell/kit/icon";
import { displayToAccelerator, commandShortcut } from "../../shell/menus/commands";
import { menuActions, runMenuAction } from "../../shell/menus/actions";
import { parseBoolean, persistentStore } from "../../shell/preferences";
import type { PopupMenuItem } from "../../shell/bridge";
import { MenuButton } from "./fields";
import type { RootHeader } from "./roots";
import { INSPECTOR_TEXTS as T } from "./texts";

/** Whether the layer's source shows at the top of the inspector, where the layout supplies one. */
export const showLayerSource = persistentStore("plovik:show-layer-source", parseBoolean(true));

function commandItem(label: string, id: string, handlers: Readonly<Record<string, unknown>>): PopupMenuItem {
  const shortcut = commandShortcut(id);
  return { label, enabled: id in handlers, run: () => runMenuAction(id), ...(shortcut ? { accelerator: displayToAccelerator(shortcut) } : {}) };
}

export function InspectorHeader({ header, hasSource, onRename }: { header: RootHeader; hasSource: boolean; onRename(name: string): void }) {
  const handlers = useStore(menuActions);
  const [name, setName] = useState(header.title);
  useEffect(() => setName(header.title), [header.title]);
  const commit = () => {
    if (name !== header.title) onRename(name);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") (event.preventDefault(), commit());
    else if (event.key === "Escape") (event.preventDefault(), setName(header.title));
  };
  const items = (): PopupMenuItem[] => [
    commandItem(T.copyAsCode, "copy-as-tailwind", handlers),
    commandItem(T.makeComponent, "selection.createComponent", handlers),
    ...(hasSource
      ? [{ type: "separator" as const }, { label: T.showSource, checked: showLayerSource.getState(), run: () => showLayerSource.setState(!showLayerSource.getState(), true) }]
      : []),
  ];
  return (
    <div className="flex h-10 items-center gap-1.5 border-b border-neutral-800 px-3">
      <span role="img" aria-label={header.kind} title={header.kind} className="shrink-0 text-neutral-400">
        <Icon icon={Square} size={14} />
      </span>
      {header.renamable ? (
        <input
          aria-label={T.layerName}
          value={name}
          placeholder={header.placeholder}
          onChange={(event) => setName(event.target.value)}
          onBlur={commit}
          onKeyDown={onKeyDown}
          className="h-7 min-w-0 flex-1 rounded bg-transparent px-1 text-sm font-medium text-neutral-100 outline-none placeholder:text-neutral-500 hover:bg-neutral-800 focus:bg-neutral-800"
        />
      ) : (
        <h2 className="min-w-0 flex-1 truncate px-1 text-sm font-medium text-neutral-100">{header.title}</h2>
      )}
      <MenuButton label={T.layerActions} items={items} className="size-6 justify-center rounded text-neutral-400 hover:bg-neutral-800">
        <Icon icon={Ellipsis} size={14} />
      </MenuButton>
    </div>
  );
}
