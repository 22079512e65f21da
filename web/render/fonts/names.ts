// Face names: style names from weights and italics and back, family names without size or
// "Variable" suffixes, and the key a face is kept under.

const BY_WEIGHT: Record<number, [string, string]> = {
  100: ["Thin", "Thin"],
  200: ["ExtraLight", "Extra Light"],
  300: ["Light", "Light"],
  400: ["Regular", "Regular"],
  500: ["Medium", "Medium"],
  600: ["SemiBold", "Semi Bold"],
  700: ["Bold", "Bold"],
  800: ["ExtraBold", "Extra Bold"],
  900: ["Black", "Black"],
};

function hundred(weight: number): number {
  const w = Math.round(weight / 100) * 100;
  return BY_WEIGHT[w] ? w : 400;
}

/** "SemiBold", "Bold Italic"; weights round to the nearest hundred and anything else is Regular. */
export function styleName(weight: number, italic: boolean): string {
  const name = BY_WEIGHT[Number.isFinite(weight) ? hundred(weight) : 400][0];
  if (!italic) return name;
  return name === "Regular" ? "Regular Italic" : `${name} Italic`;
}

/** The style's name as people read it: "Semi Bold Italic". */
export function displayStyleName(weight: number, italic: boolean): string {
  const name = BY_WEIGHT[Number.isFinite(weight) ? hundred(weight) : 400][1];
  return italic ? `${name} Italic` : name;
}

const WORDS: Array<[RegExp, number]> = [
  [/extrabold|ultrabold/, 800],
  [/extralight|ultralight/, 200],
  [/semibold|demibold/, 600],
  [/extrathin|ultrathin|hairline|thin/, 100],
  [/light/, 300],
  [/medium/, 500],
  [/black|heavy/, 900],
  [/bold/, 700],
  [/regular|normal|book|roman|plain/, 400],
];

/** The weight and italic a style name means: "Heavy Oblique" is 900 italic. */
export function readStyleName(name: string): { weight: number; italic: boolean } {
  const lower = name.toLowerCase();
  const italic = /italic|oblique/.test(lower);
  const digits = /(?:^|\D)([1-9]00)(?:\D|$)/.exec(lower);
  if (digits) return { weight: Number(digits[1]), italic };
  const folded = lower.replace(/[\s_-]+/g, "");
  for (const [pattern, weight] of WORDS) if (pattern.test(folded)) return { weight, italic };
  return { weight: 400, italic };
}

/** The family without a trailing " Variable" or a size suffix ("12pt"). */
export function cleanFamily(family: string): string {
  return family.trim().replace(/\s+Variable$/i, "").replace(/\s*\d+(?:\.\d+)?\s*(?:pt|px|em)$/i, "").trim();
}

/** Whether the family is the shipped Inter. */
export function isBuiltInFamily(family: string): boolean {
  return family.toLowerCase().replace(/\s+/g, "").replace(/(variable|display)$/, "") === "inter";
}

export const faceKey = (family: string, style: string) => `${family}|${style}`;
