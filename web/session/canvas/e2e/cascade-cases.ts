// Runs of class lists that put new classes against ones that could win over them, for the browser and the host
// window: after each step every element of the frame must have the computed style of a frame given the whole text.

/** The layers a case styles: a parent (`s`), its child (`lnk`) and a layer elsewhere (`br`). */
export type CascadeRole = "s" | "lnk" | "br";
export type CascadeStep = Partial<Record<CascadeRole, string[]>>;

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
  ctx: { store: { apply(edit: unknown): unknown }; surface: { document: Document; styles: { cssText: string; settled(): Promise<void> } } },
  ids: Record<string, string>,
  steps: Record<string, string[]>[],
): Promise<CascadeLook[]> {
  const { store, surface } = ctx;
  const doc = surface.document;
  const PROPS = ["padding-top", "padding-right", "padding-bottom", "padding-left", "margin-top", "margin-bottom", "background-color", "display"];
  const frame = () => new Promise((res) => requestAnimationFrame(() => setTimeout(res, 0)));
  const looks = (d: Document) => [...d.body.querySelectorAll("*")].map((e) => {
    const cs = d.defaultView!.getComputedStyle(e);
    return `${e.tagName} ${e.getAttribute("class") ?? ""}: ${PROPS.map((p) => cs.getPropertyValue(p)).join(" ")}`;
  });
  const reference = () => {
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
    const got = looks(rd);
    ref.remove();
    return got;
  };
  const out: CascadeLook[] = [];
  for (const step of steps) {
    const ops = Object.entries(step).map(([role, classes]) => ({ op: "patch", id: ids[role], set: { className: { classes, parts: [] } } }));
    store.apply({ label: "Style", origin: "user", ops });
    await surface.styles.settled();
    await frame();
    out.push({ live: looks(doc), whole: reference() });
  }
  return out;
}
