// The first module the page loads: a demo chosen for this page is in place before any other module
// reads the clock, the random source, local storage or the host's bridge.

import { demoKind } from "../env";
import { escapeText } from "../../document/page/escape";
import { noTemplate } from "./backend";
import { installMockMode } from "./install";

installMockMode(demoKind, window, {
  // A demo design is its template's page under the design's name.
  async designPage(templateId, name) {
    const { templateHTML } = await import("../templates");
    const html = await templateHTML(templateId);
    if (html === null) throw noTemplate(templateId);
    return html.replace(/<title>[^<]*<\/title>/, `<title>${escapeText(name)}</title>`);
  },
});
