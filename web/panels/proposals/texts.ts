// The Proposals panel's own words.

export const PROPOSALS_TEXTS = {
  title: "Proposals",
  open: "Open",
  accepted: (n: number) => `Accepted option ${n}`,
  compare: "Compare",
  accept: (n: number) => `Accept ${n}`,
  acceptLabel: (n: number) => `Accept option ${n}`,
  failed: (label: string, message: string) => `${label} failed: ${message}`,
  tryOn: (screen: string) => `What to try on ${screen}`,
  newRound: "New Round",
  newRoundLabel: (screen: string) => `New round of options for ${screen}`,
  noScreen: "Select a screen to start a round of options, or ask the agent in the chat for options.",
} as const;
