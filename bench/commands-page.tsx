// What bench/commands runs in headless Chromium: the command palette over a design tab of a
// generated design (its layers, pages and tools, a full menu registry, open tabs), and the
// browser menu bar, with the app's own style sheet.
import "../web/shell/index.css";
import { createRoot } from "react-dom/client";
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { comp, el, inst, item, makeDoc, page, text } from "../web/document/test-docs";
import type { Node } from "../web/document/model";
import { createSession, createTabContext } from "../web/session/design";
import { registerDesignPalette } from "../web/session/editor/palette-sections";
import { registerMenuActions, type MenuHandlers } from "../web/shell/menus/actions";
import { MenuBar } from "../web/shell/menus/menu-bar";
import { listenNativeMenu } from "../web/shell/menus/native";
import { menuGroups, walkMenu } from "../web/shell/menus/model";
import CommandPalette, { buildPalette } from "../web/shell/palette/palette-dialog";
import { registerPaletteSections } from "../web/shell/palette/providers";
import { rankSections, type PaletteEntry } from "../web/shell/palette/rank";
import { paletteOpen } from "../web/shell/palette/stores";
import { HOME_TAB, tabStore } from "../web/shell/tabs";
import { provideShellServices } from "../web/shell/services";

const PAGES = 4;

/**
 * `components` components of `layers / components` layers each (a root holding rows of a heading,
 * a text, a button and an instance of the previous component), each placed once, spread over pages.
 */
function design(layers: number, components: number) {
  const per = Math.max(2, Math.floor(layers / components));
  const comps = [];
  const nodes: Node[] = [];
  const pages = Array.from({ length: PAGES }, (_, p) => page(`p${p}`, [], { name: `Page ${p + 1}` }));
  for (let c = 0; c < components; c++) {
    const name = `Card${c}`;
    const root = `${name}-r`;
    comps.push(comp(name, root));
    const kids: string[] = [];
    for (let k = 1; k < per; k++) {
      const id = `${name}-${k}`;
      kids.push(id);
      if (k % 4 === 3 && c > 0) nodes.push(inst(id, name, root, `Card${c - 1}`));
      else {
        const tag = ["h2", "p", "button", "div"][k % 4];
        nodes.push({ ...el(id, name, root, [`${id}-t`], tag), attrs: k % 5 === 0 ? [{ name: "data-name", value: { kind: "literal", value: `Price row ${c}.${k}` } }] : [] } as Node);
        nodes.push(text(`${id}-t`, name, id, `${["Heading", "Body", "Buy", "Row"][k % 4]} ${c}.${k}`));
      }
    }
    nodes.push(el(root, name, null, kids));
    pages[c % PAGES].items.push(item(`i${c}`, name, (c % 10) * 500, Math.floor(c / 10) * 400, { width: 400, height: 300 }));
  }
  return makeDoc(comps, nodes, pages);
}

/** The item the enabled-state timings turn on and off: left unanswered by everything else. */
export const PROBE_ID = "paste-to-replace";

/** Every menu id but the probe answered, in registrations of about 20 ids, as a window with an open editor has them. */
function registerEverything(): void {
  const ids = menuGroups.flatMap((g) => [...walkMenu(g.items)].filter(({ item: i }) => !i.sub && i.id !== PROBE_ID).map(({ item: i }) => i.id));
  for (let at = 0; at < ids.length; at += 20) {
    const map: MenuHandlers = {};
    for (const id of ids.slice(at, at + 20)) if (id !== "command-palette") map[id] = () => undefined;
    registerMenuActions(map);
  }
  registerMenuActions({ "command-palette": () => paletteOpen.setState({ open: !paletteOpen.getState().open }) });
}

/** Called inside a frame callback: the time once that frame is painted. */
const afterPaintNow = () =>
  new Promise<number>((done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => done(performance.now());
    channel.port2.postMessage(0);
  });

const afterPaint = () =>
  new Promise<number>((done) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done(performance.now());
      channel.port2.postMessage(0);
    }),
  );

/** Per key press: its work (the text change to the committed list) plus the next frame's own time to its paint, and the whole wait. */
const keystrokes: Array<{ work: number; frame: number; latency: number }> = [];
let pressedAt = 0;
const menuBarShown = createStore(() => true);

function Page() {
  const shown = useStore(menuBarShown);
  return (
    <>
      {shown ? <MenuBar /> : null}
      <CommandPalette />
    </>
  );
}

function start(layers: number, components: number): { layers: number; components: number } {
  const doc = design(layers, components);
  const ctx = createTabContext(createSession({ doc }));
  provideShellServices({ tabName: (tab) => `Design ${tab.id}` });
  tabStore.setState({ tabs: [HOME_TAB, ...Array.from({ length: 6 }, (_, i) => ({ id: `d${i}`, kind: "design" as const }))], activeId: "d0" });
  registerEverything();
  registerDesignPalette(ctx);
  // The palette's components section, as the components feature will give it: every component by name.
  const componentEntries: PaletteEntry[] = [...doc.components.keys()].map((name) => ({ id: `component:${name}`, label: name, run: () => undefined }));
  registerPaletteSections(() => [{ title: "Components", entries: componentEntries, limit: 8, idle: false }]);
  // Each key press into the query box is timed from the text change it makes (the driver's key-down comes
  // in an earlier message) to the painted frame after the list changed.
  window.addEventListener("beforeinput", () => (pressedAt = performance.now()), true);
  // React renders the list while its own listener on the page's root handles the input event; the
  // window's listener of the bubbling phase comes after it, once the list is committed.
  window.addEventListener("input", () => {
    const started = pressedAt;
    const work = performance.now() - started;
    requestAnimationFrame(() => {
      const frameStart = performance.now();
      void afterPaintNow().then((end) => keystrokes.push({ work, frame: end - frameStart, latency: end - started }));
    });
  });
  createRoot(document.getElementById("host")!).render(<Page />);
  const counted = [...doc.nodes.values()].filter((n) => n.kind === "element" || n.kind === "instance").length;
  return { layers: counted, components: doc.components.size };
}

/** The ranking alone, without React or paint: the median time of ranking the palette's content for each query. */
function rankOnly(queries: string[], runs: number): { ms: number; entries: number } {
  const { sections } = buildPalette();
  const times: number[] = [];
  for (let r = 0; r < runs; r++) {
    for (const q of queries) {
      const t = performance.now();
      rankSections(sections, q);
      times.push(performance.now() - t);
    }
  }
  times.sort((a, b) => a - b);
  return { ms: times[Math.floor(times.length / 2)], entries: sections.reduce((n, s) => n + s.entries.length, 0) };
}

/**
 * Times a registry change made at the start of a frame until that frame, showing the open menu's item
 * with its new enabled state, is painted (more frames when the change misses the first).
 */
async function menuBarUpdate(id: string, runs: number): Promise<number[]> {
  const out: number[] = [];
  const row = () => document.querySelector(`[data-menu-id="${CSS.escape(id)}"]`);
  if (!row()) throw new Error(`The open menu has no item ${id}`);
  const nextFrame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));
  for (let i = 0; i < runs; i++) {
    // The probe item starts disabled; registering it enables it.
    const { startedAt, remove } = await new Promise<{ startedAt: number; remove: () => void }>((r) =>
      requestAnimationFrame(() => r({ startedAt: performance.now(), remove: registerMenuActions({ [id]: () => undefined }) })),
    );
    let end = await afterPaintNow();
    while (row()!.hasAttribute("data-disabled")) {
      await nextFrame();
      end = await afterPaintNow();
    }
    out.push(end - startedAt);
    remove();
    while (!row()!.hasAttribute("data-disabled")) await nextFrame();
    await afterPaint();
  }
  return out;
}

/** Times a registry change until the native menu bridge hands the host the new enabled state. */
async function nativeUpdate(id: string, runs: number): Promise<number[]> {
  const out: number[] = [];
  let resolveSent: ((at: number) => void) | null = null;
  menuBarShown.setState(false, true);
  await afterPaint();
  const stop = listenNativeMenu({
    invoke: async (_command, args) => {
      const items = (args as { items: Record<string, boolean> }).items;
      if (items[id]) resolveSent?.(performance.now());
      return null;
    },
    listen: async () => () => undefined,
    onFocus: () => () => undefined,
  });
  await new Promise((r) => setTimeout(r, 0));
  for (let i = 0; i < runs; i++) {
    const sent = new Promise<number>((r) => (resolveSent = r));
    const startedAt = performance.now();
    const remove = registerMenuActions({ [id]: () => undefined });
    out.push((await sent) - startedAt);
    resolveSent = null;
    remove();
    await new Promise((r) => setTimeout(r, 0));
  }
  stop();
  menuBarShown.setState(true, true);
  return out;
}

(window as unknown as Record<string, unknown>).plovikCommands = {
  start,
  keystrokes: () => keystrokes.length,
  takeKeystrokes: () => keystrokes.splice(0),
  rankOnly,
  openPalette: () => paletteOpen.setState({ open: true }),
  menuBarUpdate: (runs: number) => menuBarUpdate(PROBE_ID, runs),
  nativeUpdate: (runs: number) => nativeUpdate(PROBE_ID, runs),
};
