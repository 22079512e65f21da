// The curated web fonts the design search offers: the families of the online catalogue that suit
// screens best, with words for what each is good at and its variable axes ("tag min..max").

export type WebFontKind = "sans" | "serif" | "mono" | "display" | "handwriting";

export interface WebFont {
  family: string;
  kind: WebFontKind;
  tags: string;
  axes: readonly string[];
}

export const WEB_FONTS: readonly WebFont[] = [
  { family: "Inter", kind: "sans", tags: "ui interface neutral product screens", axes: ["ital 0..1", "opsz 14..32", "wght 100..900"] },
  { family: "Roboto", kind: "sans", tags: "android material neutral product", axes: ["ital 0..1", "wdth 75..100", "wght 100..900"] },
  { family: "Open Sans", kind: "sans", tags: "friendly readable neutral body", axes: ["ital 0..1", "wdth 75..100", "wght 300..800"] },
  { family: "Lato", kind: "sans", tags: "warm friendly corporate", axes: [] },
  { family: "Montserrat", kind: "sans", tags: "geometric bold headings marketing", axes: ["ital 0..1", "wght 100..900"] },
  { family: "Poppins", kind: "sans", tags: "geometric rounded friendly marketing", axes: [] },
  { family: "Nunito", kind: "sans", tags: "rounded soft friendly playful", axes: ["ital 0..1", "wght 200..1000"] },
  { family: "Nunito Sans", kind: "sans", tags: "rounded clean body", axes: ["ital 0..1", "opsz 6..12", "wdth 75..125", "wght 200..1000", "YTLC 440..540"] },
  { family: "Work Sans", kind: "sans", tags: "grotesque clean editorial", axes: ["ital 0..1", "wght 100..900"] },
  { family: "DM Sans", kind: "sans", tags: "geometric low contrast product", axes: ["ital 0..1", "opsz 9..40", "wght 100..1000"] },
  { family: "Manrope", kind: "sans", tags: "modern geometric product fintech", axes: ["wght 200..800"] },
  { family: "Plus Jakarta Sans", kind: "sans", tags: "modern geometric saas", axes: ["ital 0..1", "wght 200..800"] },
  { family: "Outfit", kind: "sans", tags: "geometric clean startup", axes: ["wght 100..900"] },
  { family: "Figtree", kind: "sans", tags: "friendly geometric clean", axes: ["ital 0..1", "wght 300..900"] },
  { family: "Space Grotesk", kind: "sans", tags: "technical quirky grotesque", axes: ["wght 300..700"] },
  { family: "IBM Plex Sans", kind: "sans", tags: "corporate technical engineered", axes: ["ital 0..1", "wdth 75..100", "wght 100..700"] },
  { family: "Source Sans 3", kind: "sans", tags: "readable body documentation", axes: ["ital 0..1", "wght 200..900"] },
  { family: "Noto Sans", kind: "sans", tags: "multilingual neutral body", axes: ["ital 0..1", "wdth 62.5..100", "wght 100..900"] },
  { family: "Rubik", kind: "sans", tags: "rounded corners friendly", axes: ["ital 0..1", "wght 300..900"] },
  { family: "Karla", kind: "sans", tags: "grotesque quirky body", axes: ["ital 0..1", "wght 200..800"] },
  { family: "Mulish", kind: "sans", tags: "minimal clean body", axes: ["ital 0..1", "wght 200..1000"] },
  { family: "Raleway", kind: "sans", tags: "elegant thin headings", axes: ["ital 0..1", "wght 100..900"] },
  { family: "Sora", kind: "sans", tags: "geometric tech crypto", axes: ["wght 100..800"] },
  { family: "Lexend", kind: "sans", tags: "readable accessible education", axes: ["wght 100..900"] },
  { family: "Urbanist", kind: "sans", tags: "geometric modern minimal", axes: ["ital 0..1", "wght 100..900"] },
  { family: "Onest", kind: "sans", tags: "neutral modern interface", axes: ["wght 100..900"] },
  { family: "Geist", kind: "sans", tags: "developer modern interface", axes: ["wght 100..900"] },
  { family: "Public Sans", kind: "sans", tags: "government neutral accessible", axes: ["ital 0..1", "wght 100..900"] },
  { family: "Barlow", kind: "sans", tags: "condensed grotesk signage", axes: [] },
  { family: "Archivo", kind: "sans", tags: "grotesque wide news", axes: ["ital 0..1", "wdth 62..125", "wght 100..900"] },
  { family: "Archivo Black", kind: "display", tags: "heavy display bold headings", axes: [] },
  { family: "Schibsted Grotesk", kind: "sans", tags: "editorial news grotesque", axes: ["ital 0..1", "wght 400..900"] },
  { family: "Bricolage Grotesque", kind: "sans", tags: "expressive quirky display", axes: ["opsz 12..96", "wdth 75..100", "wght 200..800"] },
  { family: "Instrument Sans", kind: "sans", tags: "precise modern grotesque", axes: ["ital 0..1", "wdth 75..100", "wght 400..700"] },
  { family: "Hanken Grotesk", kind: "sans", tags: "neutral clean grotesque", axes: ["ital 0..1", "wght 100..900"] },
  { family: "Playfair Display", kind: "serif", tags: "elegant high contrast editorial headings", axes: ["ital 0..1", "wght 400..900"] },
  { family: "Merriweather", kind: "serif", tags: "readable screen serif body", axes: ["ital 0..1", "opsz 18..144", "wdth 87..112", "wght 300..900"] },
  { family: "Lora", kind: "serif", tags: "calligraphic body reading", axes: ["ital 0..1", "wght 400..700"] },
  { family: "Libre Baskerville", kind: "serif", tags: "classic book body", axes: [] },
  { family: "EB Garamond", kind: "serif", tags: "classic old style book", axes: ["ital 0..1", "wght 400..800"] },
  { family: "Cormorant Garamond", kind: "serif", tags: "elegant display luxury", axes: ["ital 0..1", "wght 300..700"] },
  { family: "Crimson Pro", kind: "serif", tags: "book reading body", axes: ["ital 0..1", "wght 200..900"] },
  { family: "Source Serif 4", kind: "serif", tags: "readable editorial body", axes: ["ital 0..1", "opsz 8..60", "wght 200..900"] },
  { family: "Fraunces", kind: "serif", tags: "soft wonky display old style", axes: ["ital 0..1", "opsz 9..144", "wght 100..900", "SOFT 0..100", "WONK 0..1"] },
  { family: "DM Serif Display", kind: "serif", tags: "high contrast display headings", axes: [] },
  { family: "Instrument Serif", kind: "serif", tags: "condensed elegant display", axes: [] },
  { family: "Newsreader", kind: "serif", tags: "news editorial reading", axes: ["ital 0..1", "opsz 6..72", "wght 200..800"] },
  { family: "Literata", kind: "serif", tags: "book reading ebook", axes: ["ital 0..1", "opsz 7..72", "wght 200..900"] },
  { family: "Bitter", kind: "serif", tags: "slab readable body", axes: ["ital 0..1", "wght 100..900"] },
  { family: "Noto Serif", kind: "serif", tags: "multilingual serif body", axes: ["ital 0..1", "wdth 62.5..100", "wght 100..900"] },
  { family: "JetBrains Mono", kind: "mono", tags: "code developer ligatures", axes: ["ital 0..1", "wght 100..800"] },
  { family: "Fira Code", kind: "mono", tags: "code ligatures developer", axes: ["wght 300..700"] },
  { family: "IBM Plex Mono", kind: "mono", tags: "code technical corporate", axes: [] },
  { family: "Space Mono", kind: "mono", tags: "retro quirky code", axes: [] },
  { family: "Roboto Mono", kind: "mono", tags: "code neutral", axes: ["ital 0..1", "wght 100..700"] },
  { family: "Source Code Pro", kind: "mono", tags: "code readable", axes: ["ital 0..1", "wght 200..900"] },
  { family: "Geist Mono", kind: "mono", tags: "code developer modern", axes: ["wght 100..900"] },
  { family: "DM Mono", kind: "mono", tags: "code low contrast", axes: [] },
  { family: "Bebas Neue", kind: "display", tags: "condensed caps display poster", axes: [] },
  { family: "Caveat", kind: "handwriting", tags: "handwriting casual notes", axes: ["wght 400..700"] },
];

const FALLBACK: Record<WebFontKind, string> = {
  sans: "ui-sans-serif, system-ui, sans-serif",
  display: "ui-sans-serif, system-ui, sans-serif",
  handwriting: "ui-sans-serif, system-ui, sans-serif",
  serif: "ui-serif, Georgia, serif",
  mono: "ui-monospace, SFMono-Regular, Menlo, monospace",
};

/** The font's family with the fallbacks of its kind, as a font token holds it. */
export const fontStackOf = (font: WebFont) => `'${font.family}', ${FALLBACK[font.kind]}`;
