// What the demo shows: a fixed account, designs, Macs and lists, with times given before the
// demo instant so that every run reads the same.

export const DEMO_NOW = Date.UTC(2026, 4, 12, 9, 30, 0);
export const DEMO_SEED = 0x5eed2026;
/** A reserved domain: nothing outside the page ever answers it. */
export const MOCK_FILE_HOST = "https://files.plovik-demo.invalid";

export function before(offset: { days?: number; hours?: number; minutes?: number }): number {
  return DEMO_NOW - (((offset.days ?? 0) * 24 + (offset.hours ?? 0)) * 60 + (offset.minutes ?? 0)) * 60_000;
}
const iso = (offset: Parameters<typeof before>[0]) => new Date(before(offset)).toISOString();

export const DEMO_USER = { id: "demo-user", name: "Mira Demo", email: "mira@example.com", anonymous: false, plan: "pro" };
export const DEMO_SESSION = { user: DEMO_USER, session: { id: "demo-session", userId: DEMO_USER.id, expiresAt: new Date(DEMO_NOW + 30 * 86_400_000).toISOString() } };
export const DEMO_TOKEN = "demo-token";

export interface DemoDesign {
  fileId: string;
  name: string;
  templateId: string;
  updatedAt: number;
  archived?: boolean;
}

export const DEMO_DESIGNS: readonly DemoDesign[] = [
  { fileId: "mock-landing", name: "Harbour landing page", templateId: "landing-page", updatedAt: before({ minutes: 12 }) },
  { fileId: "mock-pricing", name: "Pricing, spring", templateId: "pricing", updatedAt: before({ hours: 3 }) },
  { fileId: "mock-dashboard", name: "Ops dashboard", templateId: "dashboard", updatedAt: before({ days: 1 }) },
  { fileId: "mock-mobile", name: "Trail app", templateId: "mobile-app", updatedAt: before({ days: 2 }) },
  { fileId: "mock-blog", name: "Field notes", templateId: "blog-post", updatedAt: before({ days: 3 }) },
  { fileId: "mock-portfolio", name: "Studio portfolio", templateId: "portfolio", updatedAt: before({ days: 5 }) },
  { fileId: "mock-slides", name: "Quarterly slides", templateId: "slide-deck", updatedAt: before({ days: 8 }) },
  { fileId: "mock-settings", name: "Account settings", templateId: "settings", updatedAt: before({ days: 13 }) },
  { fileId: "mock-old", name: "Old watch app", templateId: "expo-swiftui", updatedAt: before({ days: 60 }), archived: true },
];
export const LOCKED_DESIGN = "mock-locked-design";
export const OTHER_ACCOUNT_DESIGN = "mock-other-account";

export const DEMO_MACS = [
  { id: "mac-studio", name: "Mira's Mac Studio", capabilities: ["files", "projects", "agents", "simulator"], online: true },
  { id: "mac-air", name: "MacBook Air", capabilities: ["files", "projects", "agents", "simulator"], online: true },
];
export const DEMO_FOLDERS = [{ id: "designs", deviceId: "mac-studio", name: "Designs", files: [{ path: "Harbour.html", size: 48_213, modifiedAt: iso({ hours: 5 }) }] }];
export const DEMO_TEMPLATES = [
  { id: "custom-brand", name: "Brand kit", updatedAt: before({ days: 4 }) },
  { id: "custom-email", name: "Newsletter", updatedAt: before({ days: 9 }) },
];

export const DEMO_RECENT_DOCUMENTS = [
  { id: "storage:cloud:mock-landing", kind: "storage", providerId: "cloud", documentId: "mock-landing", name: "Harbour landing page", updatedAt: iso({ minutes: 12 }) },
  { id: "local:/home/mira/Designs/Harbour.html", kind: "local", path: "/home/mira/Designs/Harbour.html", name: "Harbour.html", updatedAt: iso({ hours: 5 }) },
];
export const DEMO_RECENT_PROJECTS = [{ location: { kind: "local", folder: "/home/mira/code/harbour" }, name: "harbour", openedAt: iso({ days: 1 }) }];
