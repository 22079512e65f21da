// The cards of Home's lists: a design, a local file, in the grid or the list, with their menus
// and the in-place rename of the name.

import { memo, useEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { FileText, HardDrive, PenTool } from "lucide-react";
import type { ContextMenuEntry } from "../context-menu";
import { Badge } from "../kit/badge";
import { cn } from "../kit/cn";
import { Icon } from "../kit/icon";
import { relativeTime } from "../kit/time";
import type { HomeView } from "./state";
import { whenIdle } from "./windowed-cards";

export const CARD_MENU_TEXTS = {
  open: "Open",
  rename: "Rename…",
  archive: "Archive",
  unarchive: "Unarchive",
  delete: "Delete Design",
  removeRecent: "Remove from Recent",
  edited: (when: string) => `Edited ${when}`,
  opened: (when: string) => `Opened ${when}`,
  local: "Local",
  nameField: "Name",
} as const;

/** The menus of the cards shown, by card key: the one context-menu area of Home asks them. */
export const cardMenus = new Map<string, () => ContextMenuEntry[]>();
export const CARD_KEY_ATTRIBUTE = "data-home-card";

/** The menu of the card an element is in, or null outside every card. */
export function cardMenuAt(target: Element | null): ContextMenuEntry[] | null {
  const key = target?.closest(`[${CARD_KEY_ATTRIBUTE}]`)?.getAttribute(CARD_KEY_ATTRIBUTE);
  const menu = key ? cardMenus.get(key) : undefined;
  return menu ? menu() : null;
}

// The cards' icons: each drawn once, hidden, in the colour its cards show it in, and given to the
// cards as a background picture. A card of its own SVG tree would cost more to build, style and
// paint than the rest of the card, and a list mounts a screenful of cards at once; a picture
// costs less to paint than a mask over a box of the text colour.
const CARD_ICONS = {
  file: { icon: FileText, tone: "text-neutral-700" },
  local: { icon: HardDrive, tone: "text-neutral-500" },
  design: { icon: PenTool, tone: "text-neutral-500" },
} as const;
type CardIcon = keyof typeof CARD_ICONS;
const pictureProperty = (name: CardIcon) => `--home-card-icon-${name}`;
const pictures = new Map<CardIcon, string>();

// The pictures as classes, not inline styles: a style sheet rule is matched once for every card
// that has it, where an inline style is parsed and cascaded again for each element.
const PICTURE_CLASSES: Record<CardIcon, string> = {
  file: "bg-(image:--home-card-icon-file)",
  local: "bg-(image:--home-card-icon-local)",
  design: "bg-(image:--home-card-icon-design)",
};

/** One card icon: its picture in a box. */
function CardIconBox({ name, className }: { name: CardIcon; className: string }) {
  return <span aria-hidden="true" className={cn("block bg-size-[100%_100%] bg-no-repeat", PICTURE_CLASSES[name], className)} />;
}

/** Gives the element holding the hidden icons their pictures, as the properties its cards' boxes read. */
function givePictures(holder: HTMLSpanElement | null): void {
  const host = holder?.parentElement;
  if (!holder || !host) return;
  for (const svg of holder.querySelectorAll<SVGSVGElement>("svg[data-card-icon]")) {
    const name = svg.dataset.cardIcon as CardIcon;
    let url = pictures.get(name);
    if (!url) {
      // The picture draws in the colour its tone gives the hidden icon.
      const drawn = svg.cloneNode(true) as SVGSVGElement;
      drawn.removeAttribute("class");
      drawn.style.color = getComputedStyle(svg).color;
      url = `url("data:image/svg+xml,${encodeURIComponent(new XMLSerializer().serializeToString(drawn))}")`;
      pictures.set(name, url);
    }
    host.style.setProperty(pictureProperty(name), url);
  }
}

/** The cards' icon pictures for every card inside the element this is put in. */
export const CardIconMasks = memo(function CardIconMasks() {
  return (
    <span hidden ref={givePictures}>
      {Object.entries(CARD_ICONS).map(([name, { icon, tone }]) => (
        <Icon key={name} icon={icon} size={24} className={tone} data-card-icon={name} />
      ))}
    </span>
  );
});

export interface CardProps {
  /** Unique among the cards shown. */
  cardKey: string;
  view: HomeView;
  name: string;
  detail: string;
  /** The time of the last change, for the list's local date and time. */
  at: string;
  badge?: string;
  kind: "design" | "local";
  preview?: () => Promise<Uint8Array | null>;
  open(): void;
  menu(): ContextMenuEntry[];
  renaming: boolean;
  finishRename(name: string | null): void;
  /** The card's place (from 1) in a list of `total`: a windowed list mounts only some of them. */
  position?: number;
  total?: number;
}

export const editedDetail = (at: string, now: number) => CARD_MENU_TEXTS.edited(relativeTime(Date.parse(at) || 0, now));
export const openedDetail = (at: string, now: number) => CARD_MENU_TEXTS.opened(relativeTime(Date.parse(at) || 0, now));

// One observer for every card waiting for its preview: the cards of a list come and go together.
// The previews of the cards that came near load once the page is idle, after the frames that
// show the cards: a card a search or a scroll takes away before then loads nothing.
const nearScreen = new Map<Element, () => void>();
const cameNear = new Set<Element>();
let nearObserver: IntersectionObserver | null = null;
let flushing = false;

function flushNear(): void {
  flushing = false;
  const near = [...cameNear];
  cameNear.clear();
  for (const element of near) {
    const call = nearScreen.get(element);
    nearScreen.delete(element);
    call?.();
  }
}

/** Calls `near` once the element has come within 400 px of the screen and the page is idle; gives the stop. */
function whenNearScreen(element: Element, near: () => void): () => void {
  nearObserver ??= new IntersectionObserver(
    (entries) => {
      for (const e of entries) {
        if (!e.isIntersecting || !nearScreen.has(e.target)) continue;
        nearObserver?.unobserve(e.target);
        cameNear.add(e.target);
      }
      if (cameNear.size > 0 && !flushing) {
        flushing = true;
        whenIdle(flushNear);
      }
    },
    { rootMargin: "400px" },
  );
  nearScreen.set(element, near);
  nearObserver.observe(element);
  return () => {
    if (nearScreen.get(element) !== near) return;
    nearScreen.delete(element);
    cameNear.delete(element);
    nearObserver?.unobserve(element);
  };
}

/** The card's preview, loaded once the card comes near the screen. */
function usePreview(load: CardProps["preview"], card: RefObject<HTMLElement | null>): string | null {
  const [url, setUrl] = useState<string | null>(null);
  const [near, setNear] = useState(false);
  useEffect(() => {
    const element = card.current;
    if (!load || near || !element) return;
    if (typeof IntersectionObserver === "undefined") return setNear(true);
    return whenNearScreen(element, () => setNear(true));
  }, [load, near, card]);
  useEffect(() => {
    if (!load || !near) return;
    let live = true;
    let made: string | null = null;
    void load().then(
      (bytes) => {
        if (!live || !bytes) return;
        made = URL.createObjectURL(new Blob([bytes as BlobPart]));
        setUrl(made);
      },
      () => undefined,
    );
    return () => {
      live = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [load, near]);
  return url;
}

function RenameField({ name, finish }: { name: string; finish(name: string | null): void }) {
  const ref = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  useEffect(() => {
    const input = ref.current;
    if (!input) return;
    input.focus();
    const end = /\.html?$/i.exec(name)?.index ?? name.length;
    input.setSelectionRange(0, end);
  }, [name]);
  const once = (value: string | null) => {
    if (done.current) return;
    done.current = true;
    finish(value);
  };
  return (
    <input
      ref={ref}
      aria-label={CARD_MENU_TEXTS.nameField}
      defaultValue={name}
      onClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Enter" && e.currentTarget.value.trim()) once(e.currentTarget.value.trim());
        else if (e.key === "Escape") once(null);
      }}
      onBlur={(e) => once(e.currentTarget.value.trim() || null)}
      className="w-full rounded border border-sky-600 bg-neutral-950 px-1 text-xs text-neutral-100 outline-none"
    />
  );
}

const dateTime = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" });

export const HomeCard = memo(function HomeCard(props: CardProps) {
  const box = useRef<HTMLButtonElement>(null);
  const url = usePreview(props.preview, box);
  const menu = useRef(props.menu);
  menu.current = props.menu;
  useEffect(() => {
    cardMenus.set(props.cardKey, () => menu.current());
    return () => void cardMenus.delete(props.cardKey);
  }, [props.cardKey]);
  const name: ReactNode = props.renaming ? <RenameField name={props.name} finish={props.finishRename} /> : <span className="truncate">{props.name}</span>;
  const activate = () => {
    if (!props.renaming) props.open();
  };
  const common = {
    role: "listitem",
    "aria-label": props.name,
    "aria-posinset": props.position,
    "aria-setsize": props.total,
    [CARD_KEY_ATTRIBUTE]: props.cardKey,
  };
  if (props.view === "list") {
    const at = Date.parse(props.at);
    return (
      <div {...common} className="flex h-9 items-center gap-3 rounded-md px-2 text-xs text-neutral-300 hover:bg-neutral-900" onDoubleClick={activate}>
        <CardIconBox name={props.kind === "local" ? "local" : "design"} className="size-3.5 shrink-0" />
        <button type="button" onClick={activate} className="flex min-w-0 flex-1 items-center gap-2 text-left outline-none focus-visible:underline">
          {name}
          {props.badge ? <Badge>{props.badge}</Badge> : null}
        </button>
        <span className="shrink-0 text-neutral-500">{Number.isFinite(at) ? dateTime.format(at) : ""}</span>
      </div>
    );
  }
  return (
    <div {...common} className="flex min-w-0 flex-col gap-1.5">
      <button
        ref={box}
        type="button"
        onClick={activate}
        // Only a picture reaches the rounded corners: the icon alone needs no clip.
        className={cn(
          "aspect-[16/10] w-full rounded-lg border border-neutral-800 bg-neutral-900 outline-none hover:border-neutral-600 focus-visible:ring-2 focus-visible:ring-sky-500",
          url && "overflow-hidden",
        )}
      >
        {url ? <img src={url} alt="" className="size-full object-cover object-top" /> : <CardIconBox name="file" className="m-auto size-6" />}
      </button>
      <div className={cn("flex min-w-0 items-center gap-1.5 text-xs text-neutral-200")}>
        {name}
        {props.badge ? <Badge>{props.badge}</Badge> : null}
      </div>
      <span className="truncate text-[11px] text-neutral-500">{props.detail}</span>
    </div>
  );
});

export function PlaceholderCards({ view, label }: { view: HomeView; label: string }) {
  return (
    <div role="status" aria-label={label} className={view === "grid" ? "grid grid-cols-[repeat(auto-fill,minmax(188px,1fr))] gap-3" : "flex flex-col gap-1"}>
      {[0, 1, 2, 3, 4].map((i) => (
        <div key={i} className={view === "grid" ? "aspect-[16/10] animate-pulse rounded-lg bg-neutral-900" : "h-9 animate-pulse rounded-md bg-neutral-900"} />
      ))}
    </div>
  );
}
