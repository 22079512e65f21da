// The content hash images are kept under in the render scene: five 32-bit FNV-1a accumulators,
// byte i feeding accumulator i mod 5, the fifth then mixed with the byte length; forty hex digits.

const OFFSET = 2166136261;
const PRIME = 16777619;

export function imageContentHash(bytes: Uint8Array): string {
  const acc = [OFFSET, OFFSET, OFFSET, OFFSET, OFFSET];
  for (let i = 0; i < bytes.length; i++) {
    const k = i % 5;
    acc[k] = Math.imul(acc[k] ^ bytes[i], PRIME) >>> 0;
  }
  // The length enters as its four little-endian bytes, so files that differ only in trailing zeros differ.
  for (let shift = 0; shift < 32; shift += 8) acc[4] = Math.imul(acc[4] ^ ((bytes.length >>> shift) & 0xff), PRIME) >>> 0;
  return acc.map((v) => v.toString(16).padStart(8, "0")).join("");
}
