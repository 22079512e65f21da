// The words of the design search: its tokenizer, stop words, concept groups, query synonyms, kind
// words and colour families.

export const SEARCH_KINDS = ["layer", "screen", "component", "instance", "page", "skill", "style", "template", "file", "font", "icon", "logo", "error", "token", "capture", "place", "project"] as const;
export type SearchKind = (typeof SEARCH_KINDS)[number];
export const DESIGN_KINDS: readonly SearchKind[] = ["layer", "screen", "component", "instance", "page", "token"];

export const STOP_WORDS = new Set("a an and are as at be by can do does for from how i in is it me my of on or that the this to what which with".split(" "));

/** Splits camelCase and runs of capitals, lower-cases, and splits on anything but letters, digits, "#", "$" and ".". */
export function tokenize(text: string): string[] {
  let spaced = text;
  if (/[A-Z]/.test(spaced)) spaced = spaced.replace(/([a-z0-9])([A-Z])/g, "$1 $2").replace(/([A-Z]+)([A-Z][a-z])/g, "$1 $2");
  spaced = spaced.toLowerCase();
  // Plain ASCII text, by far the most common, splits without the Unicode classes.
  // eslint-disable-next-line no-control-regex
  const parts = /^[\x00-\x7f]*$/.test(spaced) ? spaced.split(/[^a-z0-9#$.]+/) : spaced.split(/[^\p{L}\p{N}#$.]+/u);
  const out: string[] = [];
  for (const raw of parts) {
    if (!raw) continue;
    const token = raw.charCodeAt(0) === 46 || raw.charCodeAt(0) === 36 || raw.endsWith(".") || raw.endsWith("$") ? raw.replace(/^[.$]+|[.$]+$/g, "") : raw;
    if (token) out.push(token);
  }
  return out;
}

/** Tokens without stop words, unless only stop words are there. */
export function queryTokens(text: string): string[] {
  const all = tokenize(text);
  const kept = all.filter((t) => !STOP_WORDS.has(t));
  return kept.length ? kept : all;
}

const GROUPS: Array<[string, string]> = [
  ["pricing", "pricing price plan tier billing subscription subscribe cost monthly yearly annual premium upgrade"],
  ["header", "header hero banner masthead jumbotron intro"],
  ["card", "card tile panel box"],
  ["navigation", "navigation nav navbar menu sidebar breadcrumb tabbar topbar link"],
  ["footer", "footer bottom copyright colophon"],
  ["action", "action button cta btn call submit click"],
  ["quote", "quote testimonial review blockquote endorsement"],
  ["question", "question faq answer accordion help"],
  ["dialog", "dialog modal popup popover overlay sheet drawer lightbox"],
  ["notice", "notice alert toast banner notification warning message snackbar"],
  ["person", "person avatar profile user team member author people"],
  ["field", "field input textbox textarea form label placeholder"],
  ["choice", "choice select dropdown radio checkbox option picker combobox"],
  ["tag", "tag badge chip pill label status"],
  ["brand", "brand logo logotype wordmark mark"],
  ["feature", "feature benefit highlight capability"],
  ["metric", "metric stat statistic kpi number chart graph"],
  ["image", "image photo picture illustration img thumbnail cover"],
  ["account", "account login signin signup register password auth"],
  ["commerce", "commerce cart checkout shop store product basket order"],
  ["toggle", "toggle switch"],
  ["list", "list table row grid item items"],
  ["article", "article post blog story news"],
  ["contact", "contact email phone address newsletter"],
  ["setting", "setting settings preference preferences config configuration"],
  ["heading", "heading title headline h1 h2 h3 subtitle"],
  ["loading", "loading spinner skeleton progress loader"],
  ["gallery", "gallery carousel slider slideshow"],
  ["step", "step steps wizard stepper onboarding progress timeline"],
  ["search", "search find filter query lookup"],
  ["dashboard", "dashboard admin overview analytics panel"],
  ["video", "video player media movie"],
  ["calendar", "calendar date schedule event booking"],
  ["chat", "chat message conversation inbox comment"],
];

const CONCEPT_OF = new Map<string, string>();
for (const [concept, words] of GROUPS) for (const w of words.split(" ")) if (!CONCEPT_OF.has(w)) CONCEPT_OF.set(w, concept);

export function singular(word: string): string {
  if (word.length > 4 && word.endsWith("ies")) return `${word.slice(0, -3)}y`;
  if (word.length > 3 && word.endsWith("s") && !word.endsWith("ss")) return word.slice(0, -1);
  return word;
}

/** The concept a word belongs to, looked up as it is and singularised. */
export function conceptOf(word: string): string | undefined {
  return CONCEPT_OF.get(word) ?? CONCEPT_OF.get(singular(word));
}

/** The `concepts` field's tokens for the words of a text. */
export function conceptTokens(words: readonly string[]): string[] {
  const out = new Set<string>();
  for (const w of words) {
    const c = conceptOf(w);
    if (c) out.add(`zz${c}`);
  }
  return [...out];
}

/** Words a query term also searches for, at half weight. */
export const QUERY_SYNONYMS: Record<string, string[]> = {
  cta: ["button", "call", "action", "signup", "start"],
  hero: ["header", "banner", "intro", "headline", "section"],
  button: ["btn", "cta", "action"],
  nav: ["navigation", "menu", "navbar"],
  menu: ["nav", "navigation"],
  modal: ["dialog", "popup", "overlay"],
  dialog: ["modal", "popup"],
  photo: ["image", "picture", "img"],
  image: ["photo", "picture", "img"],
  picture: ["image", "photo"],
  logo: ["brand", "mark"],
  signup: ["register", "account", "join"],
  login: ["signin", "account", "password"],
  signin: ["login", "account"],
  price: ["pricing", "plan", "cost"],
  pricing: ["price", "plan", "tier"],
  plan: ["pricing", "tier"],
  testimonial: ["quote", "review"],
  review: ["testimonial", "quote", "rating"],
  faq: ["question", "answer", "accordion"],
  footer: ["bottom", "copyright"],
  header: ["hero", "banner", "top"],
  avatar: ["profile", "user", "person"],
  profile: ["avatar", "account", "user"],
  badge: ["tag", "chip", "pill"],
  chip: ["tag", "badge", "pill"],
  input: ["field", "textbox", "form"],
  form: ["field", "input"],
  card: ["tile", "panel"],
  table: ["grid", "list", "row"],
  chart: ["graph", "metric"],
  stat: ["metric", "number", "kpi"],
  sidebar: ["nav", "navigation", "menu"],
  toggle: ["switch"],
  switch: ["toggle"],
  dropdown: ["select", "menu"],
  search: ["find", "filter"],
  cart: ["checkout", "basket", "shop"],
  checkout: ["cart", "payment"],
  title: ["heading", "headline"],
  heading: ["title", "headline"],
  headline: ["heading", "title"],
  link: ["anchor", "href"],
  icon: ["svg", "glyph"],
  tooltip: ["hint", "popover"],
  toast: ["notification", "alert"],
  alert: ["notice", "warning", "toast"],
  spinner: ["loading", "loader"],
  tabs: ["tab", "segmented"],
  contact: ["email", "form"],
  newsletter: ["email", "subscribe"],
  team: ["people", "member", "person"],
  feature: ["benefit", "highlight"],
  gallery: ["carousel", "images"],
  dashboard: ["admin", "overview"],
  settings: ["preferences", "config"],
  text: ["paragraph", "copy"],
  paragraph: ["text", "copy"],
  section: ["block", "band"],
  screen: ["frame", "page"],
};

/** Kind words of queries: singular, plural and synonyms. */
export const KIND_WORDS: Record<string, SearchKind> = {};
const kindWords: Record<SearchKind, string> = {
  layer: "layer layers element elements node nodes",
  screen: "screen screens frame frames artboard artboards",
  component: "component components reusable",
  instance: "instance instances",
  page: "page pages",
  skill: "skill skills doc docs guide guides documentation",
  style: "style styles preset presets",
  template: "template templates starter starters",
  file: "file files design designs",
  font: "font fonts typeface typefaces",
  icon: "icon icons",
  logo: "logo logos brand brands",
  error: "error errors",
  token: "token tokens variable variables",
  capture: "capture captures captured",
  place: "place places",
  project: "project projects",
};
for (const [kind, words] of Object.entries(kindWords)) for (const w of words.split(" ")) KIND_WORDS[w] = kind as SearchKind;

/** Tailwind's colour families, and the plain colour words that name them. */
export const COLOUR_FAMILIES = ["red", "orange", "amber", "yellow", "lime", "green", "emerald", "teal", "cyan", "sky", "blue", "indigo", "violet", "purple", "fuchsia", "pink", "rose", "slate", "gray", "zinc", "neutral", "stone", "black", "white"];
export const COLOUR_WORDS: Record<string, string[]> = {
  red: ["red", "rose"], orange: ["orange", "amber"], yellow: ["yellow", "amber"], green: ["green", "emerald", "lime"], teal: ["teal"], cyan: ["cyan", "sky"],
  blue: ["blue", "sky", "indigo"], indigo: ["indigo"], violet: ["violet", "purple"], purple: ["purple", "violet", "fuchsia"], pink: ["pink", "fuchsia", "rose"],
  grey: ["gray", "slate", "zinc", "neutral", "stone"], gray: ["gray", "slate", "zinc", "neutral", "stone"], black: ["black"], white: ["white"],
  brown: ["stone", "amber"], lime: ["lime"], amber: ["amber"], emerald: ["emerald"], sky: ["sky"], rose: ["rose"], fuchsia: ["fuchsia"], slate: ["slate"], zinc: ["zinc"], stone: ["stone"], neutral: ["neutral"],
};
