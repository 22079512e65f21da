// The selector language of Find: a list of complex selectors over layers (elements and instances).

export type Combinator = " " | ">" | "+" | "~";
export type AttrOp = "=" | "~=" | "^=" | "$=" | "*=" | "|=";

export interface AttrTest {
  name: string;
  op?: AttrOp;
  value?: string;
  insensitive?: boolean;
}

export interface Compound {
  type?: string;
  ids: string[];
  classes: string[];
  attrs: AttrTest[];
  not: Complex[][];
  has: Array<Array<{ anchor: Combinator; complex: Complex }>>;
  contains: string[];
}

/** Compounds left to right, each with the combinator that joins it to the one before. */
export type Complex = Array<{ combinator: Combinator | null; compound: Compound }>;

export class SelectorError extends Error {
  constructor(message: string, readonly column: number) {
    super(message);
  }
}

const NAME_START = /[A-Za-z]/;
const NAME_CHAR = /[A-Za-z0-9_-]/;
const ATTR_CHAR = /[A-Za-z0-9_:.-]/;
const BLANK = /\s/;

export function parseSelector(text: string): Complex[] {
  let at = 0;
  const fail = (message: string, column = at): never => {
    throw new SelectorError(message, column + 1);
  };
  const blanks = () => {
    while (at < text.length && BLANK.test(text[at])) at++;
  };

  function name(pattern: RegExp): string {
    const from = at;
    while (at < text.length && pattern.test(text[at])) at++;
    return text.slice(from, at);
  }

  function className(): string {
    let out = "";
    while (at < text.length) {
      const c = text[at];
      if (BLANK.test(c) || ",>+~)#".includes(c)) break;
      if (c === "." && !/[0-9]/.test(text[at + 1] ?? "")) break;
      if (c === ":" && /^:(has|not|contains)\(/.test(text.slice(at))) break;
      if (c === "\\") {
        out += text[at + 1] ?? "";
        at += 2;
        continue;
      }
      if (c === "[") {
        const open = at;
        let depth = 0;
        let quote: string | null = null;
        for (; at < text.length; at++) {
          const d = text[at];
          out += d;
          if (quote) {
            if (d === "\\") {
              at++;
              out += text[at] ?? "";
            } else if (d === quote) quote = null;
          } else if (d === '"' || d === "'") quote = d;
          else if (d === "[") depth++;
          else if (d === "]" && --depth === 0) break;
        }
        if (at >= text.length) fail('a "[" in a class has no closing "]"', open);
        at++;
        continue;
      }
      out += c;
      at++;
    }
    return out;
  }

  function quoted(): string {
    const q = text[at];
    const open = at;
    at++;
    let out = "";
    while (at < text.length && text[at] !== q) {
      if (text[at] === "\\") at++;
      out += text[at] ?? "";
      at++;
    }
    if (at >= text.length) fail("a quoted value has no closing quote", open);
    at++;
    return out;
  }

  function attribute(): AttrTest {
    at++; // "["
    blanks();
    const attrName = name(ATTR_CHAR);
    if (!attrName) fail("expected a name");
    blanks();
    const test: AttrTest = { name: attrName };
    const op = ["~=", "^=", "$=", "*=", "|=", "="].find((o) => text.startsWith(o, at)) as AttrOp | undefined;
    if (op) {
      at += op.length;
      blanks();
      if (text[at] === '"' || text[at] === "'") test.value = quoted();
      else {
        const from = at;
        while (at < text.length && !BLANK.test(text[at]) && text[at] !== "]") at++;
        test.value = text.slice(from, at);
      }
      test.op = op;
      blanks();
      if ((text[at] === "i" || text[at] === "I") && (at + 1 >= text.length || BLANK.test(text[at + 1]) || text[at + 1] === "]")) {
        test.insensitive = true;
        at++;
        blanks();
      }
    }
    if (text[at] !== "]") fail('expected "]"');
    at++;
    return test;
  }

  function closing(pseudo: string): void {
    blanks();
    if (text[at] !== ")") fail(`expected ")" to close :${pseudo}(`);
    at++;
  }

  function compound(): Compound {
    const c: Compound = { ids: [], classes: [], attrs: [], not: [], has: [], contains: [] };
    const start = at;
    if (text[at] === "*") {
      at++;
      c.type = "*";
    } else if (NAME_START.test(text[at] ?? "")) c.type = name(NAME_CHAR);
    for (;;) {
      const ch = text[at];
      if (ch === ".") {
        at++;
        const cls = className();
        if (!cls) fail('expected a class name after "."');
        c.classes.push(cls);
      } else if (ch === "#") {
        at++;
        const id = name(NAME_CHAR);
        if (!id) fail("expected a name");
        c.ids.push(id);
      } else if (ch === "[") c.attrs.push(attribute());
      else if (text.startsWith(":not(", at)) {
        at += 5;
        c.not.push(list(true));
        closing("not");
      } else if (text.startsWith(":has(", at)) {
        at += 5;
        c.has.push(relativeList());
        closing("has");
      } else if (text.startsWith(":contains(", at)) {
        at += 10;
        blanks();
        if (text[at] !== '"' && text[at] !== "'") fail(":contains() takes quoted text");
        c.contains.push(quoted());
        closing("contains");
      } else break;
    }
    if (at === start) fail("expected a tag, a component name, a class or an attribute");
    return c;
  }

  function complex(first: Combinator | null = null): Complex {
    const out: Complex = [{ combinator: first, compound: compound() }];
    for (;;) {
      const before = at;
      blanks();
      const ch = text[at];
      if (at >= text.length || ch === "," || ch === ")") {
        at = before;
        blanks();
        return out;
      }
      let combinator: Combinator = " ";
      if (ch === ">" || ch === "+" || ch === "~") {
        combinator = ch;
        at++;
        blanks();
      } else if (at === before) fail(`unexpected "${ch}"`);
      out.push({ combinator, compound: compound() });
    }
  }

  function list(nested: boolean): Complex[] {
    const out: Complex[] = [];
    for (;;) {
      blanks();
      out.push(complex());
      blanks();
      if (text[at] === ",") {
        at++;
        continue;
      }
      if (!nested && at < text.length) fail(text[at] === ")" ? "unexpected text" : `unexpected "${text[at]}"`);
      return out;
    }
  }

  function relativeList(): Array<{ anchor: Combinator; complex: Complex }> {
    const out: Array<{ anchor: Combinator; complex: Complex }> = [];
    for (;;) {
      blanks();
      let anchor: Combinator = " ";
      if (text[at] === ">" || text[at] === "+" || text[at] === "~") {
        anchor = text[at] as Combinator;
        at++;
        blanks();
      }
      out.push({ anchor, complex: complex() });
      blanks();
      if (text[at] === ",") {
        at++;
        continue;
      }
      return out;
    }
  }

  const result = list(false);
  blanks();
  if (at < text.length) fail("unexpected text");
  return result;
}
