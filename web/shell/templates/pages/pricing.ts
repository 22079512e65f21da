import { themeSheet, type TemplateSource } from "./kit";

export const template: TemplateSource = {
  fonts: [{ family: "Manrope", weights: [400, 500, 600, 700, 800] }],
  theme: themeSheet(
    {
      "--color-bg": "#fbfbfd",
      "--color-surface": "#ffffff",
      "--color-fg": "#101828",
      "--color-muted": "#667085",
      "--color-line": "#eaecf0",
      "--color-accent": "#0e9f6e",
      "--color-accent-fg": "#ffffff",
      "--color-accent-soft": "#e7f7f0",
      "--color-highlight": "#101828",
      "--color-highlight-fg": "#ffffff",
      "--color-check": "#0e9f6e",
      "--color-danger": "#d92d20",
      "--font-sans": "Manrope, sans-serif",
      "--radius-card": "20px",
      "--radius-button": "12px",
      "--radius-pill": "999px",
      "--shadow-card": "0 12px 32px rgb(16 24 40 / 0.08)",
      "--spacing-section": "88px",
      "--text-title": "56px",
    },
    { "--color-bg": "#0c111d", "--color-surface": "#161b26", "--color-fg": "#f5f5f6", "--color-muted": "#94969c", "--color-line": "#1f242f", "--color-highlight": "#f5f5f6", "--color-highlight-fg": "#0c111d" },
  ),
  source: `export function Check() {
  return (
    <svg viewBox="0 0 20 20" width="18" height="18" fill="none" stroke="currentColor" strokeWidth="2.2" className="shrink-0 text-check">
      <path d="m4 10.5 4 4 8-9" />
    </svg>
  )
}

type PlanProps = { name: string; price: string; note: string; featured?: boolean; a: string; b: string; c: string }

/** One plan with its price and what it includes; the featured one stands out. */
export function Plan({ name = 'Team', price = '$24', note = 'per seat a month', featured = false, a = 'Unlimited projects', b = 'Shared workspaces', c = 'Priority support' }: PlanProps) {
  return (
    <div className={featured ? 'flex w-full flex-col gap-5 rounded-card bg-highlight p-8 text-highlight-fg shadow-card' : 'flex w-full flex-col gap-5 rounded-card border border-line bg-surface p-8 text-fg'}>
      <div className="flex items-center justify-between">
        <h3 className="text-lg font-bold">{name}</h3>
        {featured && <span className="rounded-pill bg-accent px-3 py-1 text-xs font-semibold text-accent-fg">Popular</span>}
      </div>
      <p className="flex items-baseline gap-2">
        <span className="text-5xl font-extrabold">{price}</span>
        <span className="text-sm opacity-70">{note}</span>
      </p>
      <ul className="flex flex-col gap-3 text-sm">
        <li className="flex gap-2"><Check />{a}</li>
        <li className="flex gap-2"><Check />{b}</li>
        <li className="flex gap-2"><Check />{c}</li>
      </ul>
      <a href="#" className={featured ? 'rounded-button bg-accent py-3 text-center text-sm font-bold text-accent-fg' : 'rounded-button border border-line py-3 text-center text-sm font-bold'}>Choose {name}</a>
    </div>
  )
}

type QuestionProps = { question: string; answer: string }

export function Question({ question = 'Can I change plans later?', answer = 'Yes. Switch at any time and we prorate the difference.' }: QuestionProps) {
  return (
    <div className="flex w-full flex-col gap-2 border-b border-line py-5">
      <h4 className="text-base font-semibold text-fg">{question}</h4>
      <p className="text-sm leading-6 text-muted">{answer}</p>
    </div>
  )
}

export function Pricing({ compact = false }: { compact?: boolean }) {
  return (
    <div className="flex w-full flex-col items-center gap-12 bg-bg px-6 py-20 font-sans text-fg">
      <header className="flex flex-col items-center gap-4 text-center">
        <h1 className={compact ? 'text-4xl font-extrabold' : 'text-title font-extrabold tracking-tight'}>Plans that grow with you</h1>
        <p className="max-w-lg text-muted">Start free, then pay only for the seats you use.</p>
        <div role="group" aria-label="Billing" className="flex rounded-pill border border-line bg-surface p-1 text-sm font-semibold">
          <span className="rounded-pill bg-highlight px-4 py-2 text-highlight-fg">Monthly</span>
          <span className="px-4 py-2 text-muted">Yearly, save 20%</span>
        </div>
      </header>
      <section className={compact ? 'flex w-full flex-col gap-5' : 'grid w-full max-w-6xl grid-cols-3 items-start gap-6'}>
        <Plan name="Starter" price="$0" note="forever" a="Three projects" b="One workspace" c="Community help" />
        <Plan name="Team" price="$24" note="per seat a month" featured />
        <Plan name="Enterprise" price="$64" note="per seat a month" a="Single sign-on" b="Audit log" c="A named contact" />
      </section>
      <section className="flex w-full max-w-2xl flex-col">
        <h2 className="mb-2 text-2xl font-bold">Questions</h2>
        <Question />
        <Question question="Is there a free trial?" answer="Team comes with 14 free days; no card needed." />
        <Question question="How does billing work?" answer="We bill each month or each year, on the day you started." />
      </section>
    </div>
  )
}

export const canvas = {
  pages: [
    {
      name: 'Web',
      items: [
        { render: Pricing, name: 'Desktop', x: 0, y: 0, width: 1440 },
        { render: Pricing, name: 'Desktop dark', x: 0, y: 1500, width: 1440, modes: { theme: 'dark' } },
        { render: Pricing, name: 'Mobile', x: 1540, y: 0, width: 390, props: { compact: true } },
        { render: Plan, x: 2030, y: 0, width: 360 },
        { render: Question, x: 2030, y: 560, width: 480 },
        { render: Check, x: 2030, y: 720 },
      ],
    },
  ],
}
`,
};
