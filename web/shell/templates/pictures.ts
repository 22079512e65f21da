// The template pages as the picture script renders them: each page written as the app saves
// a design, and the frame its picture shows.

import { readDesign, writeDesign } from "../../document/page";
import { TEMPLATES } from "./catalogue";
import { templateHTML } from "./page";

const PICTURE_FRAME: Record<string, { frame: string; phone?: boolean; background?: string }> = {
  "landing-page": { frame: "#/Web/Desktop" },
  pricing: { frame: "#/Web/Desktop" },
  dashboard: { frame: "#/App/Dashboard" },
  "mobile-app": { frame: "#/App/Home", phone: true, background: "#ffe8dc" },
  "expo-swiftui": { frame: "#/App/Settings", phone: true, background: "#dfe3ea" },
  "blog-post": { frame: "#/Web/Desktop" },
  portfolio: { frame: "#/Web/Desktop" },
  settings: { frame: "#/App/Settings" },
  "slide-deck": { frame: "#/Deck/TitleSlide" },
};

export async function picturePages(): Promise<Array<{ id: string; html: string; frame: string; phone: boolean; background: string }>> {
  const out = [];
  for (const t of TEMPLATES) {
    const { doc } = readDesign((await templateHTML(t.id))!);
    const pick = PICTURE_FRAME[t.id];
    out.push({ id: t.id, html: (await writeDesign(doc)).html, frame: pick.frame, phone: pick.phone ?? false, background: pick.background ?? "#ffffff" });
  }
  return out;
}
