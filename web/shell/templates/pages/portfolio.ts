import { themeSheet, type TemplateSource } from "./kit";

export const template: TemplateSource = {
  fonts: [
    { family: "Instrument Serif", weights: [400], italic: true },
    { family: "Inter", weights: [400, 500, 600] },
  ],
  theme: themeSheet(
    {
      "--color-bg": "#f4f1ec",
      "--color-surface": "#ebe6de",
      "--color-fg": "#171614",
      "--color-muted": "#6e6a63",
      "--color-line": "#d9d3c8",
      "--color-accent": "#2b4cff",
      "--color-accent-fg": "#ffffff",
      "--color-tile-a": "#d8cbb5",
      "--color-tile-b": "#b9c4d6",
      "--color-tile-c": "#c9d4bf",
      "--color-tile-d": "#e2c2b8",
      "--font-serif": "'Instrument Serif', serif",
      "--font-sans": "Inter, sans-serif",
      "--radius-tile": "18px",
      "--radius-pill": "999px",
      "--shadow-tile": "0 20px 40px rgb(23 22 20 / 0.08)",
      "--spacing-page": "64px",
      "--text-intro": "120px",
      "--leading-intro": "0.95",
    },
    { "--color-bg": "#121110", "--color-surface": "#1c1b19", "--color-fg": "#f1ede6", "--color-muted": "#a29d94", "--color-line": "#2c2a27" },
  ),
  source: `type ProjectProps = { title: string; client: string; year: string; tone?: 'a' | 'b' | 'c' | 'd' }

const tileTone = { a: 'bg-tile-a', b: 'bg-tile-b', c: 'bg-tile-c', d: 'bg-tile-d' }

export function Project({ title = 'Rebrand for a coffee roaster', client = 'Oat & Ember', year = '2026', tone = 'a' }: ProjectProps) {
  return (
    <div className="flex w-full flex-col gap-3">
      <div className={\`aspect-[4/3] w-full rounded-tile shadow-tile \${tileTone[tone]}\`} />
      <div className="flex items-baseline justify-between font-sans">
        <span className="text-base font-semibold text-fg">{title}</span>
        <span className="text-sm text-muted">{year}</span>
      </div>
      <span className="font-sans text-sm text-muted">{client}</span>
    </div>
  )
}

type ServiceProps = { number: string; name: string; text: string }

export function Service({ number = '01', name = 'Brand identity', text = 'Names, marks, type and the rules that keep them together.' }: ServiceProps) {
  return (
    <div className="flex w-full items-baseline gap-10 border-t border-line py-8">
      <span className="font-sans text-sm text-muted">{number}</span>
      <span className="w-96 font-serif text-5xl text-fg">{name}</span>
      <p className="flex-1 font-sans text-base text-muted">{text}</p>
    </div>
  )
}

export function Portfolio({ compact = false }: { compact?: boolean }) {
  return (
    <div className="flex w-full flex-col gap-20 bg-bg px-8 py-10 text-fg">
      <nav className="flex justify-between font-sans text-sm">
        <span className="font-semibold">Iris Okafor</span>
        <span className="text-muted">Work · About · Contact</span>
      </nav>
      <header className="flex flex-col gap-6">
        <h1 className={compact ? 'font-serif text-6xl leading-none' : 'font-serif text-intro leading-intro'}>
          Designer of brands <span className="italic text-accent">and the places</span> they live
        </h1>
        <p className="max-w-xl font-sans text-lg text-muted">Independent studio in Lisbon. Twelve years of identities, websites and packaging for people who make things.</p>
      </header>
      <section className={compact ? 'flex flex-col gap-10' : 'grid grid-cols-2 gap-10'}>
        <Project />
        <Project title="A website for a small press" client="Tidewater Books" year="2025" tone="b" />
        <Project title="Packaging for a tea garden" client="Hill & Leaf" year="2025" tone="c" />
        <Project title="Signage for a city market" client="Mercado Norte" year="2024" tone="d" />
      </section>
      <section className="flex flex-col">
        <Service />
        <Service number="02" name="Websites" text="Sites that read well and are easy to keep up." />
        <Service number="03" name="Packaging" text="Boxes, labels and bags that sell on a crowded shelf." />
      </section>
      <footer className="flex flex-col gap-4 border-t border-line pt-10">
        <span className="font-sans text-sm text-muted">Have a project?</span>
        <a href="#" className="font-serif text-6xl text-fg underline decoration-accent">hello@irisokafor.studio</a>
      </footer>
    </div>
  )
}

export const canvas = {
  pages: [
    {
      name: 'Web',
      items: [
        { render: Portfolio, name: 'Desktop', x: 0, y: 0, width: 1440 },
        { render: Portfolio, name: 'Mobile', x: 1540, y: 0, width: 390, props: { compact: true } },
        { render: Project, x: 2030, y: 0, width: 480 },
        { render: Service, x: 2030, y: 520, width: 1100 },
      ],
    },
  ],
}
`,
};
