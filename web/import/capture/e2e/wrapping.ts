// A page of texts that wrap in many ways: proportional and fixed fonts, widths from a few words to
// wide columns, inline styles and padded links, kept white space, words broken anywhere, pairs of
// surrogates, letter spacing, centred, justified, right-to-left and mixed-direction text, and
// zero-width spaces where lines may start.

const WORDS =
  "Design tools read the page the browser laid out, measure every line where it wraps and keep the words together so the copy reads the same in the editor as it did on the site";

const paragraph = (width: number, style: string, body: string) => `<p style="width:${width}px;${style}">${body}</p>`;

export function wrappingPage(): string {
  const widths = [60, 97, 143, 211, 320, 487];
  const plain = widths.map((w, i) => paragraph(w, i % 2 ? "font:15px/22px serif" : "font:14px/20px sans-serif", `${i}: ${WORDS}`));
  const mixed = [
    paragraph(230, "", `Read <b>bold words</b> and <em>leaning ones</em>, <a href="#" style="padding:0 6px;background:#fde68a">a padded link</a> and <span style="font-size:22px">larger type</span> inside one line that wraps a few times over.`),
    paragraph(180, "white-space:pre-wrap;font:13px/18px monospace", "kept   white space\n  with a new line and    runs of blanks that   wrap at the edge of the box"),
    paragraph(160, "white-space:pre-line", "pre-line keeps\nline feeds but folds     blanks into one and wraps long lines too"),
    paragraph(170, "white-space:pre-wrap", "kept blanks 🎈 and faces 😀 👋🏽 in a text that wraps past its pairs 🚀 onto more lines"),
    paragraph(120, "overflow-wrap:anywhere", "https://example.com/a/very/long/address/without/any/spaces/at/all?query=value&other=thing"),
    paragraph(150, "", "Faces 😀 and hands 👋🏽 and flags 🇫🇷 between words that wrap 🎉 around the box edge 🚀 again and again"),
    paragraph(200, "letter-spacing:3px", "Spaced letters take more room and wrap sooner than plain ones"),
    paragraph(210, "text-align:center", "Centred text keeps its breaks where the browser put them line by line"),
    paragraph(260, "text-align:justify", "Justified text stretches the blanks of every line but the last one so both edges are straight"),
    paragraph(200, "direction:rtl", "שלום עולם זהו טקסט שנכתב מימין לשמאל ונשבר לכמה שורות בתוך התיבה"),
    paragraph(90, "", "Short words in a narrow box"),
    paragraph(170, "", "Mixed עברית words and English שלום עולם in lines that turn both ways more than once"),
    paragraph(110, "", "Zero\u200bwidth\u200bspaces\u200bbetween\u200bwords let\u200blines\u200bstart after them"),
    paragraph(400, "", `<span>One</span> <span>text</span> <span>split</span> <span>into</span> <span>many</span> <span>small</span> <span>spans</span> <span>that</span> <span>wrap</span> <span>across</span> <span>the</span> <span>lines</span> <span>of</span> <span>a</span> <span>paragraph</span> <span>several</span> <span>times</span> <span>over</span> <span>again</span>`),
    paragraph(300, "", WORDS.repeat(6)),
  ];
  return `<!doctype html><html><head><title>Wrapping</title><style>body{margin:8px;font:16px/20px sans-serif} p{margin:0 0 12px}</style></head><body>${plain.join("")}${mixed.join("")}</body></html>`;
}

/**
 * The script body that loads `html` into an 800 × 600 frame and, for every text node that wraps, answers
 * the capture's breaks beside the literal ones; the same in Chromium and as a WebDriver script in the host.
 */
export function breaksBody(script: string, html: string): string {
  return `${script}
const frame = document.createElement("iframe");
frame.style.cssText = "position:fixed;left:0;top:0;width:800px;height:600px;border:0;background:#fff";
const loaded = new Promise((resolve) => { frame.onload = resolve; });
frame.srcdoc = ${JSON.stringify(html)};
document.body.append(frame);
await loaded;
const doc = frame.contentDocument;
await doc.fonts.ready;
const walker = { range: doc.createRange(), limit() {} };
const whole = doc.createRange();
const out = [];
const texts = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
for (let node = texts.nextNode(); node; node = texts.nextNode()) {
  const ws = frame.contentWindow.getComputedStyle(node.parentElement).whiteSpace;
  const { text, map } = PlovikBreaks.collapse(node.data, ws);
  whole.selectNodeContents(node);
  const rects = [...whole.getClientRects()].filter((r) => r.width > 0 && r.height > 0);
  if (new Set(rects.map((r) => Math.round(r.top))).size < 2) continue;
  out.push({
    text: text.slice(0, 24),
    measured: PlovikBreaks.measureBreaks(walker, node, text, map, rects[0].top, rects),
    literal: PlovikBreaks.everyCharacter(node, text, map, rects[0].top),
  });
}
frame.remove();
return JSON.stringify(out);`;
}

export interface MeasuredBreaks {
  text: string;
  measured: number[];
  literal: number[];
}

/** The pages the break tests read, with how many wrapping texts each has at least. */
export function BREAK_PAGES(landing: () => string): Array<[string, string, number]> {
  return [
    ["a page of wrapping texts", wrappingPage(), 15],
    ["a landing page", landing(), 4],
  ];
}
