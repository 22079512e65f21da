// What an outside design file or pasted HTML may ask of a reader before it is refused; every
// design-file reader and the import road share these, and the sentence the user then sees.

export const OUTSIDE_FILE_LIMITS = {
  /** Bytes of one file or pasted block. */
  readBytes: 256 * 1024 * 1024,
  /** Entries of one archive. */
  entries: 10_000,
  /** Bytes produced by every decompression of one read together. */
  inflatedBytes: 1024 * 1024 * 1024,
  /** Records or elements inside one another. */
  nesting: 256,
  /** Nodes of one file. */
  nodes: 2_000_000,
};

/** The sentence of a read stopped by a limit. */
export const tooLargeSentence = (name: string): string => `${name} is larger than Plovik opens.`;
