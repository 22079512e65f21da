// An id source for reading whole designs: the same ids as the model's, drawn from one
// batch of secure random bytes at a time, since a read hands out thousands of them.
import { BASE58_ALPHABET, ID_LENGTH, type IdSource } from "../ids";

export function createBatchIdSource(taken?: (id: string) => boolean): IdSource {
  const issued = new Set<string>();
  let bytes = new Uint8Array(0);
  let at = 0;
  return {
    issued,
    next() {
      for (;;) {
        if (at + ID_LENGTH > bytes.length) {
          bytes = new Uint8Array(ID_LENGTH * 512);
          crypto.getRandomValues(bytes);
          at = 0;
        }
        let id = "";
        for (let i = 0; i < ID_LENGTH; i++) id += BASE58_ALPHABET[bytes[at++] % 58];
        if (!issued.has(id) && !(taken?.(id) ?? false)) {
          issued.add(id);
          return id;
        }
      }
    },
  };
}
