// The question the link editor answers: where to show it, the current address, and who
// hears the answer. A new question cancels the one still open.

import { createStore } from "zustand/vanilla";

export interface LinkQuestion {
  /** Window coordinates the form hangs below. */
  anchor: { x: number; y: number };
  href: string | null;
  /** The normalised address, "" to remove the link, or null when dismissed. */
  answer(href: string | null): void;
}

export const linkQuestion = createStore<{ question: LinkQuestion | null }>(() => ({ question: null }));

export function askLink(question: LinkQuestion): void {
  const open = linkQuestion.getState().question;
  linkQuestion.setState({ question });
  open?.answer(null);
}

/** Closes the form with an answer; nothing when the question was already answered. */
export function answerLink(question: LinkQuestion, href: string | null): void {
  if (linkQuestion.getState().question !== question) return;
  linkQuestion.setState({ question: null });
  question.answer(href);
}
