// The built-in icon set: loaded once on first use (a failed load is forgotten so the next call tries
// again), searched by words over names and aliases, and turned into TSX layers or small pictures.

/** The package's own form of an icon set: bodies by name, aliases pointing at a parent name. */
export interface IconSetJson {
  icons: Record<string, { body: string }>;
  aliases?: Record<string, { parent: string }>;
  width?: number;
  height?: number;
}

export interface Icon {
  name: string;
  /** SVG markup of the icon's children. */
  body: string;
  /** Other names that point to it. */
  aliases: string[];
}

export interface IconSet {
  /** "0 0 {width} {height}". */
  viewBox: string;
  icons: Icon[];
}

export const ICON_SEARCH_LIMIT = 120;

/** The set in the package's own form, read into icons with their aliases. */
export function readIconSet(json: IconSetJson): IconSet {
  const width = json.width ?? 24;
  const height = json.height ?? 24;
  const aliases = new Map<string, string[]>();
  const aliasTable = json.aliases ?? {};
  // An alias may point at another alias; it belongs to the icon at the end of the chain.
  const rootOf = (name: string): string | null => {
    const seen = new Set<string>();
    let at = name;
    while (!(at in json.icons)) {
      const parent = aliasTable[at]?.parent;
      if (!parent || seen.has(at)) return null;
      seen.add(at);
      at = parent;
    }
    return at;
  };
  for (const alias of Object.keys(aliasTable)) {
    const root = rootOf(alias);
    if (root === null) continue;
    const list = aliases.get(root);
    if (list) list.push(alias);
    else aliases.set(root, [alias]);
  }
  const icons = Object.entries(json.icons).map(([name, icon]) => ({ name, body: icon.body, aliases: aliases.get(name) ?? [] }));
  return { viewBox: `0 0 ${width} ${height}`, icons };
}

export type IconSetSource = () => Promise<IconSetJson>;

const packageSource: IconSetSource = async () => {
  const module = (await import("@iconify-json/lucide/icons.json")) as { default: IconSetJson };
  return module.default;
};

let cached: Promise<IconSet> | null = null;

/** The icon set, loaded on the first call; a failure is not kept, so calling again retries. */
export function loadIconSet(source: IconSetSource = packageSource): Promise<IconSet> {
  if (!cached) {
    const loading = source().then(readIconSet);
    cached = loading;
    loading.catch(() => {
      if (cached === loading) cached = null;
    });
  }
  return cached;
}

/** The loaded set, when a load has finished; null before. */
let loadedSet: IconSet | null = null;
export const loadedIconSet = () => loadedSet;
export function noteLoaded(set: IconSet): IconSet {
  loadedSet = set;
  return set;
}

/** Forgets the loaded set (tests start each case from nothing). */
export function forgetIconSet(): void {
  cached = null;
  loadedSet = null;
}

/**
 * The icons for a query: its words (split at blanks and hyphens) must each occur in the name or an
 * alias; the exact name comes first, then names starting with the words, then the rest, each in set order.
 */
export function searchIcons(set: IconSet, query: string, limit = ICON_SEARCH_LIMIT): Icon[] {
  const words = query.toLowerCase().split(/[\s-]+/).filter((w) => w !== "");
  if (words.length === 0) return set.icons.slice(0, limit);
  const joined = words.join("-");
  const found: Array<{ icon: Icon; rank: number; at: number }> = [];
  set.icons.forEach((icon, at) => {
    const names = [icon.name, ...icon.aliases];
    if (!words.every((w) => names.some((n) => n.includes(w)))) return;
    const rank = icon.name === joined ? 0 : icon.name.startsWith(joined) ? 1 : 2;
    found.push({ icon, rank, at });
  });
  found.sort((a, b) => a.rank - b.rank || a.at - b.at);
  return found.slice(0, limit).map((f) => f.icon);
}

// Attribute names such as `stroke-width` become `strokeWidth`; values and text are left alone.
const HYPHENATED_ATTRIBUTE = /(\s)([a-z]+(?:-[a-z]+)+)(\s*=)/g;
const camel = (name: string) => name.replace(/-([a-z])/g, (_, c: string) => c.toUpperCase());

/** The icon as one `svg` layer written as TSX, 24 units by its class. */
export function iconTsx(set: IconSet, icon: Icon): string {
  const body = icon.body.replace(HYPHENATED_ATTRIBUTE, (_, space: string, name: string, eq: string) => `${space}${camel(name)}${eq}`);
  return `<svg data-name="${icon.name}" viewBox="${set.viewBox}" className="size-6">${body}</svg>`;
}

export const PICTURE_COLOUR = "#e5e5e5";

/** The icon drawn in one colour, as an image address. */
export function iconPicture(set: IconSet, icon: Icon, colour: string = PICTURE_COLOUR): string {
  const body = icon.body.split("currentColor").join(colour);
  return `data:image/svg+xml,${encodeURIComponent(`<svg xmlns="http://www.w3.org/2000/svg" viewBox="${set.viewBox}">${body}</svg>`)}`;
}
