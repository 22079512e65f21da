// The built-in templates a design can start from, in the order Home shows them.

export type TemplateKind = "website" | "app" | "mobile" | "slides";

export interface Template {
  id: string;
  name: string;
  summary: string;
  kind: TemplateKind;
  tags: readonly string[];
  /** The parts of its screens, top to bottom (for a template of several screens, its screens). */
  sections: readonly string[];
}

export const TEMPLATES: readonly Template[] = Object.freeze([
  {
    id: "landing-page",
    name: "Landing page",
    kind: "website",
    summary: "A product landing page: nav, hero, logos, features, a quote, a call to action and a footer.",
    tags: ["saas", "marketing", "hero", "features", "responsive"],
    sections: ["Navigation", "Hero", "Logos", "Features", "Quote", "Call to action", "Footer"],
  },
  {
    id: "pricing",
    name: "Pricing",
    kind: "website",
    summary: "A pricing page with three plans, a billing switch and questions, in light and dark.",
    tags: ["plans", "tiers", "faq", "saas", "marketing"],
    sections: ["Header", "Plans", "Questions"],
  },
  {
    id: "dashboard",
    name: "Dashboard",
    kind: "app",
    summary: "An analytics dashboard with a sidebar, stat cards, a bar chart and an invoice table.",
    tags: ["admin", "analytics", "chart", "table", "sidebar", "saas"],
    sections: ["Sidebar", "Stat cards", "Revenue chart", "Invoice table"],
  },
  {
    id: "mobile-app",
    name: "Mobile app",
    kind: "mobile",
    summary: "Food delivery app screens: welcome, home feed and order tracking, with a tab bar.",
    tags: ["ios", "android", "phone", "onboarding", "feed", "tab bar"],
    sections: ["Welcome", "Home feed", "Order tracking", "Tab bar"],
  },
  {
    id: "expo-swiftui",
    name: "Expo SwiftUI",
    kind: "mobile",
    summary: "iOS 26 screens from @expo/ui SwiftUI controls: forms, toggles, pickers, sliders, glass buttons and a sheet. Exports as Expo code.",
    tags: ["ios", "expo", "swiftui", "react native", "native", "liquid glass", "settings", "form"],
    sections: ["Settings form", "Habit", "New habit sheet"],
  },
  {
    id: "blog-post",
    name: "Blog post",
    kind: "website",
    summary: "An editorial article page with a lead image, serif body text, a callout and related posts.",
    tags: ["article", "editorial", "journal", "reading", "serif"],
    sections: ["Navigation", "Article header", "Lead image", "Article body", "Read next"],
  },
  {
    id: "portfolio",
    name: "Portfolio",
    kind: "website",
    summary: "A personal portfolio for a designer: a large intro, a project grid, services and contact.",
    tags: ["personal", "designer", "studio", "projects", "case studies"],
    sections: ["Navigation", "Intro", "Projects", "Services", "Contact"],
  },
  {
    id: "settings",
    name: "Settings page",
    kind: "app",
    summary: "App settings with section links, profile fields, notification switches and a danger zone.",
    tags: ["account", "profile", "form", "preferences", "toggle"],
    sections: ["Header", "Section links", "Profile", "Notifications", "Danger zone"],
  },
  {
    id: "slide-deck",
    name: "Slide deck",
    kind: "slides",
    summary: "A 16:9 pitch deck: title, points, a big number, a quote and a closing slide.",
    tags: ["presentation", "pitch", "keynote", "investor", "1920x1080"],
    sections: ["Title", "Points", "Big number", "Quote", "Closing"],
  },
]);

/** The address of a built-in template's picture among the app's assets. */
export const templatePicture = (id: string): string => `/templates/${id}.jpg`;

const DESIGN_NUMBER = /^design (\d+)$/i;

/** The number of a "Design {n}" name (trimmed, without an ".html"/".htm" ending, any case), or null. */
export function designNumber(name: string): number | null {
  const bare = name.trim().replace(/\.html?$/i, "").trim();
  const match = DESIGN_NUMBER.exec(bare.replace(/\s+/g, " "));
  return match ? Number(match[1]) : null;
}

/** "Design {n}" with the smallest n from 1 up that none of the names uses. */
export function nextDesignName(existing: Iterable<string>): string {
  const taken = new Set<number>();
  for (const name of existing) {
    const n = designNumber(name);
    if (n !== null) taken.add(n);
  }
  let n = 1;
  while (taken.has(n)) n++;
  return `Design ${n}`;
}
