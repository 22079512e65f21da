// The names of OpenType features for fonts that name none, Inter's stylistic sets among them.
export const FEATURE_NAMES: Readonly<Record<string, string>> = {
  liga: "Standard ligatures", dlig: "Discretionary ligatures", hlig: "Historical ligatures", clig: "Contextual ligatures",
  calt: "Contextual alternates", kern: "Kerning", cpsp: "Capital spacing", case: "Case-sensitive forms", smcp: "Small capitals",
  c2sc: "Small capitals from capitals", pcap: "Petite capitals", c2pc: "Petite capitals from capitals", unic: "Unicase", titl: "Titling",
  swsh: "Swashes", cswh: "Contextual swashes", salt: "Stylistic alternates", hist: "Historical forms", locl: "Localised forms",
  tnum: "Tabular numbers", pnum: "Proportional numbers", lnum: "Lining numbers", onum: "Old-style numbers", zero: "Slashed zero",
  frac: "Fractions", afrc: "Alternative fractions", numr: "Numerators", dnom: "Denominators", ordn: "Ordinals", sups: "Superscript",
  subs: "Subscript", sinf: "Scientific inferiors", ornm: "Ornaments",
  ss01: "Open digits", ss02: "Disambiguation", ss03: "Round quotes & commas", ss04: "Disambiguation (no slashed zero)",
  ss05: "Circled characters", ss06: "Squared characters", ss07: "Square punctuation", ss08: "Square quotes",
  cv01: "Alternate one", cv02: "Open four", cv03: "Open six", cv04: "Open nine", cv05: "Lower-case L with tail", cv06: "Simplified u",
  cv07: "Alternate sharp s", cv08: "Upper-case i with serif", cv09: "Flat-top three", cv10: "Capital G with spur", cv11: "Single-story a",
  cv12: "Compact f", cv13: "Compact t", cv14: "Alternate capital sharp S",
};
