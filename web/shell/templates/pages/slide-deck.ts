import { themeSheet, type TemplateSource } from "./kit";

export const template: TemplateSource = {
  fonts: [
    { family: "Space Grotesk", weights: [400, 500, 600, 700] },
    { family: "Inter", weights: [400, 500] },
  ],
  theme: themeSheet(
    {
      "--color-bg": "#0d0f14",
      "--color-surface": "#161a22",
      "--color-fg": "#f4f5f7",
      "--color-muted": "#8c93a3",
      "--color-line": "#262b36",
      "--color-accent": "#c6f432",
      "--color-accent-fg": "#0d0f14",
      "--color-accent-2": "#7c5cff",
      "--color-number": "#c6f432",
      "--font-display": "'Space Grotesk', sans-serif",
      "--font-sans": "Inter, sans-serif",
      "--radius-slide": "0px",
      "--radius-chip": "999px",
      "--spacing-slide": "120px",
      "--text-slide-title": "120px",
      "--text-slide-point": "44px",
      "--text-big-number": "360px",
      "--text-quote": "72px",
      "--leading-tight-slide": "1",
    },
    { "--color-bg": "#fafaf7", "--color-surface": "#efefe9", "--color-fg": "#0d0f14", "--color-muted": "#5d6372", "--color-line": "#dcdcd4", "--color-number": "#7c5cff" },
  ),
  source: `type SlideFooterProps = { page: string }

export function SlideFooter({ page = '01' }: SlideFooterProps) {
  return (
    <div className="flex w-full justify-between border-t border-line pt-6 font-sans text-xl text-muted">
      <span>Orbitkit · Seed round 2026</span>
      <span>{page}</span>
    </div>
  )
}

export function TitleSlide() {
  return (
    <section className="flex h-full w-full flex-col justify-between bg-bg p-slide text-fg">
      <span className="w-fit rounded-chip bg-accent px-6 py-2 font-display text-2xl font-semibold text-accent-fg">Orbitkit</span>
      <h1 className="max-w-6xl font-display text-slide-title leading-tight-slide font-bold">Satellite data that small farms can afford</h1>
      <SlideFooter page="01" />
    </section>
  )
}

export function PointsSlide() {
  return (
    <section className="flex h-full w-full flex-col justify-between bg-bg p-slide text-fg">
      <h2 className="font-display text-7xl font-bold">Why now</h2>
      <ul className="flex flex-col gap-10 font-sans text-slide-point">
        <li>Launch costs fell ninety per cent in ten years</li>
        <li>Crop insurers now ask for field-level evidence</li>
        <li>Farm phones are everywhere; farm software is not</li>
      </ul>
      <SlideFooter page="02" />
    </section>
  )
}

export function StatSlide() {
  return (
    <section className="flex h-full w-full flex-col justify-between bg-bg p-slide text-fg">
      <span className="font-sans text-3xl text-muted">Farms on the waiting list</span>
      <span className="font-display text-big-number leading-tight-slide font-bold text-number">12,400</span>
      <SlideFooter page="03" />
    </section>
  )
}

export function QuoteSlide() {
  return (
    <section className="flex h-full w-full flex-col justify-between bg-surface p-slide text-fg">
      <blockquote className="max-w-6xl font-display text-quote leading-tight font-medium">“It told me which field was thirsty before I could see it.”</blockquote>
      <span className="font-sans text-3xl text-muted">Amara Nwosu, maize grower, Kaduna</span>
      <SlideFooter page="04" />
    </section>
  )
}

export function EndSlide() {
  return (
    <section className="flex h-full w-full flex-col items-center justify-center gap-10 bg-accent-2 p-slide text-white">
      <h2 className="font-display text-slide-title font-bold">Thank you</h2>
      <span className="font-sans text-4xl">founders@orbitkit.example</span>
    </section>
  )
}

export const canvas = {
  pages: [
    {
      name: 'Deck',
      items: [
        { render: TitleSlide, x: 0, y: 0, width: 1920, height: 1080 },
        { render: PointsSlide, x: 2020, y: 0, width: 1920, height: 1080 },
        { render: StatSlide, x: 4040, y: 0, width: 1920, height: 1080 },
        { render: QuoteSlide, x: 6060, y: 0, width: 1920, height: 1080 },
        { render: EndSlide, x: 8080, y: 0, width: 1920, height: 1080 },
        { render: SlideFooter, x: 0, y: 1180, width: 1680 },
      ],
    },
  ],
}
`,
};
