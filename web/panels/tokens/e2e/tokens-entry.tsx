// What the browser test of the Tokens panel drives: the editor frame around a design whose theme
// has tokens of several groups and a dark mode, with the editor's whole wiring installed.
import "../../../shell/index.css";
import { comp, el, item, makeDoc, page, text } from "../../../document/test-docs";
import { showView } from "../../../session/canvas/e2e/show-view";
import { installEditorWiring } from "../../../session/editor/wiring";
import { installDesignApi } from "../../../design-api/install";
import { runMenuAction } from "../../../shell/menus/actions";
import { toastStore } from "../../../shell/kit/toasts";
import { DesignEditor } from "../../editor/design-editor";

const klass = (classes: string[]) => ({ classes, parts: [] });
const doc = {
  ...makeDoc(
    [comp("Card", "r")],
    [
      { ...el("r", "Card", null, ["h", "b"]), className: klass(["h-full", "bg-brand", "p-gutter", "rounded-card", "flex", "flex-col", "gap-2"]) },
      { ...el("h", "Card", "r", ["t"], "h2"), className: klass(["text-ink", "text-hero", "font-display"]) },
      text("t", "Card", "h", "Tokens"),
      { ...el("b", "Card", "r"), className: klass(["h-10", "bg-ink", "rounded-card", "shadow-soft"]) },
    ],
    [page("p1", [item("i1", "Card", 0, 0, { width: 320, height: 240 })])],
  ),
  theme: {
    tokens: [
      { name: "--color-brand", value: "#007aff" },
      { name: "--color-ink", value: "oklch(0.98 0 0)" },
      { name: "--radius-card", value: "12px" },
      { name: "--font-display", value: "Georgia, serif" },
      { name: "--spacing-gutter", value: "24px" },
      { name: "--text-hero", value: "32px" },
      { name: "--shadow-soft", value: "0 4px 12px rgb(0 0 0 / 0.4)" },
      { name: "--brand-hue", value: "210" },
    ],
    modes: [{ attribute: "theme", defaultValue: "", modes: [{ value: "dark", overrides: [{ name: "--color-brand", value: "#0a2540" }] }] }],
    extraCss: "",
  },
};

const context = showView(doc, document.getElementById("app")!, undefined, (ctx) => <DesignEditor ctx={ctx} />);
installEditorWiring(context);
// The design API's editor services (its runtime for Import from CSS); outside the host it starts no server.
installDesignApi();

// Every notice shown, kept after it closes, so a test reads them without racing their time-out.
const notices: string[] = [];
toastStore.subscribe((s, before) => {
  for (const t of s.toasts) if (!before.toasts.includes(t)) notices.push(t.title);
});

(window as unknown as Record<string, unknown>).plovikTokens = { context, runMenuAction, notices };
