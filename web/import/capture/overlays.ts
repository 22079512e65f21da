// Hides what covers a page when it opens (consent banners, chat widgets, modal pop-ups and their
// backdrops) before a capture, keeping what it changed so that it can be put back.

const CONSENT = [
  "#onetrust-consent-sdk", "#onetrust-banner-sdk", ".onetrust-pc-dark-filter", "#CybotCookiebotDialog", "#CybotCookiebotDialogBodyUnderlay",
  "#didomi-host", ".didomi-popup-backdrop", "#qc-cmp2-container", ".qc-cmp2-container", "#truste-consent-track", "#consent_blackbar",
  "#trustarc-banner-overlay", ".truste_overlay", ".truste_box_overlay", ".osano-cm-window", ".osano-cm-dialog", ".cc-window",
  "#termly-code-snippet-support", "#usercentrics-root", "#usercentrics-cmp-ui", ".cky-consent-container", ".cky-overlay", ".cky-modal",
  "#klaro", ".klaro .cookie-notice", ".klaro .cookie-modal", "#iubenda-cs-banner", "#cmplz-cookiebanner-container", ".cmplz-cookiebanner",
  "#cookie-notice", "#cc-main", "#cc--main", '[id^="sp_message_container"]', "#axeptio_overlay", "#lanyard_root", "#BorlabsCookieBox",
  ".fc-consent-root", "#shopify-pc__banner",
];
const CHAT = [
  "#intercom-container", "#intercom-frame", ".intercom-lightweight-app", "#drift-widget-container", "#drift-frame-controller",
  "#drift-frame-chat", ".crisp-client", "#hubspot-messages-iframe-container", "#webWidget", "iframe#launcher",
  'iframe[data-product="web_widget"]', 'iframe[title="Messaging window"]', 'iframe[title="Button to launch messaging window"]',
  "#chat-widget-container", "#tidio-chat", "#fc_frame", "#olark-wrapper", "#front-chat-container", "#beacon-container", "#gorgias-chat-container",
];
const DIALOGS = '[role="dialog"], [role="alertdialog"], [aria-modal="true"], dialog[open]';
const ROOTS = 'main, [role="main"], #root, #app, #__next, #__nuxt, #___gatsby, #svelte, [data-reactroot]';
const CONTENT = "img, svg, video, canvas, iframe, picture, input, button, select, textarea";
const MAX_WALK = 15000;

export interface HiddenOverlay {
  reason: string;
  tag: string;
  id: string;
  className: string;
}

interface Change {
  el: HTMLElement;
  property?: string;
  value?: string;
  priority?: string;
  attribute?: string;
  attributeValue?: string | null;
}

interface Hider {
  hidden: Set<Element>;
  changes: Change[];
  dialogHidden: boolean;
}

const hiders = new WeakMap<Window, Hider>();

function hiderOf(win: Window): Hider {
  let h = hiders.get(win);
  if (!h) hiders.set(win, (h = { hidden: new Set(), changes: [], dialogHidden: false }));
  return h;
}

function setStyle(h: Hider, el: HTMLElement, property: string, value: string, priority = ""): void {
  h.changes.push({ el, property, value: el.style.getPropertyValue(property), priority: el.style.getPropertyPriority(property) });
  el.style.setProperty(property, value, priority);
}

function setAttr(h: Hider, el: HTMLElement, attribute: string, value: string | null): void {
  h.changes.push({ el, attribute, attributeValue: el.getAttribute(attribute) });
  if (value === null) el.removeAttribute(attribute);
  else el.setAttribute(attribute, value);
}

/** Puts back every style value and attribute the hider changed in the window. */
export function restoreOverlays(win: Window): void {
  const h = hiders.get(win);
  if (!h) return;
  for (const c of h.changes.reverse()) {
    if (c.property) c.el.style.setProperty(c.property, c.value ?? "", c.priority ?? "");
    else if (c.attribute) {
      if (c.attributeValue === null || c.attributeValue === undefined) c.el.removeAttribute(c.attribute);
      else c.el.setAttribute(c.attribute, c.attributeValue);
    }
  }
  win.document.querySelector("style[data-plovik-overlays]")?.remove();
  hiders.delete(win);
}

function alphaOf(colour: string): number {
  const c = colour.trim();
  if (c === "" || c === "transparent") return 0;
  const slash = /\/\s*([\d.]+%?)\s*\)$/.exec(c);
  const rgba = /^rgba\(.*,\s*([\d.]+%?)\s*\)$/.exec(c);
  const raw = slash?.[1] ?? rgba?.[1];
  if (!raw) return 1;
  const n = raw.endsWith("%") ? parseFloat(raw) / 100 : parseFloat(raw);
  return Math.max(0, Math.min(1, n));
}

function hasLayout(el: Element): boolean {
  return el.getClientRects().length > 0;
}

function wordsMatch(text: string, phrases: string[]): boolean {
  return phrases.some((p) => new RegExp(`(^|[^a-z])${p.replace(/[.*+?^${}()|[\]\\']/g, "\\$&")}([^a-z]|$)`, "i").test(text));
}

const STRONG = ["cookie", "cookies", "consent", "gdpr", "ccpa", "accept all", "reject all", "decline all", "privacy settings", "privacy preferences", "privacy choices", "we use", "get the app", "open in app", "open in the app", "add to home screen"];
const SOFT = ["newsletter", "subscribe", "mailing list", "notifications", "got it", "skip tour", "skip the tour", "take a tour", "take the tour", "what's new"];

function strongText(text: string): boolean {
  return wordsMatch(text, STRONG) || /(^|[^a-z])(install|download|use)\s+(app|the app|our app)([^a-z]|$)/i.test(text);
}

function isPageRoot(el: Element, doc: Document, total: number): boolean {
  if (el === doc.body || el === doc.documentElement) return true;
  if (el.matches(ROOTS) || el.querySelector(ROOTS)) return true;
  return total >= 40 && el.getElementsByTagName("*").length > total / 2;
}

function isKept(el: Element): boolean {
  return el.closest("[data-plovik-keep]") !== null;
}

function insideHidden(h: Hider, el: Element): boolean {
  for (let a: Element | null = el; a; a = a.parentElement) if (h.hidden.has(a)) return true;
  return false;
}

function hide(h: Hider, el: Element, reason: string, out: HiddenOverlay[]): void {
  const html = el as HTMLElement;
  setStyle(h, html, "display", "none", "important");
  setAttr(h, html, "data-plovik-overlay", reason);
  h.hidden.add(el);
  if (reason === "dialog") h.dialogHidden = true;
  out.push({ reason, tag: el.tagName.toLowerCase(), id: el.id, className: typeof html.className === "string" ? html.className : "" });
}

function fixedSelfOrAncestor(win: Window, el: Element): boolean {
  for (let a: Element | null = el; a && a !== win.document.body; a = a.parentElement) if (win.getComputedStyle(a).position === "fixed") return true;
  return false;
}

function classify(win: Window, h: Hider, el: Element, total: number): string | null {
  const doc = win.document;
  if (isPageRoot(el, doc, total) || isKept(el)) return null;
  const cs = win.getComputedStyle(el);
  const r = el.getBoundingClientRect();
  const vw = win.innerWidth;
  const vh = win.innerHeight;
  const z = Number.isFinite(parseInt(cs.zIndex, 10)) ? parseInt(cs.zIndex, 10) : 0;
  const alpha = alphaOf(cs.backgroundColor);
  const backdrop = (cs.getPropertyValue("backdrop-filter") || cs.getPropertyValue("-webkit-backdrop-filter") || "none") !== "none";
  const text = ((el as HTMLElement).innerText ?? el.textContent ?? "").slice(0, 3000);
  const visible =
    (cs.backgroundImage !== "" && cs.backgroundImage !== "none") ||
    text.trim() !== "" ||
    [el, ...el.querySelectorAll(CONTENT)].some((e) => e.matches(CONTENT) && hasLayout(e) && win.getComputedStyle(e).visibility !== "hidden");
  const holdsHidden = [...h.hidden].some((x) => el.contains(x) && x !== el);
  const navigation = el.matches('nav, header, [role="navigation"], [role="banner"]') || el.querySelector('nav, header, [role="navigation"], [role="banner"]') !== null || el.querySelectorAll("a").length > 8;
  const left = Math.max(0, r.left);
  const top = Math.max(0, r.top);
  const right = Math.min(vw, r.right);
  const bottom = Math.min(vh, r.bottom);
  const coverage = vw > 0 && vh > 0 ? (Math.max(0, right - left) * Math.max(0, bottom - top)) / (vw * vh) : 0;
  const dimmed = (alpha > 0 && alpha < 1) || backdrop;
  if (coverage >= 0.9) {
    if (!visible) {
      if (holdsHidden || dimmed) return "backdrop";
      if (h.dialogHidden && (z > 0 || alpha === 0)) return "backdrop";
      return null;
    }
    if (dimmed && !navigation) return "cover";
  }
  if (navigation || text.length > 1500) return null;
  const strong = strongText(text);
  const soft = wordsMatch(text, SOFT);
  if (coverage >= 0.5) return (strong || soft) && z >= 10 ? "cover" : null;
  const edge = Math.max(48, 0.1 * vh);
  const nearBottom = vh - r.bottom <= edge;
  const nearTop = r.top <= edge;
  if (el.tagName.toLowerCase() === "iframe") {
    const label = `${el.getAttribute("title") ?? ""} ${el.getAttribute("name") ?? ""}`;
    if (/chat|(^|[^a-z])messag|support|help desk|helpdesk/i.test(label) && nearBottom) return "chat";
  }
  if (strong && (nearTop || nearBottom || z >= 10)) return "banner";
  if (soft && (nearBottom || (!nearTop && z >= 10))) return "banner";
  return null;
}

/** Hides the overlays of the window's page and answers what it hid. */
export function hideOverlays(win: Window): HiddenOverlay[] {
  const doc = win.document;
  const body = doc.body;
  if (!body) return [];
  const h = hiderOf(win);
  const out: HiddenOverlay[] = [];
  if (!doc.querySelector("style[data-plovik-overlays]")) {
    const style = doc.createElement("style");
    style.setAttribute("data-plovik-overlays", "");
    style.textContent = `${[...CONSENT, ...CHAT].join(", ")} { display: none !important; }`;
    doc.head?.appendChild(style) ?? body.appendChild(style);
  }
  const skip = (el: Element) => insideHidden(h, el) || isKept(el);
  for (const [selectors, reason] of [[CONSENT, "consent"], [CHAT, "chat"]] as const) {
    for (const el of doc.querySelectorAll(selectors.join(", "))) if (!skip(el)) hide(h, el, reason, out);
  }
  const total = doc.getElementsByTagName("*").length;
  for (const el of doc.querySelectorAll(DIALOGS)) {
    if (skip(el) || !hasLayout(el) || isPageRoot(el, doc, total)) continue;
    let modal = el.getAttribute("aria-modal") === "true" || fixedSelfOrAncestor(win, el);
    try {
      modal ||= el.matches(":modal");
    } catch {
      // Engines without :modal answer through the other tests.
    }
    if (modal) hide(h, el, "dialog", out);
  }
  let walked = 0;
  const walker = doc.createTreeWalker(body, NodeFilter.SHOW_ELEMENT, {
    acceptNode: (node) => (h.hidden.has(node as Element) || (node as Element).hasAttribute("data-plovik-keep") ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT),
  });
  for (let node = walker.nextNode(); node && walked < MAX_WALK; node = walker.nextNode()) {
    walked++;
    const el = node as Element;
    const cs = win.getComputedStyle(el);
    if (cs.position !== "fixed" || cs.display === "none" || !hasLayout(el)) continue;
    const reason = classify(win, h, el, total);
    if (reason) hide(h, el, reason, out);
  }
  if (out.some((o) => ["dialog", "consent", "cover", "backdrop"].includes(o.reason))) {
    for (const el of [doc.documentElement, body] as HTMLElement[]) {
      const cs = win.getComputedStyle(el);
      if (cs.overflow === "hidden" || cs.overflow === "clip" || cs.overflowY === "hidden" || cs.overflowY === "clip") setStyle(h, el, "overflow", "visible");
    }
    if (win.getComputedStyle(body).position === "fixed") {
      setStyle(h, body, "position", "static");
      setStyle(h, body, "top", "auto");
    }
    if (body.hasAttribute("data-scroll-locked")) setAttr(h, body, "data-scroll-locked", null);
    for (const child of body.children) if (child.hasAttribute("inert") && !h.hidden.has(child)) setAttr(h, child as HTMLElement, "inert", null);
  }
  return out;
}
