import { themeSheet, type TemplateSource } from "./kit";

export const template: TemplateSource = {
  fonts: [{ family: "Geist", weights: [400, 500, 600, 700] }],
  theme: themeSheet(
    {
      "--color-bg": "#fafafa",
      "--color-surface": "#ffffff",
      "--color-fg": "#0a0a0a",
      "--color-muted": "#737373",
      "--color-line": "#e5e5e5",
      "--color-field": "#ffffff",
      "--color-accent": "#171717",
      "--color-accent-fg": "#fafafa",
      "--color-on": "#16a34a",
      "--color-off": "#d4d4d4",
      "--color-danger": "#dc2626",
      "--color-danger-soft": "#fef2f2",
      "--font-sans": "Geist, sans-serif",
      "--radius-card": "12px",
      "--radius-field": "8px",
      "--radius-pill": "999px",
      "--shadow-card": "0 1px 2px rgb(0 0 0 / 0.05)",
      "--spacing-card": "24px",
      "--text-title": "28px",
    },
    { "--color-bg": "#0a0a0a", "--color-surface": "#141414", "--color-fg": "#fafafa", "--color-muted": "#a3a3a3", "--color-line": "#262626", "--color-field": "#0a0a0a", "--color-accent": "#fafafa", "--color-accent-fg": "#0a0a0a", "--color-off": "#404040", "--color-danger-soft": "#2a1212" },
  ),
  source: `import type { ReactNode } from 'react'

type SectionLinkProps = { label: string; active?: boolean }

export function SectionLink({ label = 'Profile', active = false }: SectionLinkProps) {
  return <span className={active ? 'block w-full rounded-field bg-line px-3 py-2 text-sm font-semibold text-fg' : 'block w-full rounded-field px-3 py-2 text-sm text-muted'}>{label}</span>
}

type FieldProps = { label: string; value: string; hint?: string }

export function Field({ label = 'Full name', value = 'Ada Marsh', hint = '' }: FieldProps) {
  return (
    <label className="flex w-full flex-col gap-1.5">
      <span className="text-sm font-medium text-fg">{label}</span>
      <span className="rounded-field border border-line bg-field px-3 py-2 text-sm text-fg">{value}</span>
      {hint === '' ? null : <span className="text-xs text-muted">{hint}</span>}
    </label>
  )
}

type SwitchProps = { label: string; text: string; enabled?: boolean }

export function Switch({ label = 'Product news', text = 'A short note when something new ships.', enabled = true }: SwitchProps) {
  return (
    <div className="flex w-full items-center justify-between gap-6 py-3">
      <div className="flex flex-col">
        <span className="text-sm font-medium text-fg">{label}</span>
        <span className="text-sm text-muted">{text}</span>
      </div>
      <span className={enabled ? 'flex h-6 w-11 items-center justify-end rounded-pill bg-on p-0.5' : 'flex h-6 w-11 items-center justify-start rounded-pill bg-off p-0.5'}>
        <span className="size-5 rounded-full bg-white shadow-card" />
      </span>
    </div>
  )
}

type CardProps = { title: string; text: string; children?: ReactNode; danger?: boolean }

export function Card({ title = 'Profile', text = 'How others see you.', children, danger = false }: CardProps) {
  return (
    <section className={danger ? 'flex w-full flex-col gap-4 rounded-card border border-danger bg-danger-soft p-card' : 'flex w-full flex-col gap-4 rounded-card border border-line bg-surface p-card shadow-card'}>
      <div className="flex flex-col gap-1">
        <h2 className={danger ? 'text-base font-semibold text-danger' : 'text-base font-semibold text-fg'}>{title}</h2>
        <p className="text-sm text-muted">{text}</p>
      </div>
      {children}
    </section>
  )
}

export function Settings() {
  return (
    <div className="flex h-full w-full flex-col bg-bg font-sans">
      <header className="border-b border-line bg-surface px-10 py-5">
        <span className="text-base font-bold text-fg">Fieldnote</span>
      </header>
      <div className="flex gap-12 px-10 py-10">
        <nav className="flex w-48 flex-col gap-1">
          <SectionLink label="Profile" active />
          <SectionLink label="Notifications" />
          <SectionLink label="Security" />
          <SectionLink label="Billing" />
          <SectionLink label="Advanced" />
        </nav>
        <main className="flex w-160 flex-col gap-6">
          <h1 className="text-title font-bold text-fg">Settings</h1>
          <Card title="Profile" text="How others see you.">
            <div className="grid grid-cols-2 gap-4">
              <Field />
              <Field label="Email" value="ada@fieldnote.app" hint="Used to sign in." />
              <Field label="Role" value="Product designer" />
              <Field label="Time zone" value="Europe/Dublin" />
            </div>
          </Card>
          <Card title="Notifications" text="Choose what reaches your inbox.">
            <Switch />
            <Switch label="Mentions" text="When someone mentions you in a note." />
            <Switch label="Weekly digest" text="A summary every Monday morning." enabled={false} />
          </Card>
          <Card title="Danger zone" text="Deleting your account removes every note. It cannot be undone." danger>
            <span className="w-fit rounded-field bg-danger px-4 py-2 text-sm font-semibold text-white">Delete account</span>
          </Card>
        </main>
      </div>
    </div>
  )
}

export const canvas = {
  pages: [
    {
      name: 'App',
      items: [
        { render: Settings, x: 0, y: 0, width: 1440, height: 1100 },
        { render: SectionLink, x: 1540, y: 0, width: 192 },
        { render: Field, x: 1540, y: 80, width: 320 },
        { render: Switch, x: 1540, y: 200, width: 480 },
        { render: Card, x: 1540, y: 320, width: 640 },
      ],
    },
  ],
}
`,
};
