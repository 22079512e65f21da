// The visual style presets agents start a design from: fonts, light and dark palettes, radii and
// advice. GetStyle reads them and the design search indexes them.

export type FontKind = "sans" | "serif" | "mono" | "system";
export interface PresetFont {
  family: string;
  kind: FontKind;
}
export type PaletteKey = "background" | "foreground" | "surface" | "muted" | "muted-foreground" | "border" | "accent" | "accent-foreground";
export type Palette = Record<PaletteKey, string>;

export interface StylePreset {
  name: string;
  summary: string;
  bestFor: string;
  fonts: { display: PresetFont; body: PresetFont; mono: PresetFont };
  light: Palette;
  dark: Palette;
  radii: { sm: number; md: number; lg: number; xl: number };
  imagery: string;
  layout: string;
  accents: string[];
}

const sans = (family: string): PresetFont => ({ family, kind: "sans" });
const serif = (family: string): PresetFont => ({ family, kind: "serif" });
const mono = (family: string): PresetFont => ({ family, kind: "mono" });
const system = (family: string): PresetFont => ({ family, kind: "system" });
const palette = (background: string, foreground: string, surface: string, muted: string, mutedForeground: string, border: string, accent: string, accentForeground: string): Palette => ({
  background, foreground, surface, muted, "muted-foreground": mutedForeground, border, accent, "accent-foreground": accentForeground,
});

export const STYLE_PRESETS: readonly StylePreset[] = [
  {
    name: "Monochrome Product", summary: "Black, white and greys with one sharp accent; quiet type and exact spacing.", bestFor: "developer tools, product sites, settings-heavy apps",
    fonts: { display: sans("Inter"), body: sans("Inter"), mono: mono("JetBrains Mono") },
    light: palette("#ffffff", "#0a0a0a", "#fafafa", "#f4f4f5", "#71717a", "#e4e4e7", "#0a0a0a", "#ffffff"),
    dark: palette("#0a0a0a", "#fafafa", "#141414", "#1f1f23", "#a1a1aa", "#27272a", "#fafafa", "#0a0a0a"),
    radii: { sm: 4, md: 6, lg: 8, xl: 12 }, imagery: "Product screenshots in thin frames; no stock photos.", layout: "A 12-column grid, generous white space, left-aligned headings.", accents: ["#2563eb", "#16a34a"],
  },
  {
    name: "Soft Bento", summary: "Rounded tiles of different sizes on a soft tinted ground.", bestFor: "feature overviews, personal sites, app landing pages",
    fonts: { display: sans("Plus Jakarta Sans"), body: sans("Inter"), mono: mono("IBM Plex Mono") },
    light: palette("#f6f5f2", "#1c1917", "#ffffff", "#eeece7", "#78716c", "#e7e5e4", "#7c3aed", "#ffffff"),
    dark: palette("#161514", "#f5f5f4", "#211f1d", "#2a2725", "#a8a29e", "#33302d", "#a78bfa", "#1c1917"),
    radii: { sm: 8, md: 14, lg: 20, xl: 28 }, imagery: "Soft illustrations and cropped screenshots inside tiles.", layout: "A bento grid of 2 to 6 tiles per row, one large tile leading.", accents: ["#f97316", "#0ea5e9"],
  },
  {
    name: "Editorial Serif", summary: "A magazine look: large serif headlines, narrow text columns, rules between sections.", bestFor: "blogs, publications, essays, portfolios",
    fonts: { display: serif("Playfair Display"), body: serif("Source Serif 4"), mono: mono("IBM Plex Mono") },
    light: palette("#fbfaf7", "#1a1a1a", "#ffffff", "#f1efe9", "#6b6b6b", "#dcd8ce", "#9f1239", "#ffffff"),
    dark: palette("#141311", "#ece9e2", "#1c1b18", "#26241f", "#a3a09a", "#34312b", "#fb7185", "#141311"),
    radii: { sm: 0, md: 2, lg: 4, xl: 6 }, imagery: "Full-bleed photographs with captions; black-and-white portraits.", layout: "A centred column of 60 to 70 characters, wide margins, drop caps sparingly.", accents: ["#b45309"],
  },
  {
    name: "Blueprint Technical", summary: "Grid lines, monospaced labels and cyan on deep blue, like a technical drawing.", bestFor: "infrastructure, hardware, APIs, documentation",
    fonts: { display: sans("Space Grotesk"), body: sans("IBM Plex Sans"), mono: mono("IBM Plex Mono") },
    light: palette("#f5f8fc", "#0b1f3a", "#ffffff", "#e8eef7", "#4a5f7d", "#c9d6e8", "#0369a1", "#ffffff"),
    dark: palette("#0b1f3a", "#e6f0ff", "#102a4c", "#15355e", "#8fa8c8", "#1f4677", "#38bdf8", "#0b1f3a"),
    radii: { sm: 0, md: 2, lg: 4, xl: 6 }, imagery: "Diagrams, schematics and code; a faint grid behind sections.", layout: "Dense, aligned to a visible grid, labels in monospace capitals.", accents: ["#f59e0b"],
  },
  {
    name: "Bold Colour Block", summary: "Big flat blocks of saturated colour and heavy type.", bestFor: "campaigns, events, consumer launches, youth brands",
    fonts: { display: sans("Archivo Black"), body: sans("Archivo"), mono: mono("Space Mono") },
    light: palette("#fffdf5", "#111111", "#ffffff", "#fff3c4", "#4b4b4b", "#111111", "#ff3d00", "#ffffff"),
    dark: palette("#111111", "#fffdf5", "#1c1c1c", "#2b2b2b", "#c2c2c2", "#fffdf5", "#ff6a3d", "#111111"),
    radii: { sm: 0, md: 0, lg: 4, xl: 8 }, imagery: "Cut-out photos on colour fields; stickers and bold shapes.", layout: "Full-width bands that alternate colours; huge headlines over short lines.", accents: ["#2962ff", "#ffd600", "#00c853"],
  },
  {
    name: "Calm SaaS", summary: "Light, friendly and trustworthy: soft blues, white cards and clear hierarchy.", bestFor: "business software, dashboards' marketing pages, pricing pages",
    fonts: { display: sans("Inter"), body: sans("Inter"), mono: mono("JetBrains Mono") },
    light: palette("#f8fafc", "#0f172a", "#ffffff", "#f1f5f9", "#64748b", "#e2e8f0", "#2563eb", "#ffffff"),
    dark: palette("#0b1120", "#e2e8f0", "#111827", "#1e293b", "#94a3b8", "#1f2937", "#60a5fa", "#0b1120"),
    radii: { sm: 6, md: 8, lg: 12, xl: 16 }, imagery: "Product screenshots, simple icons, customer logos in grey.", layout: "Hero, logos, three-up features, pricing cards, FAQ, footer.", accents: ["#10b981", "#8b5cf6"],
  },
  {
    name: "Warm Illustrated", summary: "Cream grounds, warm accents and hand-drawn illustration.", bestFor: "education, wellbeing, community, children's products",
    fonts: { display: serif("Fraunces"), body: sans("Nunito"), mono: mono("Fira Code") },
    light: palette("#fff8ef", "#3b2a1a", "#ffffff", "#fbeedd", "#8a6f57", "#f0dcc4", "#e76f51", "#ffffff"),
    dark: palette("#221a13", "#fbeedd", "#2d231a", "#3a2e22", "#c2a78c", "#4a3b2c", "#f4a261", "#221a13"),
    radii: { sm: 8, md: 12, lg: 18, xl: 24 }, imagery: "Friendly illustrations, rounded photo crops, doodles in the margins.", layout: "Loose sections with wavy dividers and plenty of room around text.", accents: ["#2a9d8f", "#e9c46a"],
  },
  {
    name: "Dark Cinematic", summary: "Near-black grounds, glowing accents and large imagery.", bestFor: "media, games, AI products, premium launches",
    fonts: { display: sans("Sora"), body: sans("Inter"), mono: mono("JetBrains Mono") },
    light: palette("#f4f4f6", "#09090b", "#ffffff", "#e9e9ee", "#5b5b66", "#d9d9e0", "#7c3aed", "#ffffff"),
    dark: palette("#050507", "#f4f4f6", "#0e0e12", "#17171d", "#9a9aa6", "#23232b", "#a78bfa", "#050507"),
    radii: { sm: 6, md: 10, lg: 16, xl: 24 }, imagery: "Full-bleed stills and video, gradients and soft glows behind products.", layout: "Centred hero over an image, wide sections, few words per screen.", accents: ["#22d3ee", "#f472b6"],
  },
  {
    name: "Product Data Grid", summary: "Compact tables, small type and neutral greys for data-dense work.", bestFor: "admin panels, analytics, finance, internal tools",
    fonts: { display: sans("Inter"), body: sans("Inter"), mono: mono("Roboto Mono") },
    light: palette("#ffffff", "#111827", "#f9fafb", "#f3f4f6", "#6b7280", "#e5e7eb", "#4f46e5", "#ffffff"),
    dark: palette("#0d1117", "#e6edf3", "#161b22", "#21262d", "#8b949e", "#30363d", "#818cf8", "#0d1117"),
    radii: { sm: 3, md: 4, lg: 6, xl: 8 }, imagery: "Charts and sparklines; no decorative images.", layout: "A side bar, a top bar and a dense grid of tables and metric cards.", accents: ["#16a34a", "#dc2626", "#d97706"],
  },
  {
    name: "Mobile Native", summary: "The look of a native phone app: system type, grouped lists and large titles.", bestFor: "iOS and Android app screens, mobile prototypes",
    fonts: { display: system("SF Pro Display"), body: system("SF Pro Text"), mono: mono("SF Mono") },
    light: palette("#f2f2f7", "#000000", "#ffffff", "#e5e5ea", "#6c6c70", "#d1d1d6", "#007aff", "#ffffff"),
    dark: palette("#000000", "#ffffff", "#1c1c1e", "#2c2c2e", "#98989f", "#38383a", "#0a84ff", "#ffffff"),
    radii: { sm: 8, md: 10, lg: 14, xl: 20 }, imagery: "App icons, avatars and full-width media cells.", layout: "Screens 390 wide: a large title, grouped inset lists, a tab bar at the bottom.", accents: ["#34c759", "#ff9500", "#ff3b30"],
  },
];
