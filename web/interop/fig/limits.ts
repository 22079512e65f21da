// What an outside design file or pasted HTML may ask of the reader before it is refused.

export const FIG_LIMITS = {
  /** Bytes of one file or pasted block. */
  readBytes: 256 * 1024 * 1024,
  /** Entries of one archive. */
  entries: 10_000,
  /** Bytes produced by every decompression of one read together. */
  inflatedBytes: 1024 * 1024 * 1024,
  /** Records inside records. */
  nesting: 256,
  /** Node changes of one message. */
  nodes: 2_000_000,
};

export type FigLimits = typeof FIG_LIMITS;

/** A read stopped by a limit; its message is the sentence the user sees. */
export class FigTooLargeError extends Error {
  constructor(name: string) {
    super(`${name} is larger than Plovik opens.`);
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
