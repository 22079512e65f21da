// The texts of the Components panel.
export const COMPONENTS_TEXTS = {
  title: "Components",
  empty: "No components yet. Select a layer and make it a component.",
  search: "Search components",
  noMatch: (query: string) => `No components match “${query}”.`,
  insert: (label: string) => `Insert ${label}`,
  locked: (label: string) => `${label}, locked`,
  insertHint: "Insert at the centre of the view, or drag to the canvas",
  lockedHint: "Locked: unlock the component to insert it",
  uses: (n: number) => (n === 1 ? "1 instance" : `${n} instances`),
  goTo: (label: string) => `Go to ${label}`,
  goToHint: "Go to the main component",
  kitTitle: "Add a kit",
  kitText: "Button, Card, Input, Switch and more, with the variants and the look of the library.",
  kitBusy: (label: string) => `Adding ${label}…`,
  kitFailed: (label: string, message: string) => `Could not add the ${label} kit: ${message}`,
  designApiMissing: "The design API is not available yet.",
  makeTitle: "Make component",
  makeField: "Component name",
  make: "Make",
  exposeTitle: "Expose as prop",
  exposeWhat: "What to expose",
  propName: "Prop name",
  expose: (kind: string) => `Expose ${kind.toLowerCase()}`,
  exposeLabel: "Expose as prop",
} as const;

export const KITS = [
  { id: "shadcn", label: "shadcn/ui" },
  { id: "heroui", label: "HeroUI" },
] as const;
