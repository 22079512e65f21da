// Online font catalogues: the subsets a text needs and the files of one face from a catalogue.
// Faces are always asked for by subsets, so the design's own text never leaves the page.

export type OnlineProvider = "google" | "fontsource" | "bunny" | "fontshare";

const DEFAULT_SUBSETS = ["latin", "latin-ext", "vietnamese", "cyrillic", "cyrillic-ext", "greek", "greek-ext"];

/** The default subsets plus those of the scripts the text holds. */
export function subsetsForText(text: string): string[] {
  const out = [...DEFAULT_SUBSETS];
  if (/[\u0600-\u06FF\u0750-\u077F\u08A0-\u08FF\uFB50-\uFDFF\uFE70-\uFEFF]/u.test(text)) out.push("arabic");
  if (/[\u1100-\u11FF\u3130-\u318F\uAC00-\uD7AF]/u.test(text)) out.push("korean");
  if (/[\u3040-\u30FF\u31F0-\u31FF]/u.test(text)) out.push("japanese");
  if (/\p{Script=Han}/u.test(text)) out.push("chinese-simplified", "chinese-traditional");
  return out;
}

const FORMAT_PRIORITY: Record<string, number> = { truetype: 0, opentype: 1, woff2: 2, woff: 3 };

/** The files of each @font-face block whose subset comment is asked for, the preferred format of each block. */
export function pickCssFiles(css: string, subsets: readonly string[]): string[] {
  const out: string[] = [];
  const blocks = css.matchAll(/\/\*\s*([\w-]+)\s*\*\/\s*@font-face\s*{([^}]*)}/g);
  let any = false;
  for (const [, subset, body] of blocks) {
    any = true;
    if (!subsets.includes(subset)) continue;
    const best = bestSource(body);
    if (best) out.push(best);
  }
  if (!any) for (const [, body] of css.matchAll(/@font-face\s*{([^}]*)}/g)) {
    const best = bestSource(body);
    if (best) out.push(best);
  }
  return [...new Set(out)];
}

function bestSource(body: string): string | null {
  let best: { url: string; rank: number } | null = null;
  for (const [, url, format] of body.matchAll(/url\(\s*['"]?([^'")]+)['"]?\s*\)\s*(?:format\(\s*['"]?([\w-]+)['"]?\s*\))?/g)) {
    if (!/^https:\/\//.test(url)) continue;
    const rank = FORMAT_PRIORITY[format ?? ""] ?? 4;
    if (!best || rank < best.rank) best = { url, rank };
  }
  return best?.url ?? null;
}

const slug = (family: string) => family.trim().toLowerCase().replace(/\s+/g, "-");

async function fetchBytes(fetcher: typeof fetch, url: string): Promise<Uint8Array | null> {
  const response = await fetcher(url);
  if (!response.ok) return null;
  return new Uint8Array(await response.arrayBuffer());
}

/** The files of one face (the first is the face itself); none when the catalogue does not have it. */
export async function fetchOnlineFace(fetcher: typeof fetch, provider: OnlineProvider, family: string, weight: number, italic: boolean, subsets: readonly string[]): Promise<Uint8Array[]> {
  let urls: string[] = [];
  if (provider === "google" || provider === "bunny") {
    const host = provider === "google" ? "https://fonts.googleapis.com/css2" : "https://fonts.bunny.net/css2";
    const query = `${encodeURIComponent(family).replace(/%20/g, "+")}:ital,wght@${italic ? 1 : 0},${weight}`;
    const response = await fetcher(`${host}?family=${query}&display=swap`);
    if (!response.ok) return [];
    urls = pickCssFiles(await response.text(), subsets);
  } else if (provider === "fontsource") {
    const style = italic ? "italic" : "normal";
    urls = subsets.map((s) => `https://cdn.jsdelivr.net/fontsource/fonts/${slug(family)}@latest/${s}-${weight}-${style}.woff2`);
  } else {
    const response = await fetcher(`https://api.fontshare.com/v2/css?f[]=${slug(family)}@${weight}${italic ? "i" : ""}&display=swap`);
    if (!response.ok) return [];
    urls = pickCssFiles(await response.text(), subsets);
  }
  const files: Uint8Array[] = [];
  for (const url of urls) {
    const bytes = await fetchBytes(fetcher, url);
    if (bytes) files.push(bytes);
  }
  return files;
}
