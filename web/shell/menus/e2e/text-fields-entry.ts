// The text-field menu commands on a test page, with a clipboard the test can read and break.
import { toastStore } from "../../kit/toasts";
import { textFieldActions } from "../text-field-actions";

const clipboard = { text: "", broken: false };
const actions = textFieldActions({
  writeText: async (text) => {
    if (clipboard.broken) throw new Error("no clipboard");
    clipboard.text = text;
  },
  readText: async () => {
    if (clipboard.broken) throw new Error("no clipboard");
    return clipboard.text;
  },
});

Object.assign(window, {
  __textFields: {
    run: (id: string) => actions[id](),
    clipboard,
    toasts: () => toastStore.getState().toasts.map((t) => t.title),
  },
});
