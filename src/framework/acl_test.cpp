// The access check and its scope helpers against the application's own capability set.
#include "framework/acl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "framework/context.h"

namespace framework::acl {
namespace {

// Folders are fixed before GLib first reads them (it caches them for the process).
const char* const kHome = "/home/tester";
// It lies inside kHome, so the allow-everything row under it is not explained by the home folder
// alone. The narrower rows test exact files below it, and $APPDATA is expected to resolve to its
// com.plovik.desktop subfolder.
const char* const kData = "/home/tester/.local/share";
const char* const kRuntime = "/run/user/1234";
const char* const kTemp = "/var/tmp-test";

// Selects the scope helper that runs on the value once check has admitted the call. None ends the
// case at check itself, so such a row says nothing about scopes.
enum class Arg { None, Path, Url, Shell };

// One row of the table, filled by position, so a new field belongs at the end or every row has to
// change.
struct Case {
  const char* name;
  const char* window;
  const char* key;
  bool local;
  Arg arg;
  // A std::string rather than a C string because one row carries a NUL in the middle. There the 47
  // bytes would normalise lexically to the allowed mcp.json, while a C call stops at the NUL and
  // sees /etc/passwd.
  std::string value;                // path, link or program name
  std::vector<std::string> args;    // shell arguments
  bool allowed;
  // Any part of the message will do, since it is searched for as a substring. Allowed rows hold
  // nullptr, which is never read because the search runs only for rows expected to be refused.
  const char* refusal;              // expected part of the refusal text, when refused
};

std::string home(const std::string& rest) { return std::string(kHome) + rest; }

// Each row runs as its own test against the application's real authority, so a change to the
// capability set may need a change here. Names must stay distinct after case_name has replaced
// their punctuation, because GoogleTest rejects duplicate parameter names. In the climbing rows,
// /home/tester/.plovik/../.ssh/id_rsa becomes /home/tester/.ssh/id_rsa and is refused, while the
// reverse detour ends at the allowed file and passes.
const Case kCases[] = {
    // Windows and origins.
    {"later editor window reads discovery file", "main-7", "plugin:fs|read_text_file", true, Arg::Path, home("/.plovik/mcp.json"), {}, true, nullptr},
    {"later editor window other path", "main-7", "plugin:fs|read_text_file", true, Arg::Path, home("/.plovik/other.json"), {}, false, "is outside the allowed folders"},
    {"climbing out of the allowed file", "main-7", "plugin:fs|read_text_file", true, Arg::Path, home("/.plovik/../.ssh/id_rsa"), {}, false, "is outside the allowed folders"},
    {"climbing back into the allowed file", "main", "plugin:fs|read_text_file", true, Arg::Path, home("/.ssh/../.plovik/./mcp.json"), {}, true, nullptr},
    {"NUL inside a path refused", "main", "plugin:fs|read_text_file", true, Arg::Path, std::string("/etc/passwd\0/../../home/tester/.plovik/mcp.json", 47), {}, false, "contains a NUL character"},
    {"relative path refused", "main", "plugin:fs|read_file", true, Arg::Path, ".plovik/mcp.json", {}, false, "is not an absolute path"},
    {"settings window", "settings", "plugin:opener|open_path", true, Arg::Path, home("/.plovik/settings.json"), {}, true, nullptr},
    {"export window refused fs", "export", "plugin:fs|read_file", true, Arg::None, "", {}, false, "Command plugin:fs|read_file not allowed by ACL"},
    {"export window refused event", "export", "plugin:event|listen", true, Arg::None, "", {}, false, "Command plugin:event|listen not allowed by ACL"},
    {"export window refused window title", "export", "plugin:window|set_title", true, Arg::None, "", {}, false, "not allowed by ACL"},
    {"label prefix is not a match", "mainframe", "plugin:event|listen", true, Arg::None, "", {}, false, "not allowed by ACL"},
    {"settings prefix is not a match", "settings-2", "plugin:event|listen", true, Arg::None, "", {}, false, "not allowed by ACL"},
    {"main- with any suffix", "main-", "plugin:event|listen", true, Arg::None, "", {}, true, nullptr},
    {"remote page refused", "main", "plugin:event|listen", false, Arg::None, "", {}, false, "Command plugin:event|listen not allowed by ACL"},
    {"window show refused", "main", "plugin:window|show", true, Arg::None, "", {}, false, "Command plugin:window|show not allowed by ACL"},
    {"window hide refused", "main", "plugin:window|hide", true, Arg::None, "", {}, false, "Command plugin:window|hide not allowed by ACL"},
    {"window minimize refused", "main", "plugin:window|minimize", true, Arg::None, "", {}, false, "Command plugin:window|minimize not allowed by ACL"},
    {"unlisted fs command refused", "main", "plugin:fs|truncate", true, Arg::None, "", {}, false, "not allowed by ACL"},
    {"app command name is not a plugin key", "main", "open_design", true, Arg::None, "", {}, false, "Command open_design not allowed by ACL"},

    // Opener links: zed through the command scope, the rest through the global scope.
    {"zed link", "main", "plugin:opener|open_url", true, Arg::Url, "zed://file/home/tester/app.tsx:12", {}, true, nullptr},
    {"mailto link", "main-2", "plugin:opener|open_url", true, Arg::Url, "mailto:team@plovik.example", {}, true, nullptr},
    {"tel link", "main", "plugin:opener|open_url", true, Arg::Url, "tel:+4930123456", {}, true, nullptr},
    {"http link", "main", "plugin:opener|open_url", true, Arg::Url, "http://plovik.example/docs", {}, true, nullptr},
    {"https link", "main", "plugin:opener|open_url", true, Arg::Url, "https://plovik.example/pricing?x=1#y", {}, true, nullptr},
    {"upper-case scheme", "main", "plugin:opener|open_url", true, Arg::Url, "HTTPS://plovik.example/", {}, true, nullptr},
    {"javascript link", "main", "plugin:opener|open_url", true, Arg::Url, "javascript:alert(1)", {}, false, "may not be opened"},
    {"file link", "main", "plugin:opener|open_url", true, Arg::Url, "file:///etc/passwd", {}, false, "may not be opened"},
    {"ftp link", "main", "plugin:opener|open_url", true, Arg::Url, "ftp://plovik.example/a", {}, false, "may not be opened"},
    {"https prefix in another scheme", "main", "plugin:opener|open_url", true, Arg::Url, "xhttps://plovik.example", {}, false, "may not be opened"},
    {"no scheme", "main", "plugin:opener|open_url", true, Arg::Url, "plovik.example", {}, false, "is not a valid address"},
    {"open_path: preview folder", "main", "plugin:opener|open_path", true, Arg::Path, "/var/tmp-test/plovik-storybook-preview/index.html", {}, true, nullptr},
    {"open_path: climbing out of the preview folder", "main", "plugin:opener|open_path", true, Arg::Path, "/var/tmp-test/plovik-storybook-preview/../../../etc/passwd", {}, false, "is outside the allowed folders"},
    {"open_path: other file", "main", "plugin:opener|open_path", true, Arg::Path, home("/.plovik/mcp.json"), {}, false, "is outside the allowed folders"},

    // fs: any path for the whole-file and folder commands, four places for exists.
    {"read_file any", "main", "plugin:fs|read_file", true, Arg::Path, "/etc/hosts", {}, true, nullptr},
    {"write_file any", "main", "plugin:fs|write_file", true, Arg::Path, "/srv/design/a.tsx", {}, true, nullptr},
    {"mkdir any", "main", "plugin:fs|mkdir", true, Arg::Path, "/srv/design/new", {}, true, nullptr},
    {"remove any", "main", "plugin:fs|remove", true, Arg::Path, "/srv/design/old", {}, true, nullptr},
    {"rename any", "main", "plugin:fs|rename", true, Arg::Path, "/", {}, true, nullptr},
    {"copy_file any", "main", "plugin:fs|copy_file", true, Arg::Path, home("/x y/ü.png"), {}, true, nullptr},
    {"stat any", "main", "plugin:fs|stat", true, Arg::Path, "/proc/self", {}, true, nullptr},
    {"read_dir any", "main", "plugin:fs|read_dir", true, Arg::Path, home(""), {}, true, nullptr},
    {"watch any", "main", "plugin:fs|watch", true, Arg::Path, "/srv", {}, true, nullptr},
    {"exists: home discovery file", "main", "plugin:fs|exists", true, Arg::Path, home("/.plovik/mcp.json"), {}, true, nullptr},
    {"exists: data discovery file", "main", "plugin:fs|exists", true, Arg::Path, std::string(kData) + "/Plovik/mcp.json", {}, true, nullptr},
    {"exists: runtime discovery file", "main", "plugin:fs|exists", true, Arg::Path, std::string(kRuntime) + "/plovik/mcp.json", {}, true, nullptr},
    {"exists: Mac-layout discovery file", "main", "plugin:fs|exists", true, Arg::Path, home("/Library/Application Support/Plovik/mcp.json"), {}, true, nullptr},
    {"exists: not the session file", "main", "plugin:fs|exists", true, Arg::Path, std::string(kData) + "/com.plovik.desktop/session.json", {}, false, "is outside the allowed folders"},
    {"exists: other file", "main", "plugin:fs|exists", true, Arg::Path, "/etc/hosts", {}, false, "is outside the allowed folders"},
    {"exists: folder of the file", "main", "plugin:fs|exists", true, Arg::Path, home("/.plovik"), {}, false, "is outside the allowed folders"},
    {"read_text_file: session file", "main", "plugin:fs|read_text_file", true, Arg::Path, std::string(kData) + "/com.plovik.desktop/session.json", {}, true, nullptr},

    // shell.
    {"spawn companion with arguments", "main", "plugin:shell|spawn", true, Arg::Shell, "binaries/plovik-sidecars", {"mcp-http", "--port", "0"}, true, nullptr},
    {"spawn coding agent", "main", "plugin:shell|spawn", true, Arg::Shell, "codex-acp", {"--x"}, true, nullptr},
    {"spawn harness without arguments", "main", "plugin:shell|spawn", true, Arg::Shell, "plovik-harness", {}, true, nullptr},
    {"spawn harness with an argument", "main", "plugin:shell|spawn", true, Arg::Shell, "plovik-harness", {""}, false, "may not be started with arguments"},
    {"spawn unknown program", "main", "plugin:shell|spawn", true, Arg::Shell, "/bin/sh", {"-c", "id"}, false, "The program /bin/sh may not be started"},
    {"spawn by base name only", "main", "plugin:shell|spawn", true, Arg::Shell, "plovik-sidecars", {}, false, "may not be started"},
    {"execute companion", "main", "plugin:shell|execute", true, Arg::Shell, "binaries/plovik-sidecars", {"agent-trace"}, true, nullptr},
    {"execute coding agent refused", "main", "plugin:shell|execute", true, Arg::Shell, "gemini", {}, false, "may not be started"},
    {"kill is unscoped and granted", "main", "plugin:shell|kill", true, Arg::None, "", {}, true, nullptr},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would print the raw bytes of the row.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AccessCheck : public ::testing::TestWithParam<Case> {};

// Folds both stages into one outcome: a refusal by check, or else the answer of the helper that
// the row names. A row therefore passes whichever stage refuses, and the expected text tells the
// two apart.
TEST_P(AccessCheck, GivesTheOutcomeOfTheCapabilitySet) {
  const Case& c = GetParam();
  auto grant = check(framework::authority(), c.key, c.window, c.local);
  // A default-constructed expected<void> holds success, so an admitted call with Arg::None counts
  // as allowed without further work.
  std::expected<void, std::string> outcome;
  if (!grant) {
    outcome = std::unexpected(grant.error());
  } else {
    switch (c.arg) {
      case Arg::None: break;
      case Arg::Path: outcome = path_allowed(*grant, c.value); break;
      case Arg::Url: outcome = url_allowed(*grant, c.value); break;
      case Arg::Shell: {
        // This helper returns an entry instead of void, so its result cannot be assigned to
        // outcome directly and only its error is carried over.
        auto entry = shell_program_allowed(*grant, c.value, c.args);
        if (entry) {
          // The entry must be the one asked for; a different entry that happened to be allowed
          // would otherwise go unnoticed.
          EXPECT_EQ(entry->name, c.value);
        } else {
          outcome = std::unexpected(entry.error());
        }
        break;
      }
    }
  }
  EXPECT_EQ(outcome.has_value(), c.allowed) << (outcome ? "allowed" : outcome.error());
  // Both conditions are needed: when a row expects a refusal but the call is allowed, outcome
  // holds no error and reading it would be undefined. The expectation above has already reported
  // that case.
  if (!c.allowed && !outcome) {
    EXPECT_NE(outcome.error().find(c.refusal), std::string::npos) << outcome.error();
  }
}

// GoogleTest accepts only letters, digits and underscores here, so each other character becomes an
// underscore. "open_path: preview folder" turns into "open_path__preview_folder", with two
// underscores for the colon and the space.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string n;
  // The cast matters because isalnum is undefined for negative values, which a plain char can hold
  // for non-ASCII bytes.
  for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
}

// The prefix makes the suite Capability/AccessCheck, which keeps it apart from the plain
// AccessCheck tests below.
INSTANTIATE_TEST_SUITE_P(Capability, AccessCheck, ::testing::ValuesIn(kCases), case_name);

// Looks inside the grant itself, which the table cannot do: how the key is split, how many command
// scopes are collected, and that a plugin's global scope is kept separate from them.
TEST(AccessCheck, GrantCarriesTheMatchingScopesAndTheGlobalScope) {
  auto open = check(framework::authority(), "plugin:fs|open", "main-3", true);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->plugin, "fs");
  EXPECT_EQ(open->command, "open");
  EXPECT_EQ(open->command_scopes.size(), 2u);  // scopes 5 and 13
  // Tests that the optional is empty, not that a scope is empty: no global scope is registered for
  // fs.
  EXPECT_FALSE(open->global_scope);

  auto url = check(framework::authority(), "plugin:opener|open_url", "main", true);
  ASSERT_TRUE(url);
  // ASSERT rather than EXPECT, because the next line indexes the vector and must not run when it
  // is empty.
  ASSERT_EQ(url->command_scopes.size(), 1u);  // the unscoped record adds none
  EXPECT_EQ(url->command_scopes[0].allow.at(0).at("url"), "zed://*");
  ASSERT_TRUE(url->global_scope);
  // Together with the single command scope above, this shows that the four global entries are not
  // merged into the command's own list.
  EXPECT_EQ(url->global_scope->allow.size(), 4u);
}

// Covers the two ways an entry can name a program: a companion has the sidecar flag and no cmd,
// while a program on the search path has cmd and no flag.
TEST(AccessCheck, ShellEntryCarriesHowToStartTheProgram) {
  auto spawn = check(framework::authority(), "plugin:shell|spawn", "main", true);
  ASSERT_TRUE(spawn);
  // An empty list is accepted although the entry permits arguments, so args being true allows them
  // but does not demand them.
  auto sidecar = shell_program_allowed(*spawn, "binaries/plovik-sidecars", {});
  ASSERT_TRUE(sidecar);
  EXPECT_TRUE(sidecar->sidecar);
  EXPECT_FALSE(sidecar->cmd);
  EXPECT_TRUE(sidecar->args);
  auto gemini = shell_program_allowed(*spawn, "gemini", {});
  ASSERT_TRUE(gemini);
  EXPECT_FALSE(gemini->sidecar);
  // Compares an optional with a string, so an empty cmd fails here as well as a wrong one.
  EXPECT_EQ(gemini->cmd, "gemini");
}

// Uses a small hand-built authority, since the application's own set has no deny values and no
// denied commands to exercise.
TEST(AccessCheck, DenyValuesWinOverAllowValues) {
  Authority a;
  // The first value is the scope id that ties this record to the entry with key 1 in
  // command_scopes; the rest are windows, webviews, context and remote URL, in that order.
  a.allowed.emplace("plugin:fs|read_file", std::vector<CommandRecord>{{std::uint64_t{1}, {"main"}, {}, ExecutionContext::Local, {}}});
  a.command_scopes.emplace(1, Scope{{nlohmann::json{{"path", "$HOME/**"}}}, {nlohmann::json{{"path", "$HOME/.ssh/**"}}}});
  // The pattern needs the hyphen, so it does not cover the window "main" and the next check still
  // succeeds.
  a.denied.emplace("plugin:fs|read_file", std::vector<CommandRecord>{{std::nullopt, {"main-*"}, {}, ExecutionContext::Local, {}}});
  auto g = check(a, "plugin:fs|read_file", "main", true);
  ASSERT_TRUE(g);
  EXPECT_TRUE(path_allowed(*g, home("/designs/a.tsx")));
  EXPECT_FALSE(path_allowed(*g, home("/.ssh/id_rsa")));
  // Matches neither list: a path that no allow value covers is refused even without a deny value.
  EXPECT_FALSE(path_allowed(*g, "/etc/hosts"));
  // The denied-command table refuses a window the allowed table would admit.
  a.allowed["plugin:fs|read_file"][0].windows.push_back("main-*");
  // The allowed record now covers main-2 too, so the refusal can only come from the denied table.
  // Without that added pattern the call would be refused anyway and prove nothing.
  EXPECT_FALSE(check(a, "plugin:fs|read_file", "main-2", true));
}

// Contrasts the two wildcards: one star stays between two slashes, while two stars cross any
// number of folders.
TEST(AccessCheck, PathGlobsKeepSingleStarsWithinOneFolder) {
  Authority a;
  a.allowed.emplace("plugin:fs|stat", std::vector<CommandRecord>{{std::uint64_t{1}, {"main"}, {}, ExecutionContext::Local, {}}});
  a.command_scopes.emplace(1, Scope{{nlohmann::json{{"path", "$TEMP/*.json"}}, nlohmann::json{{"path", "$APPDATA/logs/**"}}}, {}});
  auto g = check(a, "plugin:fs|stat", "main", true);
  ASSERT_TRUE(g);
  EXPECT_TRUE(path_allowed(*g, "/var/tmp-test/a.json"));
  // The star would have to match "sub/a", which contains a slash.
  EXPECT_FALSE(path_allowed(*g, "/var/tmp-test/sub/a.json"));
  // The expanded folder must end at a slash, so a sibling whose name merely starts with the same
  // text is outside it.
  EXPECT_FALSE(path_allowed(*g, "/var/tmp-testX/a.json"));
  // Two stars cover "2026/host.log", a file one folder further down.
  EXPECT_TRUE(path_allowed(*g, std::string(kData) + "/com.plovik.desktop/logs/2026/host.log"));
  // Normalising comes before matching: the path becomes com.plovik.desktop/secrets.json, which is
  // no longer under logs.
  EXPECT_FALSE(path_allowed(*g, std::string(kData) + "/com.plovik.desktop/logs/../secrets.json"));
}

// A single pattern written for the Mac layout must admit two places: the literal folder under
// home, and the same remainder, Plovik/mcp.json, under the XDG data folder.
TEST(AccessCheck, MacSupportFolderPatternAlsoCoversTheXdgDataFolder) {
  Authority a;
  a.allowed.emplace("plugin:fs|exists", std::vector<CommandRecord>{{std::uint64_t{1}, {"main"}, {}, ExecutionContext::Local, {}}});
  a.command_scopes.emplace(1, Scope{{nlohmann::json{{"path", "$HOME/Library/Application Support/Plovik/mcp.json"}}}, {}});
  auto g = check(a, "plugin:fs|exists", "main", true);
  ASSERT_TRUE(g);
  EXPECT_TRUE(path_allowed(*g, home("/Library/Application Support/Plovik/mcp.json")));
  EXPECT_TRUE(path_allowed(*g, std::string(kData) + "/Plovik/mcp.json"));
  // Only the leading folder is exchanged; the file name still has to match, and so does the Plovik
  // folder in the next check.
  EXPECT_FALSE(path_allowed(*g, std::string(kData) + "/Plovik/other.json"));
  EXPECT_FALSE(path_allowed(*g, std::string(kData) + "/com.plovik.desktop/mcp.json"));
}

TEST(AccessCheck, LabelGlob) {
  EXPECT_TRUE(label_matches("main-*", "main-12"));
  // A star may stand for nothing at all, which is also why the table admits the window "main-".
  EXPECT_TRUE(label_matches("*", ""));
  EXPECT_TRUE(label_matches("a*b*c", "aXXbYYc"));
  // After the last star has taken "YY" no "c" is left, and the pattern must account for the label
  // up to its end.
  EXPECT_FALSE(label_matches("a*b*c", "aXXbYY"));
  EXPECT_FALSE(label_matches("main", "main-2"));
  // The hyphen is an ordinary character that the label must contain, so capabilities that want the
  // first window list "main" separately.
  EXPECT_FALSE(label_matches("main-*", "main"));
}

// Pins the size and consistency of the application's authority, so that an added or dropped grant
// is noticed even when no table row covers it.
TEST(CapabilitySet, HasTheGrantedCounts) {
  const Authority& a = framework::authority();
  EXPECT_EQ(a.allowed.size(), 155u);
  std::size_t records = 0;
  std::set<std::uint64_t> used;
  for (const auto& [key, recs] : a.allowed) {
    records += recs.size();
    for (const auto& r : recs) {
      // Each record lists the same three patterns, which is why the export window is refused every
      // command it tries in the table.
      EXPECT_EQ(r.windows, (std::vector<std::string>{"main", "main-*", "settings"})) << key;
      EXPECT_TRUE(r.webviews.empty()) << key;
      EXPECT_EQ(r.context, ExecutionContext::Local) << key;
      if (r.scope_id) used.insert(*r.scope_id);
    }
  }
  // Five more records than keys, because some commands are granted by more than one record.
  EXPECT_EQ(records, 160u);
  EXPECT_TRUE(a.denied.empty());
  ASSERT_EQ(a.command_scopes.size(), 16u);
  std::set<std::uint64_t> ids;
  for (const auto& [id, scope] : a.command_scopes) {
    ids.insert(id);
    EXPECT_TRUE(scope.deny.empty());
    EXPECT_FALSE(scope.allow.empty());
  }
  // Equal sets mean that no record points to a missing scope and no scope is left without a
  // record.
  EXPECT_EQ(used, ids);
  EXPECT_EQ(*ids.begin(), 1u);
  // With 16 distinct ids, a lowest of 1 and a highest of 16, the numbering has no gaps.
  EXPECT_EQ(*ids.rbegin(), 16u);
  // Must stop the test on failure, because the next line dereferences begin(), which is invalid
  // for an empty map.
  ASSERT_EQ(a.global_scopes.size(), 1u);
  EXPECT_EQ(a.global_scopes.begin()->first, "opener");
  // The spawn scope keeps its six programs in order.
  const auto& spawn = a.command_scopes.at(15).allow;
  // Stops before the loop, which would index past the end of a shorter list.
  ASSERT_EQ(spawn.size(), 6u);
  const char* names[] = {"claude-agent-acp", "codex-acp", "gemini", "binaries/plovik-sidecars", "plovik-harness", "cmd"};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(spawn[i].at("name"), names[i]);
}

}  // namespace
}  // namespace framework::acl

// A main of its own is needed because the folders have to be in the environment before any test
// resolves a path. The final 1 in each setenv call overwrites values from the surrounding session,
// so results do not depend on who runs the tests.
int main(int argc, char** argv) {
  setenv("HOME", framework::acl::kHome, 1);
  setenv("XDG_DATA_HOME", framework::acl::kData, 1);
  setenv("XDG_RUNTIME_DIR", framework::acl::kRuntime, 1);
  setenv("TMPDIR", framework::acl::kTemp, 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
