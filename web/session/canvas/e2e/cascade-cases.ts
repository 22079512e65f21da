// Runs of class lists that put new classes against ones that could win over them, for the browser and the host
// window: after each step every element of the frame must have the computed style of a frame given the whole text.

/** The layers a case styles: a parent (`s`), its child (`lnk`) and a layer elsewhere (`br`). */
export type CascadeRole = "s" | "lnk" | "br";
/** The class lists a step gives to layers, and the layers it marks as being text-edited. */
export type CascadeStep = Partial<Record<CascadeRole, string[]>> & { editing?: CascadeRole[] };

export const CASCADE_CASES: [string, CascadeStep[]][] = [
  ["a padding scrub, up and down", [{ s: ["p-2", "px-[8px]"] }, { s: ["p-2", "px-[9px]"] }, { s: ["p-2", "px-[10px]"] }, { s: ["p-2", "px-[7.5px]"] }, { s: ["p-2", "px-[12px]"] }]],
  ["a horizontal padding scrub beside a vertical padding", [{ s: ["py-2", "px-[8px]"] }, { s: ["py-2", "px-[9px]"] }, { s: ["py-[3px]", "px-[9px]"] }]],
  ["logical padding against physical padding in a vertical writing mode", [{ s: ["[writing-mode:vertical-lr]", "pt-[3px]"] }, { s: ["[writing-mode:vertical-lr]", "pt-[3px]", "px-[10px]"] }]],
  ["a colour drag over arbitrary colours that sort either way", [{ s: ["bg-[#808080]"] }, { s: ["bg-[#a01010]"] }, { s: ["bg-[#1010a0]"] }, { s: ["bg-[#f0f0f0]"] }, { s: ["bg-rose-300"] }]],
  ["a later class of the same property met after an earlier one", [{ s: ["px-[9px]"] }, { s: ["px-[9px]", "pl-[3px]"] }, { s: ["pl-[3px]", "px-[11px]"] }]],
  ["a class another layer already has, brought onto a second layer", [{ br: ["p-2", "hover:p-6", "pt-[5px]"] }, { s: ["p-[13px]"] }, { s: ["p-[13px]", "pt-[5px]"] }]],
  ["a breakpoint class before a base class of the same property", [{ s: ["md:p-[6px]"] }, { s: ["md:p-[6px]", "p-[14px]"] }, { s: ["p-[15px]"] }]],
  ["a heavier earlier rule of the same property", [{ s: ["[&:not(.zz)]:px-[21px]"] }, { s: ["[&:not(.zz)]:px-[21px]", "px-[3px]"] }]],
  ["a parent's spacing of its children against a child's margin", [{ s: ["flex", "flex-col", "space-y-[6px]"] }, { lnk: ["my-[2px]"] }, { lnk: ["mt-[1px]"] }]],
  ["an important class", [{ s: ["px-[4px]", "!px-[17px]"] }, { s: ["px-[5px]", "!px-[17px]"] }]],
  ["a class arriving on a layer that already has a conflicting one", [{ lnk: ["pl-[2px]"] }, { s: ["px-[19px]"] }, { lnk: ["pl-[2px]", "px-[19px]"] }]],
  ["new classes among state, breakpoint, dark, important and arbitrary ones", [
    { s: ["flex", "flex-col", "p-4", "md:px-[6px]", "hover:px-[22px]", "focus:px-[23px]", "dark:px-[24px]"], br: ["p-2", "hover:p-6", "!pl-[3px]"], lnk: ["pl-1", "underline"] },
    { s: ["flex", "flex-col", "p-4", "md:px-[6px]", "hover:px-[22px]", "focus:px-[23px]", "dark:px-[24px]", "px-[9px]"], lnk: ["pl-1", "underline", "px-[10px]"] },
    { br: ["p-2", "hover:p-6", "!pl-[3px]", "pl-[11px]", "bg-[#123456]", "[color:rgb(1,2,3)]"], lnk: ["pl-1", "px-[9px]", "no-underline", "text-[13px]"] },
    { s: ["flex", "flex-col", "px-[9px]", "md:py-[5px]", "dark:bg-[#654321]", "focus-visible:outline-[7px]"], br: ["px-[12px]", "font-[650]"] },
  ]],
  ["new outline and cursor classes on a layer being text-edited", [
    { lnk: ["pl-1", "cursor-pointer"] },
    { editing: ["lnk"], lnk: ["pl-1", "cursor-pointer"] },
    { lnk: ["pl-1", "cursor-[crosshair]"] },
    { lnk: ["pl-1", "outline-[3px]"] },
  ]],
];

export interface CascadeLook {
  live: string[];
  whole: string[];
}

/**
 * The page side, self-contained so that it can be sent to a page as text: applies each step to the layers and
 * returns what the live frame and a frame of the same size with the whole text in one sheet show.
 */
export async function compareWithWholeText(
  ctx: {
    store: { apply(edit: unknown): unknown };
    surface: { document: Document; elementFor(id: string): Element | null; styles: { cssText: string; settled(): Promise<void> } };
  },
  ids: Record<string, string>,
  steps: Record<string, string[]>[],
): Promise<CascadeLook[]> {
  const { store, surface } = ctx;
  const doc = surface.document;
  const frame = () => new Promise((res) => requestAnimationFrame(() => setTimeout(res, 0)));
  // Every computed property of every element, a line each, so that a difference names its element and property.
  const looks = (d: Document) => [...d.body.querySelectorAll("*")].flatMap((e) => {
    const cs = d.defaultView!.getComputedStyle(e);
    const lines: string[] = [];
    for (let i = 0; i < cs.length; i++) {
      const p = cs.item(i);
      lines.push(`${e.tagName} ${e.getAttribute("class") ?? ""}: ${p} ${cs.getPropertyValue(p)}`);
    }
    return lines;
  });
  const reference = async () => {
    const live = doc.defaultView!.frameElement as HTMLIFrameElement;
    const ref = document.createElement("iframe");
    ref.style.cssText = `position:absolute;left:0;top:0;width:${live.clientWidth}px;height:${live.clientHeight}px;border:0;visibility:hidden`;
    document.body.append(ref);
    const rd = ref.contentDocument!;
    rd.open();
    rd.write(`<!doctype html>${doc.documentElement.outerHTML}`);
    rd.close();
    for (const extra of rd.querySelectorAll("style[data-plovik-generated]")) extra.remove();
    rd.getElementById("plovik-generated")!.textContent = surface.styles.cssText;
    // The frames' items skip their contents until a rendering finds them on screen, as the live frame's did.
    await frame();
    await frame();
    const got = looks(rd);
    ref.remove();
    return got;
  };
  const out: CascadeLook[] = [];
  for (const step of steps) {
    const { editing = [], ...lists } = step;
    const ops = Object.entries(lists).map(([role, classes]) => ({ op: "patch", id: ids[role], set: { className: { classes, parts: [] } } }));
    store.apply({ label: "Style", origin: "user", ops });
    // The mark the text editor puts on the layer it edits.
    for (const role of editing) surface.elementFor(ids[role])!.setAttribute("data-pv-editing", "");
    await surface.styles.settled();
    await frame();
    const live = looks(doc);
    out.push({ live, whole: await reference() });
  }
  return out;
}
