// A landing page of the kind people capture: web fonts, a flex header, a gradient hero with a
// shadowed button, a grid of cards, an image and a footer.

import { readFileSync } from "node:fs";
import { resolve } from "node:path";

const fonts = resolve(__dirname, "../../node_modules/inter-ui/display-latin");
const font = (file: string) => `data:font/woff2;base64,${readFileSync(resolve(fonts, file)).toString("base64")}`;
const picture = `data:image/svg+xml;base64,${Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="240" height="160" viewBox="0 0 240 160"><rect width="240" height="160" fill="#dbeafe"/><circle cx="80" cy="70" r="40" fill="#2563eb"/><rect x="130" y="40" width="80" height="80" rx="12" fill="#f97316"/></svg>').toString("base64")}`;

export const LANDING_SIZE = { width: 1000, height: 760 };

export function landingPage(): string {
  return `<!doctype html><html><head><title>Acme Cloud</title><style>
@font-face { font-family: "Inter Display"; font-weight: 400; src: url(${font("InterDisplay-Regular-subset.woff2")}) format("woff2"); }
@font-face { font-family: "Inter Display"; font-weight: 700; src: url(${font("InterDisplay-Bold-subset.woff2")}) format("woff2"); }
* { box-sizing: border-box; }
body { margin: 0; font-family: "Inter Display", sans-serif; color: #0f172a; background: #f8fafc; }
header { display: flex; align-items: center; justify-content: space-between; padding: 16px 40px; background: #ffffff; border-bottom: 1px solid #e2e8f0; }
header nav { display: flex; gap: 24px; font-size: 15px; color: #475569; }
.logo { font-weight: 700; font-size: 20px; }
.hero { margin: 24px 40px; padding: 48px; border-radius: 24px; color: #fff; background: linear-gradient(135deg, #4f46e5 0%, #db2777 100%); display: flex; gap: 40px; align-items: center; }
.hero h1 { font-size: 40px; line-height: 48px; margin: 0 0 12px; }
.hero p { margin: 0 0 24px; font-size: 17px; line-height: 26px; max-width: 420px; }
.cta { display: inline-block; padding: 12px 22px; border-radius: 999px; background: #fff; color: #4f46e5; font-weight: 700; box-shadow: 0 8px 24px rgba(15, 23, 42, 0.25); }
.hero img { width: 240px; height: 160px; border-radius: 16px; }
.cards { display: grid; grid-template-columns: repeat(3, 1fr); gap: 20px; margin: 0 40px; }
.card { background: #fff; border-radius: 16px; padding: 20px; box-shadow: 0 1px 3px rgba(0,0,0,0.12); border: 1px solid #e2e8f0; }
.card h3 { margin: 0 0 8px; font-size: 18px; }
.card p { margin: 0; font-size: 14px; line-height: 21px; color: #64748b; }
.badge { display: inline-block; margin-bottom: 12px; padding: 2px 10px; border-radius: 8px; font-size: 12px; background: radial-gradient(circle at 30% 30%, #fde68a, #f59e0b); color: #78350f; }
footer { margin: 28px 40px 0; padding: 16px 0; border-top: 1px solid #e2e8f0; font-size: 13px; color: #94a3b8; }
</style></head><body>
<header><div class="logo">Acme Cloud</div><nav><span>Product</span><span>Pricing</span><span>Docs</span><span>Sign in</span></nav></header>
<section class="hero"><div><h1>Ship faster with Acme</h1><p>Deploy, observe and scale your apps from one calm dashboard. No servers to babysit.</p><span class="cta">Start free trial</span></div><img src="${picture}" alt="Dashboard preview"></section>
<div class="cards">
<div class="card"><span class="badge">New</span><h3>Instant deploys</h3><p>Push to main and your site is live worldwide in seconds.</p></div>
<div class="card"><span class="badge">Fast</span><h3>Edge caching</h3><p>Pages are served from the city closest to each visitor.</p></div>
<div class="card"><span class="badge">Safe</span><h3>Rollbacks</h3><p>Every deploy is kept, so going back takes one click.</p></div>
</div>
<footer>© 2026 Acme Cloud · Made for builders</footer>
</body></html>`;
}
