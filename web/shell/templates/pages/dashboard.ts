import { themeSheet, type TemplateSource } from "./kit";

export const template: TemplateSource = {
  fonts: [
    { family: "Inter", weights: [400, 500, 600, 700] },
    { family: "JetBrains Mono", weights: [400, 500] },
  ],
  theme: themeSheet(
    {
      "--color-bg": "#f5f6f8",
      "--color-surface": "#ffffff",
      "--color-sidebar": "#0f172a",
      "--color-sidebar-fg": "#cbd5e1",
      "--color-fg": "#0f172a",
      "--color-muted": "#64748b",
      "--color-line": "#e2e8f0",
      "--color-accent": "#2563eb",
      "--color-accent-fg": "#ffffff",
      "--color-accent-soft": "#dbeafe",
      "--color-up": "#059669",
      "--color-down": "#dc2626",
      "--color-paid": "#059669",
      "--color-due": "#d97706",
      "--font-sans": "Inter, sans-serif",
      "--font-mono": "'JetBrains Mono', monospace",
      "--radius-card": "14px",
      "--radius-item": "8px",
      "--shadow-card": "0 1px 3px rgb(15 23 42 / 0.08)",
      "--spacing-gutter": "24px",
      "--text-figure": "30px",
    },
    { "--color-bg": "#020617", "--color-surface": "#0f172a", "--color-fg": "#e2e8f0", "--color-muted": "#94a3b8", "--color-line": "#1e293b", "--color-accent-soft": "#172554" },
  ),
  source: `type NavItemProps = { label: string; active?: boolean }

export function NavItem({ label = 'Overview', active = false }: NavItemProps) {
  return (
    <div className={active ? 'flex w-full items-center gap-3 rounded-item bg-white/10 px-3 py-2 text-sm font-semibold text-white' : 'flex w-full items-center gap-3 rounded-item px-3 py-2 text-sm text-sidebar-fg'}>
      <span className="size-2 rounded-full bg-current opacity-60" />
      {label}
    </div>
  )
}

type StatProps = { label: string; value: string; change: string; up?: boolean }

export function Stat({ label = 'Revenue', value = '$48,210', change = '+12.4%', up = true }: StatProps) {
  return (
    <div className="flex w-full flex-col gap-2 rounded-card border border-line bg-surface p-5 shadow-card">
      <span className="text-sm text-muted">{label}</span>
      <span className="font-mono text-figure font-medium text-fg">{value}</span>
      <span className={up ? 'text-xs font-semibold text-up' : 'text-xs font-semibold text-down'}>{change} this month</span>
    </div>
  )
}

type BarProps = { size?: 's' | 'm' | 'l' | 'xl'; label: string }

const barHeight = { s: 'h-16', m: 'h-24', l: 'h-32', xl: 'h-40' }

/** One column of the chart; its value is a share of the full height. */
export function Bar({ size = 'm', label = 'Jan' }: BarProps) {
  return (
    <div className="flex h-full w-12 flex-col items-center justify-end gap-2">
      <div className={\`w-8 rounded-t-item bg-accent \${barHeight[size]}\`} />
      <span className="text-xs text-muted">{label}</span>
    </div>
  )
}

type RowProps = { invoice: string; client: string; amount: string; paid?: boolean }

export function Row({ invoice = 'INV-2041', client = 'Acme Corp', amount = '$2,400.00', paid = true }: RowProps) {
  return (
    <div className="grid w-full grid-cols-4 items-center border-b border-line px-4 py-3 text-sm text-fg">
      <span className="font-mono">{invoice}</span>
      <span>{client}</span>
      <span className="font-mono">{amount}</span>
      <span className={paid ? 'font-semibold text-paid' : 'font-semibold text-due'}>{paid ? 'Paid' : 'Due'}</span>
    </div>
  )
}

export function Dashboard() {
  return (
    <div className="flex h-full w-full bg-bg font-sans">
      <aside className="flex w-60 flex-col gap-1 bg-sidebar p-4">
        <span className="mb-6 px-3 text-lg font-bold text-white">Ledgerly</span>
        <NavItem label="Overview" active />
        <NavItem label="Invoices" />
        <NavItem label="Customers" />
        <NavItem label="Reports" />
        <NavItem label="Settings" />
      </aside>
      <main className="flex flex-1 flex-col gap-6 p-8">
        <header className="flex items-center justify-between">
          <h1 className="text-2xl font-bold text-fg">Overview</h1>
          <span className="rounded-item bg-accent px-4 py-2 text-sm font-semibold text-accent-fg">New invoice</span>
        </header>
        <section className="grid grid-cols-4 gap-5">
          <Stat />
          <Stat label="Customers" value="1,284" change="+3.1%" />
          <Stat label="Open invoices" value="37" change="-4.0%" up={false} />
          <Stat label="Average days to pay" value="11.2" change="-1.3 days" />
        </section>
        <section className="flex flex-col gap-4 rounded-card border border-line bg-surface p-6 shadow-card">
          <h2 className="text-base font-semibold text-fg">Revenue by month</h2>
          <div className="flex h-52 items-end gap-6">
            <Bar size="s" label="Jan" />
            <Bar size="m" label="Feb" />
            <Bar size="m" label="Mar" />
            <Bar size="l" label="Apr" />
            <Bar size="l" label="May" />
            <Bar size="xl" label="Jun" />
            <Bar size="xl" label="Jul" />
          </div>
        </section>
        <section className="flex flex-col rounded-card border border-line bg-surface shadow-card">
          <h2 className="px-4 py-4 text-base font-semibold text-fg">Latest invoices</h2>
          <Row />
          <Row invoice="INV-2040" client="Globex" amount="$980.00" paid={false} />
          <Row invoice="INV-2039" client="Initech" amount="$5,150.00" />
          <Row invoice="INV-2038" client="Umbrella" amount="$1,320.00" paid={false} />
        </section>
      </main>
    </div>
  )
}

export const canvas = {
  pages: [
    {
      name: 'App',
      items: [
        { render: Dashboard, name: 'Dashboard', x: 0, y: 0, width: 1440, height: 1024 },
        { render: NavItem, x: 1540, y: 0, width: 220 },
        { render: Stat, x: 1540, y: 80, width: 260 },
        { render: Row, x: 1540, y: 260, width: 760 },
        { render: Bar, x: 1540, y: 340, width: 48, height: 200 },
      ],
    },
  ],
}
`,
};
