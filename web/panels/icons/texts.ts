// The texts of the Icons panel.
export const ICONS_TEXTS = {
  search: "Search icons",
  loading: "Loading icons…",
  failed: "The icons could not load.",
  retry: "Retry",
  loadWarning: "Could not load the icons:",
  noMatch: (query: string) => `No icon matches “${query}”.`,
  add: (name: string) => `Add ${name} icon`,
  leavePreview: "Leave preview to add icons",
  couldNotAdd: "Could not add the icon",
  noPage: "There is no page to put the icon on",
} as const;
