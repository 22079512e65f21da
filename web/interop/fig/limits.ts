// What a .fig file or pasted Figma HTML may ask of the reader: the limits of every outside file.

import { OUTSIDE_FILE_LIMITS, tooLargeSentence } from "../limits";

export const FIG_LIMITS = OUTSIDE_FILE_LIMITS;

export type FigLimits = typeof FIG_LIMITS;

/** A read stopped by a limit; its message is the sentence the user sees. */
export class FigTooLargeError extends Error {
  constructor(name: string) {
    super(tooLargeSentence(name));
  }
}

/** Raised inside the codec and the inflaters; the reader turns it into the sentence with the file's name. */
export class LimitExceeded extends Error {
  constructor(readonly limit: keyof FigLimits) {
    super(`Limit exceeded: ${limit}`);
  }
}

/** One read's running count of inflated bytes. */
export class InflateBudget {
  used = 0;
  constructor(readonly limit = FIG_LIMITS.inflatedBytes) {}
  take(bytes: number): void {
    this.used += bytes;
    if (this.used > this.limit) throw new LimitExceeded("inflatedBytes");
  }
}
