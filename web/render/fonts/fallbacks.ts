// Script fallbacks: which pack a character of CJK or Arabic text needs, and the families tried for
// a pack on this machine's platform and online.

export type FallbackPack = "cjk-sc" | "cjk-tc" | "cjk-jp" | "cjk-kr" | "cjk" | "arabic";

/** The pack of one character; Han follows the run's language (ja, ko, zh-Hant/TW/HK/MO, other zh), else simplified. */
export function packForChar(char: string, language?: string): FallbackPack | null {
  if (/[\u1100-\u11FF\u3130-\u318F\uAC00-\uD7AF]/u.test(char)) return "cjk-kr";
  if (/[\u3040-\u30FF\u31F0-\u31FF]/u.test(char)) return "cjk-jp";
  if (/\p{Script=Han}/u.test(char)) {
    const lang = (language ?? "").toLowerCase();
    if (lang.startsWith("ja")) return "cjk-jp";
    if (lang.startsWith("ko")) return "cjk-kr";
    if (lang.startsWith("zh")) return /hant|-tw|-hk|-mo/.test(lang) ? "cjk-tc" : "cjk-sc";
    return "cjk-sc";
  }
  if (/\p{Script=Arabic}/u.test(char)) return "arabic";
  return null;
}

export function packsForText(text: string, language?: string): FallbackPack[] {
  const packs = new Set<FallbackPack>();
  for (const char of text) {
    const pack = packForChar(char, language);
    if (pack) packs.add(pack);
  }
  return [...packs];
}

type Platform = "mac" | "windows" | "linux";

const LOCAL: Record<Exclude<FallbackPack, "arabic">, Record<Platform, string[]>> = {
  "cjk-sc": {
    mac: ["PingFang SC", "Heiti SC", "PingFang TC", "Hiragino Sans"],
    windows: ["Microsoft YaHei", "Microsoft YaHei UI", "SimHei", "SimSun"],
    linux: ["Noto Sans CJK SC", "WenQuanYi Micro Hei", "Droid Sans Fallback"],
  },
  "cjk-tc": {
    mac: ["PingFang TC", "Heiti TC", "PingFang SC", "Hiragino Sans"],
    windows: ["Microsoft JhengHei", "Microsoft YaHei", "Microsoft YaHei UI", "SimSun"],
    linux: ["Noto Sans CJK TC", "Noto Sans CJK SC", "Droid Sans Fallback"],
  },
  "cjk-jp": {
    mac: ["Hiragino Sans", "PingFang SC", "PingFang TC"],
    windows: ["Yu Gothic", "Microsoft YaHei", "Microsoft JhengHei"],
    linux: ["Noto Sans CJK JP", "Noto Sans CJK SC", "Droid Sans Fallback"],
  },
  "cjk-kr": {
    mac: ["Apple SD Gothic Neo", "PingFang SC", "Hiragino Sans"],
    windows: ["Malgun Gothic", "Microsoft YaHei", "Yu Gothic"],
    linux: ["Noto Sans CJK KR", "Noto Sans CJK SC", "Droid Sans Fallback"],
  },
  cjk: {
    mac: ["PingFang SC", "PingFang TC", "Hiragino Sans", "Apple SD Gothic Neo", "Heiti SC", "Heiti TC"],
    windows: ["Microsoft YaHei", "Microsoft YaHei UI", "Microsoft JhengHei", "Yu Gothic", "Malgun Gothic", "SimHei", "SimSun"],
    linux: ["Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Sans CJK JP", "Noto Sans CJK KR", "WenQuanYi Micro Hei", "Droid Sans Fallback"],
  },
};

const REMOTE: Record<FallbackPack, string[]> = {
  "cjk-sc": ["Noto Sans SC"],
  "cjk-tc": ["Noto Sans TC", "Noto Sans SC"],
  "cjk-jp": ["Noto Sans JP", "Noto Sans SC"],
  "cjk-kr": ["Noto Sans KR", "Noto Sans SC"],
  cjk: ["Noto Sans SC", "Noto Sans TC", "Noto Sans JP", "Noto Sans KR"],
  arabic: ["Noto Naskh Arabic", "Noto Sans Arabic"],
};

export function platformOf(userAgent: string): Platform {
  if (/Macintosh|Mac OS X/.test(userAgent)) return "mac";
  if (/Windows/.test(userAgent)) return "windows";
  return "linux";
}

export function fallbackCandidates(pack: FallbackPack, userAgent: string): { local: string[]; remote: string[] } {
  const local = pack === "arabic" ? ["Noto Naskh Arabic", "Noto Sans Arabic", "Geeza Pro", "Arial", "Tahoma", "Amiri"] : LOCAL[pack][platformOf(userAgent)];
  return { local, remote: REMOTE[pack] };
}
