import { themeSheet, type TemplateSource } from "./kit";

export const template: TemplateSource = {
  fonts: [{ family: "Plus Jakarta Sans", weights: [400, 500, 600, 700, 800] }],
  theme: themeSheet(
    {
      "--color-bg": "#fffaf5",
      "--color-surface": "#ffffff",
      "--color-fg": "#1c1410",
      "--color-muted": "#857368",
      "--color-line": "#f1e6dc",
      "--color-accent": "#ff5a1f",
      "--color-accent-fg": "#ffffff",
      "--color-accent-soft": "#ffe8dc",
      "--color-leaf": "#2f9e44",
      "--color-star": "#f59f00",
      "--color-tabbar": "#ffffff",
      "--font-sans": "'Plus Jakarta Sans', sans-serif",
      "--radius-card": "22px",
      "--radius-chip": "999px",
      "--radius-screen": "44px",
      "--shadow-card": "0 10px 30px rgb(28 20 16 / 0.08)",
      "--shadow-bar": "0 -6px 20px rgb(28 20 16 / 0.06)",
      "--spacing-screen": "20px",
      "--text-display": "34px",
    },
    { "--color-bg": "#14100d", "--color-surface": "#1f1915", "--color-fg": "#fbf3ec", "--color-muted": "#b3a398", "--color-line": "#2e2520", "--color-tabbar": "#1f1915", "--color-accent-soft": "#3a2217" },
  ),
  source: `type TabProps = { label: string; active?: boolean }

export function Tab({ label = 'Home', active = false }: TabProps) {
  return (
    <div className={active ? 'flex w-20 flex-col items-center gap-1 text-xs font-bold text-accent' : 'flex w-20 flex-col items-center gap-1 text-xs text-muted'}>
      <span className="size-6 rounded-lg bg-current opacity-80" />
      {label}
    </div>
  )
}

export function TabBar({ atHome = true, atOrders = false }: { atHome?: boolean; atOrders?: boolean }) {
  return (
    <nav className="flex w-full justify-around bg-tabbar px-2 pt-3 pb-8 shadow-bar">
      <Tab label="Home" active={atHome} />
      <Tab label="Search" />
      <Tab label="Orders" active={atOrders} />
      <Tab label="Profile" />
    </nav>
  )
}

type ChipProps = { label: string; selected?: boolean }

export function Chip({ label = 'Pizza', selected = false }: ChipProps) {
  return <span className={selected ? 'rounded-chip bg-accent px-4 py-2 text-sm font-semibold text-accent-fg' : 'rounded-chip bg-surface px-4 py-2 text-sm font-semibold text-fg'}>{label}</span>
}

type DishProps = { name: string; place: string; price: string; rating: string; minutes: string }

export function Dish({ name = 'Margherita, wood fired', place = 'Forno Rosso', price = '$14', rating = '4.8', minutes = '20–30 min' }: DishProps) {
  return (
    <div className="flex w-full flex-col overflow-hidden rounded-card bg-surface shadow-card">
      <div className="h-36 bg-gradient-to-br from-accent-soft to-accent" />
      <div className="flex flex-col gap-1 p-4">
        <div className="flex justify-between">
          <span className="font-bold text-fg">{name}</span>
          <span className="font-bold text-accent">{price}</span>
        </div>
        <span className="text-sm text-muted">{place} · <span className="text-star">★ {rating}</span> · {minutes}</span>
      </div>
    </div>
  )
}

export function Welcome() {
  return (
    <div className="flex h-full w-full flex-col justify-between bg-accent p-screen pt-24 font-sans text-accent-fg">
      <div className="flex flex-col gap-4">
        <span className="text-lg font-extrabold">Crumb</span>
        <h1 className="text-display leading-tight font-extrabold">Good food, at your door in half an hour</h1>
        <p className="text-white/80">Order from the places you love, track the rider, tip with one tap.</p>
      </div>
      <div className="flex flex-col gap-3 pb-10">
        <span className="rounded-card bg-white py-4 text-center font-bold text-accent">Get started</span>
        <span className="py-2 text-center text-sm font-semibold">I already have an account</span>
      </div>
    </div>
  )
}

export function Home() {
  return (
    <div className="flex h-full w-full flex-col bg-bg font-sans">
      <div className="flex flex-1 flex-col gap-5 p-screen pt-16">
        <div className="flex flex-col">
          <span className="text-sm text-muted">Deliver to</span>
          <span className="font-bold text-fg">12 Harbour Street</span>
        </div>
        <div className="rounded-card border border-line bg-surface px-4 py-3 text-sm text-muted">Search dishes or places</div>
        <div className="flex gap-2">
          <Chip label="All" selected />
          <Chip label="Pizza" />
          <Chip label="Sushi" />
          <Chip label="Salads" />
        </div>
        <h2 className="text-xl font-extrabold text-fg">Popular near you</h2>
        <Dish />
        <Dish name="Salmon poke bowl" place="Aloha Bar" price="$16" rating="4.7" minutes="15–25 min" />
      </div>
      <TabBar />
    </div>
  )
}

export function Order() {
  return (
    <div className="flex h-full w-full flex-col bg-bg font-sans">
      <div className="h-80 bg-gradient-to-b from-accent-soft to-bg" />
      <div className="flex flex-1 flex-col gap-4 p-screen">
        <span className="text-sm font-semibold text-leaf">On the way</span>
        <h1 className="text-2xl font-extrabold text-fg">Arriving in 12 minutes</h1>
        <div className="flex flex-col gap-3 rounded-card bg-surface p-4 shadow-card">
          <span className="text-sm text-muted">Your rider</span>
          <span className="font-bold text-fg">Sam, on a blue bike</span>
          <div className="flex gap-2">
            <Chip label="Message" />
            <Chip label="Call" selected />
          </div>
        </div>
        <div className="flex flex-col gap-1 text-sm text-muted">
          <span>1 × Margherita, wood fired</span>
          <span>1 × Salmon poke bowl</span>
        </div>
      </div>
      <TabBar atHome={false} atOrders />
    </div>
  )
}

export const canvas = {
  pages: [
    {
      name: 'App',
      items: [
        { render: Welcome, x: 0, y: 0, width: 390, height: 844 },
        { render: Home, x: 490, y: 0, width: 390, height: 844 },
        { render: Order, x: 980, y: 0, width: 390, height: 844 },
        { render: TabBar, x: 1470, y: 0, width: 390 },
        { render: Dish, x: 1470, y: 140, width: 350 },
        { render: Tab, x: 1470, y: 420, width: 80 },
        { render: Chip, x: 1570, y: 420 },
      ],
    },
  ],
}
`,
};
