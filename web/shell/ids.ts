export const BASE58_ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

let randomBytes = (count: number): Uint8Array => crypto.getRandomValues(new Uint8Array(count));

/** Replaces the random source, as the demo mode does to make ids repeat from run to run. */
export function setRandomSource(source: ((count: number) => Uint8Array) | null): void {
  randomBytes = source ?? ((count) => crypto.getRandomValues(new Uint8Array(count)));
}

/** An 8-character base58 id that `isTaken` lets pass. */
export function newId(isTaken?: (id: string) => boolean): string {
  for (;;) {
    let id = "";
    for (const byte of randomBytes(8)) id += BASE58_ALPHABET[byte % 58];
    if (!isTaken || !isTaken(id)) return id;
  }
}

/** Makes base58 ids, each different from every id it made before. */
export function idMaker(isTaken?: (id: string) => boolean): () => string {
  const made = new Set<string>();
  return () => {
    const id = newId((candidate) => made.has(candidate) || isTaken?.(candidate) === true);
    made.add(id);
    return id;
  };
}

export function randomHex(bytes = 16): string {
  let out = "";
  for (const byte of randomBytes(bytes)) out += byte.toString(16).padStart(2, "0");
  return out;
}
