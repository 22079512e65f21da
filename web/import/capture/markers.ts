// List marker texts by the standard CSS counter styles, so that long lists number as a browser does
// (40 in roman is "xl", the 27th letter is "aa").

const ROMAN: Array<[number, string]> = [
  [1000, "m"], [900, "cm"], [500, "d"], [400, "cd"], [100, "c"], [90, "xc"],
  [50, "l"], [40, "xl"], [10, "x"], [9, "ix"], [5, "v"], [4, "iv"], [1, "i"],
];

/** Roman numerals for 1 to 3999, the range of the CSS roman counter styles; other values fall back to decimal. */
export function roman(n: number): string {
  if (n < 1 || n > 3999) return String(n);
  let out = "";
  let rest = n;
  for (const [value, digits] of ROMAN) {
    while (rest >= value) {
      out += digits;
      rest -= value;
    }
  }
  return out;
}

/** The alphabetic counter style: a … z, aa, ab …; values below 1 fall back to decimal. */
export function alphabetic(n: number): string {
  if (n < 1) return String(n);
  let out = "";
  let rest = n;
  while (rest > 0) {
    rest -= 1;
    out = String.fromCharCode(97 + (rest % 26)) + out;
    rest = Math.floor(rest / 26);
  }
  return out;
}

/** The marker text of a list item at position n, or null when the list style draws none. */
export function markerText(listStyleType: string, n: number): string | null {
  const type = listStyleType.trim();
  if (type === "none" || type === "") return null;
  const quoted = /^(["'])(.*)\1$/s.exec(type);
  if (quoted) return quoted[2];
  switch (type) {
    case "disc":
      return "•";
    case "circle":
      return "◦";
    case "square":
      return "▪";
    case "decimal":
      return `${n}.`;
    case "lower-alpha":
    case "lower-latin":
      return `${alphabetic(n)}.`;
    case "upper-alpha":
    case "upper-latin":
      return `${alphabetic(n).toUpperCase()}.`;
    case "lower-roman":
      return `${roman(n)}.`;
    case "upper-roman":
      return `${roman(n).toUpperCase()}.`;
    default:
      return "•";
  }
}
