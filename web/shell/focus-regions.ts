/** The regions F6 moves between, in order. */
export const FOCUS_REGIONS: ReadonlyArray<{ role: string; name: string }> = [
  { role: "tablist", name: "Tabs" },
  { role: "main", name: "Designs" },
  { role: "toolbar", name: "File" },
  { role: "toolbar", name: "Tools" },
  { role: "complementary", name: "Layers" },
  { role: "region", name: "Canvas" },
  { role: "complementary", name: "Design properties" },
  { role: "complementary", name: "Versions" },
  { role: "complementary", name: "Agent chat" },
];

const IMPLICIT_ROLE: Record<string, string> = { MAIN: "main", ASIDE: "complementary", SECTION: "region" };

const FOCUSABLE = 'button:not([disabled]), a[href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function roleOf(element: Element): string | null {
  return element.getAttribute("role") ?? IMPLICIT_ROLE[element.tagName] ?? null;
}

function isUsable(element: HTMLElement): boolean {
  if (element.closest("[inert]")) return false;
  return element.getClientRects().length > 0;
}

function findRegion(root: ParentNode, region: { role: string; name: string }): HTMLElement | null {
  for (const element of root.querySelectorAll<HTMLElement>(`[aria-label="${region.name}"]`)) {
    if (roleOf(element) === region.role && isUsable(element)) return element;
  }
  return null;
}

export function presentRegions(root: ParentNode = document): HTMLElement[] {
  return FOCUS_REGIONS.map((r) => findRegion(root, r)).filter((e): e is HTMLElement => e !== null);
}

function focusInto(region: HTMLElement): void {
  const target = [...region.querySelectorAll<HTMLElement>(FOCUSABLE)].find(isUsable);
  if (target) {
    target.focus();
    return;
  }
  if (!region.hasAttribute("tabindex")) region.setAttribute("tabindex", "-1");
  region.focus();
}

/** Moves the keyboard focus to the next (or previous) region; answers whether it moved. */
export function cycleFocusRegion(step: 1 | -1, root: ParentNode = document): boolean {
  const regions = presentRegions(root);
  if (regions.length === 0) return false;
  const active = document.activeElement;
  const at = regions.findIndex((r) => active instanceof Node && r.contains(active));
  const next = at < 0 ? (step > 0 ? 0 : regions.length - 1) : (at + step + regions.length) % regions.length;
  focusInto(regions[next]);
  return true;
}

/** F6 and Shift+F6, caught before every other key handler of the page. */
export function installFocusRegionKey(): () => void {
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== "F6" || event.metaKey || event.ctrlKey || event.altKey) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    cycleFocusRegion(event.shiftKey ? -1 : 1);
  };
  window.addEventListener("keydown", onKey, true);
  return () => window.removeEventListener("keydown", onKey, true);
}
