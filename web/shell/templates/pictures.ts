// The template pages as the picture script renders them: each page written as the app saves
// a design, and how its picture is fitted. The pages are imported here at once, because the
// script reads this module in one go.

import { readDesign, writeDesign } from "../../document/page";
import { TEMPLATES } from "./catalogue";
import { pageOf } from "./page";
import type { TemplateSource } from "./pages/kit";
import { template as blogPost } from "./pages/blog-post";
import { template as dashboard } from "./pages/dashboard";
import { template as expoSwiftui } from "./pages/expo-swiftui";
import { template as landingPage } from "./pages/landing-page";
import { template as mobileApp } from "./pages/mobile-app";
import { template as portfolio } from "./pages/portfolio";
import { template as pricing } from "./pages/pricing";
import { template as settings } from "./pages/settings";
import { template as slideDeck } from "./pages/slide-deck";

const PICTURES: Record<string, { source: TemplateSource; phone?: boolean; background?: string }> = {
  "landing-page": { source: landingPage },
  pricing: { source: pricing },
  dashboard: { source: dashboard },
  "mobile-app": { source: mobileApp, phone: true, background: "#ffe8dc" },
  "expo-swiftui": { source: expoSwiftui, phone: true, background: "#dfe3ea" },
  "blog-post": { source: blogPost },
  portfolio: { source: portfolio },
  settings: { source: settings },
  "slide-deck": { source: slideDeck },
};

export async function picturePages(): Promise<Array<{ id: string; html: string; phone: boolean; background: string }>> {
  const out = [];
  for (const t of TEMPLATES) {
    const pick = PICTURES[t.id];
    const { doc } = readDesign(pageOf(t.name, pick.source));
    out.push({ id: t.id, html: (await writeDesign(doc)).html, phone: pick.phone ?? false, background: pick.background ?? "#ffffff" });
  }
  return out;
}
