// Family names written as CSS.

const PLAIN = /^[A-Za-z_][\w-]*$/;

/** A family name as CSS: quoted unless it is a plain identifier. */
export const cssFamily = (family: string) => (PLAIN.test(family) ? family : `"${family.replace(/["\\]/g, "\\$&")}"`);

/** The family with the system fallbacks behind it. */
export const familyStack = (family: string) => `${cssFamily(family)}, ui-sans-serif, system-ui, sans-serif`;
