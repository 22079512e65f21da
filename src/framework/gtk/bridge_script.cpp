/*
 * Builds the JavaScript that gives a page its link to the native side, filling a fixed template
 * with the window label, the version and the painting flag. In the page, invoke posts a command's
 * arguments as JSON and resolves to parsed JSON, null for an empty text or raw bytes; a status
 * other than 200 is thrown as the parsed failure. Callbacks stay in a map under rising numbers,
 * and runCallback drops a one-time entry before calling it.
 */
#include <nlohmann/json.hpp>

#include "framework/gtk/loop.h"

namespace framework::detail {
namespace {
// Runs before any page script, in the top frame only; a page of any other origin gets nothing.
constexpr const char* kBridge = R"JS((function () {
  "use strict";
  if (location.protocol !== "plovik-app:" || location.host !== "localhost") return;
  if (Object.prototype.hasOwnProperty.call(window, "__PLOVIK_INTERNALS__")) return;
  const metadata = Object.freeze({
    currentWindow: Object.freeze({ label: __LABEL__ }),
    appVersion: __VERSION__,
    paintsOnCpu: __PAINTS_ON_CPU__,
  });
  const callbacks = new Map();
  let nextCallback = 1;
  const fetchFn = window.fetch.bind(window);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  function transformCallback(fn, once) {
    if (typeof fn !== "function") throw new TypeError("A callback must be a function.");
    const id = nextCallback++;
    callbacks.set(id, { fn, once: once === true });
    return id;
  }
  function unregisterCallback(id) {
    callbacks.delete(id);
  }
  function runCallback(id, payload) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.fn(payload);
  }
  async function invoke(cmd, args, options) {
    if (typeof cmd !== "string") throw new TypeError("A command name must be a text.");
    const body = stringify(args === undefined ? {} : args);
    const response = await fetchFn("plovik-app://localhost/__plovik/invoke", {
      method: "POST",
      headers: { "Plovik-Command": encodeURIComponent(cmd), "Content-Type": "application/json" },
      body: body === undefined ? "null" : body,
    });
    const type = response.headers.get("Content-Type") || "";
    if (response.status === 200) {
      if (type.startsWith("application/octet-stream")) return response.arrayBuffer();
      const text = await response.text();
      return text === "" ? null : parse(text);
    }
    const text = await response.text();
    let failure;
    try {
      failure = parse(text);
    } catch {
      failure = text;
    }
    throw failure;
  }
  Object.defineProperty(window, "__PLOVIK_INTERNALS__", {
    value: Object.freeze({ metadata, invoke, transformCallback, unregisterCallback, runCallback }),
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();
)JS";

// Swaps the first occurrence only, which is enough as each placeholder stands once in the
// template; a missing one leaves the text as it is.
void replace(std::string& text, std::string_view what, const std::string& with) {
    auto at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
}
}  // namespace

std::string bridge_script(const std::string& label, const std::string& app_version, bool paints_on_cpu) {
    std::string script = kBridge;
    // Dumping as JSON adds the quotes and escapes, so a label a"b becomes "a\"b" and cannot end
    // the string early. Invalid UTF-8 turns into replacement characters, where the default handler
    // would throw.
    auto literal = [](const std::string& s) { return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
    replace(script, "__LABEL__", literal(label));
    replace(script, "__VERSION__", literal(app_version));
    // Inserted bare, so the page reads a boolean and not a text.
    replace(script, "__PAINTS_ON_CPU__", paints_on_cpu ? "true" : "false");
    return script;
}

}  // namespace framework::detail
