import { themeSheet, type TemplateSource } from "./kit";

export const template: TemplateSource = {
  fonts: [
    { family: "Newsreader", weights: [400, 500, 600], italic: true },
    { family: "Inter", weights: [400, 500, 600] },
  ],
  theme: themeSheet(
    {
      "--color-bg": "#fdfcf9",
      "--color-surface": "#f5f2ea",
      "--color-fg": "#1f1d1a",
      "--color-muted": "#6f6a60",
      "--color-line": "#e6e1d6",
      "--color-accent": "#b4432a",
      "--color-accent-soft": "#f7e5df",
      "--color-callout": "#f2efe6",
      "--color-callout-line": "#c9b98f",
      "--color-link": "#b4432a",
      "--font-serif": "Newsreader, Georgia, serif",
      "--font-sans": "Inter, sans-serif",
      "--radius-card": "12px",
      "--radius-image": "6px",
      "--shadow-card": "0 1px 2px rgb(31 29 26 / 0.06)",
      "--spacing-measure": "680px",
      "--text-headline": "56px",
      "--text-body": "21px",
      "--leading-body": "1.65",
    },
    { "--color-bg": "#161513", "--color-surface": "#201e1b", "--color-fg": "#ece8df", "--color-muted": "#a39d90", "--color-line": "#2d2a25", "--color-callout": "#23201c" },
  ),
  source: `type PostCardProps = { title: string; section: string; minutes: string }

export function PostCard({ title = 'The quiet return of the handwritten letter', section = 'Culture', minutes = '7 min read' }: PostCardProps) {
  return (
    <div className="flex w-full flex-col gap-3">
      <div className="h-44 rounded-image bg-gradient-to-br from-accent-soft to-surface" />
      <span className="font-sans text-xs font-semibold uppercase tracking-widest text-accent">{section}</span>
      <h3 className="font-serif text-2xl leading-tight text-fg">{title}</h3>
      <span className="font-sans text-xs text-muted">{minutes}</span>
    </div>
  )
}

type CalloutProps = { title: string; text: string }

export function Callout({ title = 'Worth knowing', text = 'Most of the town’s ferries still run on timetables drawn up in 1962.' }: CalloutProps) {
  return (
    <aside className="flex w-full flex-col gap-2 rounded-card border-l-4 border-callout-line bg-callout p-6">
      <span className="font-sans text-sm font-semibold text-fg">{title}</span>
      <p className="font-serif text-lg leading-relaxed text-fg">{text}</p>
    </aside>
  )
}

export function Article({ compact = false }: { compact?: boolean }) {
  return (
    <article className="flex w-full flex-col items-center bg-bg px-6 pb-24 text-fg">
      <nav className="flex w-full max-w-5xl justify-between border-b border-line py-5 font-sans text-sm">
        <span className="font-serif text-xl font-semibold">The Harbour Review</span>
        {compact ? null : <span className="text-muted">Essays · Places · People · Subscribe</span>}
      </nav>
      <header className="flex max-w-measure flex-col gap-5 py-14">
        <span className="font-sans text-xs font-semibold uppercase tracking-widest text-accent">Places</span>
        <h1 className={compact ? 'font-serif text-4xl leading-tight' : 'font-serif text-headline leading-tight'}>A week on the slow ferries of the northern isles</h1>
        <p className="font-serif text-xl italic text-muted">Nine crossings, four islands and not one timetable that meant what it said.</p>
        <span className="font-sans text-sm text-muted">By Mara Lindqvist · 14 minutes</span>
      </header>
      <div className="h-96 w-full max-w-5xl rounded-image bg-gradient-to-br from-callout-line to-accent-soft" />
      <div className="flex max-w-measure flex-col gap-6 py-12 font-serif text-body leading-body">
        <p>The first ferry leaves when the harbour master has finished his coffee. Nobody writes this down, and nobody needs to: the whole quay knows the cup.</p>
        <p>By the third day the crossings had become the point. The islands, lovely as they are, were only where the boat paused.</p>
        <Callout />
        <p>On the last morning the sea was flat as a plate and the captain let me steer for a minute, which I will remember longer than any view.</p>
      </div>
      <section className="flex w-full max-w-5xl flex-col gap-6 border-t border-line pt-10">
        <h2 className="font-sans text-sm font-semibold uppercase tracking-widest text-muted">Read next</h2>
        <div className={compact ? 'flex flex-col gap-10' : 'grid grid-cols-3 gap-8'}>
          <PostCard />
          <PostCard title="What the lighthouse keepers kept" section="People" minutes="9 min read" />
          <PostCard title="Salt, smoke and the last herring smokehouse" section="Food" minutes="6 min read" />
        </div>
      </section>
    </article>
  )
}

export const canvas = {
  pages: [
    {
      name: 'Web',
      items: [
        { render: Article, name: 'Desktop', x: 0, y: 0, width: 1440 },
        { render: Article, name: 'Mobile', x: 1540, y: 0, width: 390, props: { compact: true } },
        { render: PostCard, x: 2030, y: 0, width: 360 },
        { render: Callout, x: 2030, y: 400, width: 480 },
      ],
    },
  ],
}
`,
};
