// The "Export" section of the right aside: export settings, the frames to export, layers and the
// design as a page. One export from here runs at a time.

import { useEffect, useMemo, useState, useSyncExternalStore, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import { Minus, Plus, Upload } from "lucide-react";
import type { TabContext } from "../../session/design/context";
import { Icon } from "../../shell/kit/icon";
import { MenuButton } from "../../shell/kit/menu-button";
import type { PopupMenuItem } from "../../shell/bridge";
import { InspectorSection } from "../kit/sections";
import { framesOfSelection, listFrames } from "../../render/export/frames";
import { exportHtml, exportLayers, exportWithSettings } from "../../render/export/run";
import {
  DEFAULT_SETTING, defaultSuffix, HTML_VARIANTS, LAYER_FORMATS, nextSetting, PAGE_CHOICES, paperSize, SCALES, SETTING_FORMATS,
  settingsClash, type ExportSetting, type HtmlVariant, type LayerFormat, type PageChoice, type Scale, type SettingFormat,
} from "../../render/export/tables";

const frameCount = (n: number) => (n === 1 ? "1 frame" : `${n} frames`);

export const EXPORT_PANEL_TEXTS = {
  title: "Export",
  exportButton: (frames: number, settings: number) => `Export ${frameCount(frames)}${settings > 1 ? ` in ${settings} settings` : ""}`,
  settings: "Settings",
  addSetting: "Add export setting",
  removeSetting: "Remove export setting",
  suffixLabel: "File name suffix",
  suffixPlaceholder: "Suffix",
  format: (n: number) => `Format ${n}`,
  scale: (n: number) => `Scale ${n}`,
  suffix: (n: number) => `Suffix ${n}`,
  clash: "Two settings give the same file names. Give one a suffix.",
  pageSize: "Page size",
  paperNote: "Each frame fits the page width and continues on more pages. The pages show a picture of the frame, so you cannot select the text.",
  frames: "Frames",
  noFrames: "This design has no frames yet.",
  layers: "Layers",
  layerFormat: "Layer format",
  layersNote: " Layers keep the exact look, with fixed positions.",
  exportLayers: (n: number) => `Export layers of ${frameCount(n)}`,
  html: "HTML",
  htmlVariant: "HTML variant",
  exportHtml: "Export HTML",
  exporting: "Exporting…",
} as const;

type Running = "frames" | "layers" | "html" | null;

const selectClass =
  "flex h-6 items-center justify-between gap-1 rounded border border-neutral-700 bg-neutral-800 px-1.5 text-[11px] text-neutral-200 hover:border-neutral-600 disabled:opacity-50";
const buttonClass =
  "flex h-7 w-full items-center justify-center rounded bg-neutral-800 px-2 text-xs text-neutral-100 hover:bg-neutral-700 disabled:cursor-default disabled:opacity-50";
const iconButton = "flex size-6 items-center justify-center rounded text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100 disabled:opacity-50";
const noteClass = "text-[11px] leading-snug text-neutral-400";

function Choice<T extends string | number>({ label, value, options, onChange, disabled }: {
  label: string;
  value: T;
  options: readonly { value: T; label: string }[];
  onChange: (value: T) => void;
  disabled?: boolean;
}) {
  const items = (): PopupMenuItem[] => options.map((o) => ({ label: o.label, checked: o.value === value, run: () => onChange(o.value) }));
  return (
    <MenuButton label={label} items={items} disabled={disabled} className={selectClass}>
      <span>{options.find((o) => o.value === value)?.label ?? String(value)}</span>
      <span aria-hidden="true" className="text-neutral-500">▾</span>
    </MenuButton>
  );
}

/** The suffix field: the default suffix as placeholder, commits on blur or Enter, reverts on Escape. */
function SuffixField({ label, setting, onCommit }: { label: string; setting: ExportSetting; onCommit: (suffix: string | undefined) => void }) {
  const [text, setText] = useState(setting.suffix ?? "");
  useEffect(() => setText(setting.suffix ?? ""), [setting.suffix]);
  const commit = () => onCommit(text === "" ? undefined : text);
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      commit();
    } else if (event.key === "Escape") {
      event.preventDefault();
      setText(setting.suffix ?? "");
    }
  };
  return (
    <input
      aria-label={label}
      value={text}
      placeholder={defaultSuffix(setting) || EXPORT_PANEL_TEXTS.suffixPlaceholder}
      onChange={(e) => setText(e.target.value)}
      onBlur={commit}
      onKeyDown={onKeyDown}
      className="h-6 min-w-0 flex-1 rounded border border-neutral-700 bg-neutral-800 px-1.5 text-[11px] text-neutral-100 placeholder:text-neutral-500 outline-none focus:border-sky-500"
    />
  );
}

function useDocument(ctx: TabContext) {
  const store = ctx.session.store;
  useSyncExternalStore((listener) => store.subscribeDocument(listener), () => store.version());
  return store.document();
}

export function ExportSection({ ctx }: { ctx: TabContext }) {
  const doc = useDocument(ctx);
  const selectedIds = useStore(ctx.ui, (s) => s.selection);
  const frames = useMemo(() => listFrames(doc), [doc]);
  const [settings, setSettings] = useState<ExportSetting[]>([DEFAULT_SETTING]);
  const [page, setPage] = useState<PageChoice>("screen");
  const [layerFormat, setLayerFormat] = useState<LayerFormat>("fig");
  const [variant, setVariant] = useState<HtmlVariant>("default");
  const [running, setRunning] = useState<Running>(null);
  // The person's ticks, by item id; they last until the selection changes.
  const [ticks, setTicks] = useState<ReadonlySet<string> | null>(null);
  useEffect(() => setTicks(null), [selectedIds]);
  const initial = useMemo(() => new Set(framesOfSelection(doc, selectedIds).map((f) => f.item.id)), [doc, selectedIds]);
  const chosenIds = ticks ?? initial;
  const chosen = frames.filter((f) => chosenIds.has(f.item.id));
  const clash = settingsClash(settings);
  const anyPdf = settings.some((s) => s.format === "pdf");
  const paper = page === "screen" ? undefined : paperSize(page);

  const run = (kind: Exclude<Running, null>, work: () => Promise<unknown>) => {
    if (running) return;
    setRunning(kind);
    void work().finally(() => setRunning(null));
  };
  const exportNow = () => run("frames", () => exportWithSettings(ctx.session, { frames: chosen, settings, page: anyPdf ? paper : undefined }));
  const change = (index: number, patch: Partial<ExportSetting>) =>
    setSettings((all) => all.map((s, i) => (i === index ? { ...s, ...patch } : s)));
  const setSuffix = (index: number, suffix: string | undefined) =>
    setSettings((all) => all.map((s, i) => {
      if (i !== index) return s;
      const { suffix: _old, ...rest } = s;
      return suffix === undefined ? rest : { ...rest, suffix };
    }));
  const tick = (id: string, on: boolean) => {
    const next = new Set(chosenIds);
    if (on) next.add(id);
    else next.delete(id);
    setTicks(next);
  };

  const first = settings[0];
  const exportLabel = EXPORT_PANEL_TEXTS.exportButton(chosen.length, settings.length);
  const header = (
    <div className="flex items-center gap-1">
      <Choice label={EXPORT_PANEL_TEXTS.format(1)} value={first.format} options={SETTING_FORMATS} onChange={(format: SettingFormat) => change(0, { format })} />
      <Choice label={EXPORT_PANEL_TEXTS.scale(1)} value={first.scale} options={SCALES} disabled={first.format === "svg"} onChange={(scale: Scale) => change(0, { scale })} />
      <button
        type="button"
        title={exportLabel}
        aria-label={exportLabel}
        disabled={running !== null || chosen.length === 0 || clash}
        onClick={exportNow}
        className="flex size-6 items-center justify-center rounded bg-sky-600 text-white hover:bg-sky-500 disabled:cursor-default disabled:opacity-50"
      >
        <Icon icon={Upload} size={12} />
      </button>
    </div>
  );

  const layer = LAYER_FORMATS.find((f) => f.value === layerFormat)!;
  const html = HTML_VARIANTS.find((v) => v.value === variant)!;
  return (
    <InspectorSection id="export" title={EXPORT_PANEL_TEXTS.title} count={settings.length > 1 ? settings.length : undefined} actions={header}>
      <div className="flex flex-col gap-3 pt-1">
        <div className="flex flex-col gap-1.5">
          <div className="flex items-center justify-between">
            <h4 className="text-[11px] font-medium text-neutral-300">{EXPORT_PANEL_TEXTS.settings}</h4>
            <button type="button" aria-label={EXPORT_PANEL_TEXTS.addSetting} title={EXPORT_PANEL_TEXTS.addSetting} className={iconButton} onClick={() => setSettings((all) => [...all, nextSetting(all)])}>
              <Icon icon={Plus} size={12} />
            </button>
          </div>
          {settings.map((setting, index) =>
            index === 0 ? (
              <div key={index} className="flex items-center gap-1.5">
                <span className="shrink-0 text-[11px] text-neutral-400">{EXPORT_PANEL_TEXTS.suffixLabel}</span>
                <SuffixField label={EXPORT_PANEL_TEXTS.suffix(1)} setting={setting} onCommit={(s) => setSuffix(0, s)} />
              </div>
            ) : (
              <div key={index} className="flex items-center gap-1">
                <Choice label={EXPORT_PANEL_TEXTS.format(index + 1)} value={setting.format} options={SETTING_FORMATS} onChange={(format: SettingFormat) => change(index, { format })} />
                <Choice label={EXPORT_PANEL_TEXTS.scale(index + 1)} value={setting.scale} options={SCALES} disabled={setting.format === "svg"} onChange={(scale: Scale) => change(index, { scale })} />
                <SuffixField label={EXPORT_PANEL_TEXTS.suffix(index + 1)} setting={setting} onCommit={(s) => setSuffix(index, s)} />
                <button type="button" aria-label={EXPORT_PANEL_TEXTS.removeSetting} title={EXPORT_PANEL_TEXTS.removeSetting} className={iconButton} onClick={() => setSettings((all) => all.filter((_, i) => i !== index))}>
                  <Icon icon={Minus} size={12} />
                </button>
              </div>
            ),
          )}
          {clash ? <p role="alert" className="text-[11px] text-amber-400">{EXPORT_PANEL_TEXTS.clash}</p> : null}
          {anyPdf ? (
            <div className="flex flex-col gap-1">
              <div className="flex items-center justify-between gap-2">
                <span className="text-[11px] text-neutral-400">{EXPORT_PANEL_TEXTS.pageSize}</span>
                <Choice label={EXPORT_PANEL_TEXTS.pageSize} value={page} options={PAGE_CHOICES} onChange={setPage} />
              </div>
              {paper ? <p className={noteClass}>{EXPORT_PANEL_TEXTS.paperNote}</p> : null}
            </div>
          ) : null}
        </div>

        <div className="flex flex-col gap-1">
          <h4 className="text-[11px] font-medium text-neutral-300">{EXPORT_PANEL_TEXTS.frames}</h4>
          {frames.length === 0 ? (
            <p className={noteClass}>{EXPORT_PANEL_TEXTS.noFrames}</p>
          ) : (
            <ul aria-label={EXPORT_PANEL_TEXTS.frames} className="flex max-h-40 flex-col gap-0.5 overflow-y-auto">
              {frames.map((f) => (
                <li key={f.item.id}>
                  <label className="flex items-center gap-2 text-[11px] text-neutral-200">
                    <input type="checkbox" checked={chosenIds.has(f.item.id)} onChange={(e) => tick(f.item.id, e.target.checked)} />
                    <span className="min-w-0 flex-1 truncate">{f.name}</span>
                    <span className="shrink-0 truncate text-neutral-500">{f.page}</span>
                  </label>
                </li>
              ))}
            </ul>
          )}
        </div>

        <div className="flex flex-col gap-1.5">
          <h4 className="text-[11px] font-medium text-neutral-300">{EXPORT_PANEL_TEXTS.layers}</h4>
          <Choice label={EXPORT_PANEL_TEXTS.layerFormat} value={layerFormat} options={LAYER_FORMATS} onChange={setLayerFormat} />
          <p className={noteClass}>{layer.description + EXPORT_PANEL_TEXTS.layersNote}</p>
          <button
            type="button"
            className={buttonClass}
            disabled={running !== null || chosen.length === 0}
            onClick={() => run("layers", () => exportLayers(ctx.session, { frames: chosen, format: layerFormat }))}
          >
            {running === "layers" ? EXPORT_PANEL_TEXTS.exporting : EXPORT_PANEL_TEXTS.exportLayers(chosen.length)}
          </button>
        </div>

        <div className="flex flex-col gap-1.5">
          <h4 className="text-[11px] font-medium text-neutral-300">{EXPORT_PANEL_TEXTS.html}</h4>
          <Choice label={EXPORT_PANEL_TEXTS.htmlVariant} value={variant} options={HTML_VARIANTS} onChange={setVariant} />
          <p className={noteClass}>{html.description}</p>
          <button type="button" className={buttonClass} disabled={running !== null} onClick={() => run("html", () => exportHtml(ctx.session, variant))}>
            {running === "html" ? EXPORT_PANEL_TEXTS.exporting : EXPORT_PANEL_TEXTS.exportHtml}
          </button>
        </div>
      </div>
    </InspectorSection>
  );
}


