/*
 * Decides whether a window may run a command and which paths, links and programs that command may
 * touch. `check` comes first: it tests the denied records, then the allowed ones, and collects the
 * scopes of the admitting records into a Grant. The other public checks take that Grant and
 * compare one argument with its scope values, where a deny match outweighs any allow match and no
 * allow match means refusal. Scope values are JSON, either plain strings or records, and path
 * patterns are resolved against this session's folders on each check. Refusals come back as error
 * texts with the input quoted.
 */
#include "framework/acl.h"

#include <algorithm>
#include <cctype>

#include "framework/dirs.h"
#include "framework/quote.h"

namespace framework::acl {
namespace {

// The application data folder behind $APPDATA is named after the application's identifier.
constexpr std::string_view kIdentifier = "com.plovik.desktop";

// `*` matches any run of characters (possibly empty); iterative with one backtrack point.
bool star_glob(std::string_view pattern, std::string_view text) {
  // `star` remembers the latest `*` and `mark` the text position up to which it has swallowed.
  // With "a*c" on "abcc" the star first takes nothing, then "b", then "bc", until the last "c"
  // ends both strings.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest star takes one more character and matching restarts behind it.
      // Earlier stars need no retry, since the latest one can absorb whatever they would.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up here, so the pattern matches only if nothing but stars was left of it.
  return p == pattern.size();
}

// Path glob: `**` matches across folders, `*` and `?` stay within one folder name.
bool path_glob(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  // This has to be tested before the single `*`, which would otherwise take the first star and
  // stop at the next slash.
  if (pattern.starts_with("**")) {
    std::string_view rest = pattern.substr(2);
    for (std::size_t i = 0; i <= text.size(); ++i)
      if (path_glob(rest, text.substr(i))) return true;
    return false;
  }
  if (pattern[0] == '*') {
    std::string_view rest = pattern.substr(1);
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (path_glob(rest, text.substr(i))) return true;
      if (i < text.size() && text[i] == '/') break;
    }
    return false;
  }
  if (text.empty()) return false;
  if (pattern[0] == '?') return text[0] != '/' && path_glob(pattern.substr(1), text.substr(1));
  return pattern[0] == text[0] && path_glob(pattern.substr(1), text.substr(1));
}

// Patterns and paths are joined and compared without a closing slash; the root "/" is kept, as it
// would otherwise become empty.
std::string without_trailing_slash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// A resolved path pattern: a literal folder prefix (never read as a glob) and the glob after it.
struct PathPattern {
  std::string prefix;
  std::string glob;
  bool everything = false;
};

// Appends what one scope pattern stands for: nothing if it cannot apply here, usually one entry,
// and two for the Mac support folder. Callers must treat an empty result as no match.
void add_resolved(std::vector<PathPattern>& out, std::string_view pattern) {
  if (pattern == "**") {
    out.push_back({"", "", true});
    return;
  }
  struct Base {
    std::string_view name;
    std::optional<std::filesystem::path> folder;
  };
  const Base bases[] = {
      {"$HOME", dirs::home_dir()},
      {"$TEMP", dirs::temp_dir()},
      {"$APPDATA", dirs::app_data_dir(kIdentifier)},
      {"$LOCALDATA", dirs::local_data_dir()},
      {"$RUNTIME", dirs::runtime_dir()},
  };
  std::string prefix;
  std::string_view rest = pattern;
  if (pattern.starts_with('$')) {
    auto base = std::find_if(std::begin(bases), std::end(bases), [&](const Base& b) {
      // The name must end the pattern or be followed by a slash, so "$HOMEX/a" is not read as
      // $HOME with a tail.
      return pattern.starts_with(b.name) &&
             (pattern.size() == b.name.size() || pattern[b.name.size()] == '/');
    });
    // An unknown variable, or a folder this session does not have, matches nothing.
    if (base == std::end(bases) || !base->folder) return;
    prefix = without_trailing_slash(base->folder->lexically_normal().string());
    rest = pattern.substr(base->name.size());
  } else if (!pattern.starts_with('/')) {
    return;  // relative patterns never match an absolute path
  }
  // The glob part is normalised too, so "a/./b" and "a/b" are the same pattern.
  std::string glob = rest.empty() ? std::string() : std::filesystem::path(rest).lexically_normal().string();
  // With the folder "/" the two parts would join as "//x", which no normalised path begins with.
  // The prefix is kept when the glob is empty, so the bare variable still matches "/".
  if (prefix == "/" && glob.starts_with('/')) prefix.clear();
  out.push_back({prefix, glob, false});

  // The companion's data folder of the Mac layout lives under the XDG data folder here.
  constexpr std::string_view kMacSupport = "$HOME/Library/Application Support/Plovik";
  // The same boundary test as for variables: a folder whose name merely begins with the last part
  // is not mapped. The entry added above stays, so both locations match.
  if (pattern.starts_with(kMacSupport) &&
      (pattern.size() == kMacSupport.size() || pattern[kMacSupport.size()] == '/')) {
    std::string_view tail = pattern.substr(kMacSupport.size());
    std::string mapped = without_trailing_slash((dirs::local_data_dir() / "Plovik").lexically_normal().string());
    out.push_back({mapped, tail.empty() ? std::string() : std::filesystem::path(tail).lexically_normal().string(),
                   false});
  }
}

bool pattern_matches(const PathPattern& p, const std::string& path) {
  if (p.everything) return true;
  if (!path.starts_with(p.prefix)) return false;
  return path_glob(p.glob, std::string_view(path).substr(p.prefix.size()));
}

// Every scope value that applies to the grant, allow or deny side.
template <typename F>
void for_each_value(const Grant& grant, bool deny, F&& f) {
  auto visit = [&](const Scope& s) {
    for (const auto& v : deny ? s.deny : s.allow) f(v);
  };
  // Command scopes are visited before the plugin's global scope. `shell_program_allowed` keeps the
  // first entry it finds, so this order decides between two entries of the same name.
  for (const auto& s : grant.command_scopes) visit(s);
  if (grant.global_scope) visit(*grant.global_scope);
}

// The pattern text of a scope value: a plain string or the given field of a record.
std::optional<std::string> field_text(const nlohmann::json& value, const char* field) {
  // A plain string is returned whatever field was asked for. Callers that need a real record have
  // to test for an object themselves.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object()) {
    auto it = value.find(field);
    if (it != value.end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

bool any_path_matches(const Grant& grant, bool deny, const std::string& path) {
  bool hit = false;
  for_each_value(grant, deny, [&](const nlohmann::json& v) {
    // The walk cannot be stopped from inside, so after a hit the remaining values are just passed
    // over.
    if (hit) return;
    auto text = field_text(v, "path");
    if (!text) return;
    std::vector<PathPattern> patterns;
    add_resolved(patterns, *text);
    for (const auto& p : patterns)
      if (pattern_matches(p, path)) hit = true;
  });
  return hit;
}

// A match in either the window or the webview list is enough; a record with both lists empty
// admits no label.
bool record_admits(const CommandRecord& r, std::string_view label, bool local_origin) {
  bool window = std::any_of(r.windows.begin(), r.windows.end(),
                            [&](const std::string& p) { return label_matches(p, label); }) ||
                std::any_of(r.webviews.begin(), r.webviews.end(),
                            [&](const std::string& p) { return label_matches(p, label); });
  // The check knows only whether the page is the app's own, so a remote record admits nothing.
  bool context = r.context == ExecutionContext::Local && local_origin;
  return window && context;
}

}  // namespace

bool label_matches(std::string_view pattern, std::string_view label) { return star_glob(pattern, label); }

std::expected<Grant, std::string> check(const Authority& authority, std::string_view key,
                                        std::string_view window_label, bool local_origin) {
  // One text serves denied, unknown and not admitted commands alike, so the caller cannot tell the
  // cases apart.
  auto refused = [&] { return std::unexpected("Command " + quote_input(key) + " not allowed by ACL"); };

  // Denied records are read first and one admitting record is enough to refuse. A denial meant for
  // other windows does not count here and the allowed records still decide.
  if (auto denied = authority.denied.find(key); denied != authority.denied.end()) {
    for (const auto& r : denied->second)
      if (record_admits(r, window_label, local_origin)) return refused();
  }
  auto entry = authority.allowed.find(key);
  if (entry == authority.allowed.end()) return refused();

  Grant grant;
  bool admitted = false;
  // The loop goes on after the first admitting record, so the grant gathers the scopes of all
  // records that admit this window. A scope id without an entry adds nothing.
  for (const auto& r : entry->second) {
    if (!record_admits(r, window_label, local_origin)) continue;
    admitted = true;
    if (r.scope_id) {
      if (auto s = authority.command_scopes.find(*r.scope_id); s != authority.command_scopes.end())
        grant.command_scopes.push_back(s->second);
    }
  }
  if (!admitted) return refused();

  grant.key = std::string(key);
  std::string_view rest = key;
  // "plugin:fs|read" splits into plugin "fs" and command "read". A key without a bar, such as
  // "greet", becomes the plugin name as a whole and leaves the command empty.
  if (rest.starts_with("plugin:")) rest.remove_prefix(7);
  auto bar = rest.find('|');
  grant.plugin = std::string(rest.substr(0, bar));
  grant.command = bar == std::string_view::npos ? std::string() : std::string(rest.substr(bar + 1));
  if (auto g = authority.global_scopes.find(grant.plugin); g != authority.global_scopes.end())
    grant.global_scope = g->second;
  return grant;
}

std::expected<void, std::string> path_allowed(const Grant& grant, const std::filesystem::path& path) {
  const std::string shown = quote_input(path.string());
  if (path.empty()) return std::unexpected(std::string("The path is empty."));
  // A NUL would end the path early when the plugin opens it, after the check saw all of it.
  if (path.string().find('\0') != std::string::npos)
    return std::unexpected(std::string("The path contains a NUL character."));
  if (!path.is_absolute()) return std::unexpected("The path " + shown + " is not an absolute path.");
  // ".." is resolved before matching, so no pattern can be escaped by climbing out of it.
  const std::string normal = without_trailing_slash(path.lexically_normal().string());
  const std::string outside = "The path " + shown + " is outside the allowed folders.";
  // Deny is asked first and gives the same answer as no match at all. A grant without scope values
  // therefore refuses every path.
  if (any_path_matches(grant, true, normal)) return std::unexpected(outside);
  if (!any_path_matches(grant, false, normal)) return std::unexpected(outside);
  return {};
}

std::expected<void, std::string> url_allowed(const Grant& grant, std::string_view url) {
  const std::string shown = quote_input(url);
  auto colon = url.find(':');
  // A scheme needs at least one character before the colon and must start with a letter. The
  // `colon > 0` test also ensures that `url[0]` exists.
  bool scheme_ok = colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0]));
  for (std::size_t i = 0; scheme_ok && i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    scheme_ok = std::isalnum(c) || c == '+' || c == '-' || c == '.';
  }
  if (!scheme_ok) return std::unexpected("The link " + shown + " is not a valid address.");
  std::string normal(url);
  std::transform(normal.begin(), normal.begin() + static_cast<std::ptrdiff_t>(colon), normal.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

  auto matches = [&](bool deny) {
    bool hit = false;
    for_each_value(grant, deny, [&](const nlohmann::json& v) {
      if (auto p = field_text(v, "url"); p && star_glob(*p, normal)) hit = true;
    });
    return hit;
  };
  const std::string refused = "The link " + shown + " may not be opened.";
  if (matches(true) || !matches(false)) return std::unexpected(refused);
  return {};
}

std::expected<ShellEntry, std::string> shell_program_allowed(const Grant& grant, std::string_view name,
                                                             const std::vector<std::string>& args) {
  auto entry_of = [](const nlohmann::json& v) {
    ShellEntry e;
    e.name = field_text(v, "name").value_or("");
    // A field that is missing or has the wrong type leaves the default of ShellEntry in place
    // instead of failing.
    if (auto c = v.find("cmd"); c != v.end() && c->is_string()) e.cmd = c->get<std::string>();
    if (auto s = v.find("sidecar"); s != v.end() && s->is_boolean()) e.sidecar = s->get<bool>();
    // Only `true` opens the argument list; any other form allows no arguments.
    if (auto a = v.find("args"); a != v.end() && a->is_boolean()) e.args = a->get<bool>();
    return e;
  };
  const std::string shown = quote_input(name);
  bool denied = false;
  std::optional<ShellEntry> found;
  for_each_value(grant, true, [&](const nlohmann::json& v) {
    // The object test keeps out plain strings, which `field_text` would return as a name. A record
    // without a name compares unequal to any name, even an empty one.
    if (v.is_object() && field_text(v, "name") == name) denied = true;
  });
  if (!denied) {
    for_each_value(grant, false, [&](const nlohmann::json& v) {
      // The first matching entry wins and later ones of the same name are ignored; their settings
      // are not merged.
      if (!found && v.is_object() && field_text(v, "name") == name) found = entry_of(v);
    });
  }
  if (!found) return std::unexpected("The program " + shown + " may not be started.");
  // An empty argument list passes for any entry found; a list with arguments needs `args` to be
  // true in that entry.
  if (!found->args && !args.empty())
    return std::unexpected("The program " + shown + " may not be started with arguments.");
  return *found;
}

}  // namespace framework::acl
