// Frozen time and randomness, so that every run of a demo looks the same: `Date.now()` and
// `new Date()` give the demo instant, and every random draw comes from one seeded generator.

import { seededRandom } from "../../document/generate";

const MARKER = "__plovikDemoFrozen";

/** Mulberry32, the document generator's seeded source: enough for demo ids and pictures. */
export const mulberry32 = seededRandom;

type Frozen = { Date: DateConstructor; Math: Math; crypto: Crypto } & Record<string, unknown>;

/** Freezes the page's clock and random sources; a second call changes nothing. */
export function freezeTimeAndRandom(target: Frozen, now: number, seed: number): boolean {
  if (target[MARKER]) return false;
  Object.defineProperty(target, MARKER, { value: true });
  const RealDate = target.Date;
  const FrozenDate = function (this: unknown, ...args: unknown[]) {
    if (!new.target) return new RealDate(now).toString();
    return args.length === 0 ? new RealDate(now) : new (RealDate as unknown as new (...a: unknown[]) => Date)(...args);
  } as unknown as DateConstructor;
  Object.setPrototypeOf(FrozenDate, RealDate);
  Object.defineProperty(FrozenDate, "prototype", { value: RealDate.prototype });
  FrozenDate.now = () => now;
  target.Date = FrozenDate;

  const next = mulberry32(seed);
  target.Math.random = next;
  const fill = <T extends ArrayBufferView | null>(array: T): T => {
    if (!array) return array;
    const bytes = new Uint8Array(array.buffer, array.byteOffset, array.byteLength);
    for (let i = 0; i < bytes.length; i++) bytes[i] = Math.floor(next() * 256);
    return array;
  };
  const crypto = target.crypto;
  Object.defineProperty(crypto, "getRandomValues", { value: fill, configurable: true, writable: true });
  Object.defineProperty(crypto, "randomUUID", {
    configurable: true,
    writable: true,
    value: () => {
      const b = fill(new Uint8Array(16));
      b[6] = (b[6] & 0x0f) | 0x40;
      b[8] = (b[8] & 0x3f) | 0x80;
      const hex = [...b].map((x) => x.toString(16).padStart(2, "0")).join("");
      return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
    },
  });
  return true;
}
