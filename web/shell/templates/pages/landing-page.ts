import { themeSheet, type TemplateSource } from "./kit";

export const template: TemplateSource = {
  fonts: [{ family: "Inter", weights: [400, 500, 600, 700, 800] }],
  theme: themeSheet(
    {
      "--color-bg": "#ffffff",
      "--color-surface": "#f6f7f9",
      "--color-fg": "#0f1115",
      "--color-muted": "#5b6270",
      "--color-line": "#e4e7ec",
      "--color-accent": "#4f46e5",
      "--color-accent-fg": "#ffffff",
      "--color-accent-soft": "#eef0ff",
      "--color-success": "#16a34a",
      "--color-warning": "#d97706",
      "--color-danger": "#dc2626",
      "--color-ink": "#1e1b4b",
      "--font-sans": "Inter, sans-serif",
      "--font-display": "Inter, sans-serif",
      "--radius-card": "16px",
      "--radius-button": "10px",
      "--radius-pill": "999px",
      "--shadow-card": "0 1px 2px rgb(16 24 40 / 0.06), 0 8px 24px rgb(16 24 40 / 0.06)",
      "--spacing-section": "96px",
      "--text-hero": "64px",
    },
    { "--color-bg": "#0b0c10", "--color-surface": "#14161c", "--color-fg": "#f3f4f6", "--color-muted": "#9aa1ad", "--color-line": "#262a33", "--color-accent-soft": "#1f1d47" },
  ),
  source: `type ButtonProps = { label: string; tone?: 'solid' | 'ghost' }

const buttonTone = { solid: 'bg-accent text-accent-fg', ghost: 'bg-transparent text-fg border border-line' }

/** The one button of the page, solid or outlined. */
export function Button({ label = 'Get started', tone = 'solid' }: ButtonProps) {
  return (
    <a href="#" className={\`inline-flex items-center justify-center rounded-button px-5 py-3 text-sm font-semibold \${buttonTone[tone]}\`}>
      {label}
    </a>
  )
}

export function IconBolt() {
  return (
    <svg viewBox="0 0 24 24" width="24" height="24" fill="none" stroke="currentColor" strokeWidth="2">
      <path d="M13 2 4 14h7l-1 8 9-12h-7z" />
    </svg>
  )
}

export function IconShield() {
  return (
    <svg viewBox="0 0 24 24" width="24" height="24" fill="none" stroke="currentColor" strokeWidth="2">
      <path d="M12 3 4 6v6c0 5 3.5 8 8 9 4.5-1 8-4 8-9V6z" />
    </svg>
  )
}

export function IconUsers() {
  return (
    <svg viewBox="0 0 24 24" width="24" height="24" fill="none" stroke="currentColor" strokeWidth="2">
      <circle cx="9" cy="8" r="4" />
      <path d="M2 21c0-4 3-6 7-6s7 2 7 6M16 4a4 4 0 0 1 0 8M22 21c0-3-2-5-4-5.5" />
    </svg>
  )
}

type FeatureProps = { title: string; text: string; icon?: 'bolt' | 'shield' | 'users' }

export function Feature({ title = 'Fast by default', text = 'Pages load in a blink on every device.', icon = 'bolt' }: FeatureProps) {
  return (
    <div className="flex w-full flex-col gap-3 rounded-card border border-line bg-bg p-6 shadow-card">
      <div className="flex size-11 items-center justify-center rounded-button bg-accent-soft text-accent">
        {icon === 'bolt' && <IconBolt />}
        {icon === 'shield' && <IconShield />}
        {icon === 'users' && <IconUsers />}
      </div>
      <h3 className="text-lg font-semibold text-fg">{title}</h3>
      <p className="text-sm leading-6 text-muted">{text}</p>
    </div>
  )
}

export function Landing({ compact = false }: { compact?: boolean }) {
  return (
    <div className="flex w-full flex-col bg-bg font-sans text-fg">
      <nav className="flex items-center justify-between border-b border-line px-8 py-4">
        <span className="text-lg font-extrabold tracking-tight">Northwind</span>
        {compact ? null : (
          <div className="flex gap-8 text-sm text-muted">
            <span>Product</span>
            <span>Customers</span>
            <span>Pricing</span>
            <span>Docs</span>
          </div>
        )}
        <Button label="Start free" />
      </nav>
      <header className="flex flex-col items-center gap-6 px-8 py-24 text-center">
        <span className="rounded-pill bg-accent-soft px-3 py-1 text-xs font-semibold text-accent">New: workflows that run themselves</span>
        <h1 className={compact ? 'text-4xl font-extrabold tracking-tight' : 'max-w-3xl text-hero leading-none font-extrabold tracking-tight'}>Ship the work, skip the busywork</h1>
        <p className="max-w-xl text-lg text-muted">Northwind turns the tasks your team repeats every week into flows that finish on their own.</p>
        <div className="flex gap-3">
          <Button label="Start free" />
          <Button label="Book a demo" tone="ghost" />
        </div>
      </header>
      <section className="flex flex-wrap items-center justify-center gap-10 border-y border-line bg-surface px-8 py-8 text-sm font-semibold text-muted">
        <span>Acme</span>
        <span>Globex</span>
        <span>Initech</span>
        <span>Umbrella</span>
        <span>Hooli</span>
      </section>
      <section className={compact ? 'flex flex-col gap-4 px-6 py-16' : 'grid grid-cols-3 gap-6 px-24 py-24'}>
        <Feature title="Fast by default" text="Flows start in milliseconds and scale with your busiest day." icon="bolt" />
        <Feature title="Safe to hand over" text="Every step is logged, reviewable and easy to undo." icon="shield" />
        <Feature title="Built for teams" text="Share flows, assign owners and see who changed what." icon="users" />
      </section>
      <figure className="mx-auto flex max-w-2xl flex-col items-center gap-4 px-8 py-16 text-center">
        <blockquote className="text-2xl font-semibold leading-snug">“We cut our weekly reporting from a day to ten minutes.”</blockquote>
        <figcaption className="text-sm text-muted">Dana Ortiz, Head of Operations at Globex</figcaption>
      </figure>
      <section className="mx-8 mb-16 flex flex-col items-center gap-4 rounded-card bg-ink px-8 py-16 text-center text-white">
        <h2 className="text-3xl font-bold">Try Northwind with your team</h2>
        <p className="text-white/70">Free for 14 days. No card needed.</p>
        <Button label="Start free" />
      </section>
      <footer className="flex justify-between border-t border-line px-8 py-6 text-xs text-muted">
        <span>© 2026 Northwind</span>
        <span>Privacy · Terms · Contact</span>
      </footer>
    </div>
  )
}

export const canvas = {
  pages: [
    {
      name: 'Web',
      items: [
        { render: Landing, name: 'Desktop', x: 0, y: 0, width: 1440 },
        { render: Landing, name: 'Mobile', x: 1540, y: 0, width: 390, props: { compact: true } },
        { render: Feature, x: 2030, y: 0, width: 360 },
        { render: Button, x: 2030, y: 320 },
        { render: IconBolt, x: 2030, y: 420 },
        { render: IconShield, x: 2090, y: 420 },
        { render: IconUsers, x: 2150, y: 420 },
      ],
    },
  ],
}
`,
};
