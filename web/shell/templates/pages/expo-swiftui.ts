import { themeSheet, type TemplateSource } from "./kit";

export const template: TemplateSource = {
  fonts: [{ family: "Inter", weights: [400, 500, 600, 700] }],
  theme: themeSheet(
    {
      "--color-bg": "#f2f2f7",
      "--color-surface": "#ffffff",
      "--color-fg": "#000000",
      "--color-muted": "#8e8e93",
      "--color-line": "#e5e5ea",
      "--color-accent": "#007aff",
      "--color-accent-fg": "#ffffff",
      "--color-on": "#34c759",
      "--color-off": "#e9e9eb",
      "--color-orange": "#ff9500",
      "--color-pink": "#ff2d55",
      "--color-purple": "#af52de",
      "--color-glass": "rgb(255 255 255 / 0.6)",
      "--color-grabber": "#c7c7cc",
      "--font-sans": "Inter, -apple-system, sans-serif",
      "--radius-section": "26px",
      "--radius-glass": "999px",
      "--radius-screen": "55px",
      "--radius-sheet": "38px",
      "--shadow-glass": "0 8px 24px rgb(0 0 0 / 0.12)",
      "--text-large-title": "34px",
    },
    { "--color-bg": "#000000", "--color-surface": "#1c1c1e", "--color-fg": "#ffffff", "--color-muted": "#8e8e93", "--color-line": "#38383a", "--color-off": "#39393d", "--color-glass": "rgb(44 44 46 / 0.6)", "--color-grabber": "#48484a" },
  ),
  source: `import type { ReactNode } from 'react'

/** A phone screen with its large title; controls sit in it. */
export function IOSScreen({ title = 'Settings', children }: { title?: string; children?: ReactNode }) {
  return (
    <div className="flex h-full w-full flex-col gap-4 overflow-hidden rounded-screen bg-bg px-4 pt-16 font-sans text-fg">
      <h1 className="px-4 text-large-title font-bold">{title}</h1>
      {children}
    </div>
  )
}

export function SwiftForm({ children }: { children?: ReactNode }) {
  return <div className="flex w-full flex-col gap-6">{children}</div>
}

export function SwiftSection({ header = '', children }: { header?: string; children?: ReactNode }) {
  return (
    <div className="flex w-full flex-col gap-2">
      {header === '' ? null : <span className="px-4 text-xs uppercase text-muted">{header}</span>}
      <div className="flex flex-col divide-y divide-line rounded-section bg-surface px-4">{children}</div>
    </div>
  )
}

type SymbolTileProps = { tone?: 'blue' | 'orange' | 'pink' | 'purple' | 'green' }

const tileTone = { blue: 'bg-accent', orange: 'bg-orange', pink: 'bg-pink', purple: 'bg-purple', green: 'bg-on' }

export function SymbolTile({ tone = 'blue' }: SymbolTileProps) {
  return <span className={\`flex size-7 shrink-0 items-center justify-center rounded-lg text-white \${tileTone[tone]}\`}>●</span>
}

export function SwiftLabel({ title = 'Wi-Fi', tone = 'blue' }: { title?: string; tone?: 'blue' | 'orange' | 'pink' | 'purple' | 'green' }) {
  return (
    <span className="flex items-center gap-3 text-base">
      <SymbolTile tone={tone} />
      {title}
    </span>
  )
}

export function SwiftToggle({ label = 'Airplane Mode', enabled = false, tone = 'orange' }: { label?: string; enabled?: boolean; tone?: 'blue' | 'orange' | 'pink' | 'purple' | 'green' }) {
  return (
    <div className="flex w-full items-center justify-between py-3">
      <SwiftLabel title={label} tone={tone} />
      <span className={enabled ? 'flex h-7 w-16 items-center justify-end rounded-glass bg-on p-0.5' : 'flex h-7 w-16 items-center justify-start rounded-glass bg-off p-0.5'}>
        <span className="h-6 w-9 rounded-glass bg-white shadow-glass" />
      </span>
    </div>
  )
}

export function SwiftLabeledContent({ label = 'Version', value = '26.1' }: { label?: string; value?: string }) {
  return (
    <div className="flex w-full items-center justify-between py-3 text-base">
      <span>{label}</span>
      <span className="text-muted">{value}</span>
    </div>
  )
}

export function SwiftOption({ label = 'Daily', selected = false }: { label?: string; selected?: boolean }) {
  return <span className={selected ? 'flex-1 rounded-glass bg-surface py-1.5 text-center text-sm font-semibold shadow-glass' : 'flex-1 py-1.5 text-center text-sm'}>{label}</span>
}

export function SwiftPicker({ label = 'Repeat' }: { label?: string }) {
  return (
    <div className="flex w-full flex-col gap-2 py-3">
      <span className="text-base">{label}</span>
      <div className="flex rounded-glass bg-off p-0.5">
        <SwiftOption label="Daily" selected />
        <SwiftOption label="Weekdays" />
        <SwiftOption label="Weekly" />
      </div>
    </div>
  )
}

export function SwiftSlider({ label = 'Brightness', value = 60 }: { label?: string; value?: number }) {
  return (
    <div className="flex w-full flex-col gap-2 py-3">
      <span className="text-base">{label}</span>
      <div className="flex h-1.5 w-full rounded-glass bg-off">
        <div className="h-full w-3/5 rounded-glass bg-accent" />
      </div>
      <span className="text-xs text-muted">{value}%</span>
    </div>
  )
}

export function SwiftStepper({ label = 'Times a day', value = '2' }: { label?: string; value?: string }) {
  return (
    <div className="flex w-full items-center justify-between py-3 text-base">
      <span>{label} · {value}</span>
      <span className="flex rounded-lg bg-off text-lg">
        <span className="px-4 py-0.5">−</span>
        <span className="px-4 py-0.5">+</span>
      </span>
    </div>
  )
}

export function SwiftTextField({ placeholder = 'Habit name', value = '' }: { placeholder?: string; value?: string }) {
  return <span className={value === '' ? 'block w-full py-3 text-base text-muted' : 'block w-full py-3 text-base'}>{value === '' ? placeholder : value}</span>
}

export function SwiftText({ text = 'Habits repeat on the days you pick.', muted = true }: { text?: string; muted?: boolean }) {
  return <p className={muted ? 'px-4 text-sm text-muted' : 'px-4 text-base'}>{text}</p>
}

export function SwiftButton({ label = 'Add Habit', glass = true }: { label?: string; glass?: boolean }) {
  return <span className={glass ? 'block w-full rounded-glass bg-glass py-3.5 text-center text-base font-semibold text-accent shadow-glass backdrop-blur' : 'block w-full rounded-glass bg-accent py-3.5 text-center text-base font-semibold text-accent-fg'}>{label}</span>
}

export function SwiftHStack({ children }: { children?: ReactNode }) {
  return <div className="flex w-full items-center gap-3">{children}</div>
}

export function SwiftSheet({ title = 'New Habit', children }: { title?: string; children?: ReactNode }) {
  return (
    <div className="flex w-full flex-col gap-4 rounded-t-sheet bg-bg px-4 pt-2 pb-10 shadow-glass">
      <span className="mx-auto h-1.5 w-10 rounded-glass bg-grabber" />
      <span className="text-center text-lg font-semibold">{title}</span>
      {children}
    </div>
  )
}

export function Settings() {
  return (
    <IOSScreen title="Settings">
      <SwiftForm>
        <SwiftSection>
          <SwiftToggle label="Airplane Mode" tone="orange" />
          <SwiftLabeledContent label="Wi-Fi" value="Home" />
          <SwiftToggle label="Bluetooth" enabled tone="blue" />
        </SwiftSection>
        <SwiftSection header="Display">
          <SwiftSlider />
          <SwiftToggle label="Dark Mode" tone="purple" />
        </SwiftSection>
        <SwiftSection header="About">
          <SwiftLabeledContent />
        </SwiftSection>
      </SwiftForm>
    </IOSScreen>
  )
}

export function Habit() {
  return (
    <IOSScreen title="Habits">
      <SwiftForm>
        <SwiftSection header="Today">
          <SwiftHStack>
            <SwiftLabel title="Drink water" tone="blue" />
          </SwiftHStack>
          <SwiftStepper />
          <SwiftHStack>
            <SwiftLabel title="Read 20 pages" tone="green" />
          </SwiftHStack>
        </SwiftSection>
        <SwiftText />
        <SwiftButton />
      </SwiftForm>
    </IOSScreen>
  )
}

export function NewHabit() {
  return (
    <div className="flex h-full w-full flex-col justify-end overflow-hidden rounded-screen bg-black/40 font-sans text-fg">
      <SwiftSheet>
        <SwiftSection>
          <SwiftTextField />
        </SwiftSection>
        <SwiftSection>
          <SwiftPicker />
          <SwiftToggle label="Remind me" enabled tone="pink" />
        </SwiftSection>
        <SwiftButton label="Save" glass={false} />
      </SwiftSheet>
    </div>
  )
}

export const canvas = {
  pages: [
    {
      name: 'App',
      items: [
        { render: Settings, x: 0, y: 0, width: 402, height: 874 },
        { render: Habit, x: 502, y: 0, width: 402, height: 874 },
        { render: NewHabit, x: 1004, y: 0, width: 402, height: 874 },
        { render: SwiftToggle, x: 1506, y: 0, width: 370 },
        { render: SwiftPicker, x: 1506, y: 80, width: 370 },
        { render: SwiftSlider, x: 1506, y: 200, width: 370 },
        { render: SwiftButton, x: 1506, y: 300, width: 370 },
        { render: SwiftStepper, x: 1506, y: 380, width: 370 },
      ],
    },
  ],
}
`,
};
