// The built-in catalogues the design search loads when first asked, apart from the app's start:
// the Home templates, the curated web fonts and the names of the bundled icons (without their
// drawings).

import { TEMPLATES } from "../../shell/templates/catalogue";
import { finish, type SearchDoc } from "./documents";
import iconNames from "./icon-names.txt?raw";
import { fontSearchTags, webFontInfo } from "./font-words";
import { WEB_FONTS } from "./web-fonts";

/** The documents of the templates, fonts and icons, in that order. */
export function catalogueDocuments(): SearchDoc[] {
  let order = 0;
  const out: SearchDoc[] = [];
  for (const t of TEMPLATES) {
    out.push(finish({ key: `template:${t.id}`, kind: "template", id: t.id, title: t.name, subtitle: t.kind, tags: `template ${t.kind} ${t.tags.join(" ")}`, path: "templates", body: t.summary, code: "", order: order++, template: { sections: t.sections } }));
  }
  for (const f of WEB_FONTS) {
    const axes = f.axes.length ? ` Variable axes: ${f.axes.join(", ")}.` : "";
    out.push(finish({ key: `font:${f.family}`, kind: "font", id: f.family, title: f.family, subtitle: f.kind, tags: `font ${fontSearchTags(f)}`, path: "fonts", body: `${f.family}, a ${f.kind} web font: ${f.tags}.${axes}`, code: "", order: order++, font: webFontInfo(f) }));
  }
  for (const line of iconNames.split("\n")) {
    const [name, ...aliases] = line.split(" ").filter(Boolean);
    if (!name) continue;
    out.push(finish({ key: `icon:${name}`, kind: "icon", id: name, title: name, subtitle: aliases.length ? `also ${aliases.join(", ")}` : undefined, tags: `icon ${aliases.join(" ")}`.trim(), path: "icons", body: "", code: "", order: order++ }));
  }
  return out;
}
