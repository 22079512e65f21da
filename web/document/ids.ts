// Random ids for nodes, pages, items and raw statements.

export const BASE58_ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
export const ID_LENGTH = 8;

function randomId(): string {
  const bytes = new Uint8Array(ID_LENGTH);
  crypto.getRandomValues(bytes);
  let id = "";
  for (const b of bytes) id += BASE58_ALPHABET[b % 58];
  return id;
}

/** A fresh id; draws again while `taken` says the id is in use. */
export function newId(taken?: (id: string) => boolean): string {
  let id = randomId();
  while (taken?.(id)) id = randomId();
  return id;
}

/** An id source that never hands out the same id twice and avoids `taken` ones. */
export interface IdSource {
  next(): string;
  /** Every id handed out so far. */
  readonly issued: ReadonlySet<string>;
}

export function createIdSource(taken?: (id: string) => boolean): IdSource {
  const issued = new Set<string>();
  return {
    issued,
    next() {
      const id = newId((candidate) => issued.has(candidate) || (taken?.(candidate) ?? false));
      issued.add(id);
      return id;
    },
  };
}
