// The generated application context: identity, the editor window template, plugin settings.
#include "framework/context.h"

#include <gtest/gtest.h>

namespace framework {
namespace {

TEST(Context, CarriesTheIdentity) {
  Context c = build_context();
  EXPECT_EQ(c.product_name, "Plovik");
  EXPECT_EQ(c.version, "0.0.1-122");
  EXPECT_EQ(c.identifier, "com.plovik.desktop");
  EXPECT_EQ(c.semantic_version.major, 0u);
  EXPECT_EQ(c.semantic_version.minor, 0u);
  EXPECT_EQ(c.semantic_version.patch, 1u);
  EXPECT_EQ(c.semantic_version.pre_release, "122");
  EXPECT_EQ(c.package.name, "Plovik");
  EXPECT_EQ(c.package.version, c.version);
  EXPECT_EQ(c.package.description, "Plovik desktop app");
  EXPECT_EQ(c.package.executable, "plovik");
  // Only the presence of an author is checked, so the name can change without touching the test.
  EXPECT_FALSE(c.package.author.empty());
  // Compares addresses, not contents: the context must refer to the one shared authority rather
  // than to a copy of it.
  EXPECT_EQ(&c.authority, &authority());
  EXPECT_EQ(c.build.frontend_dist, "../dist");
  EXPECT_EQ(c.build.dev_url, "http://localhost:1420/");
  EXPECT_EQ(c.bundle.external_binaries, (std::vector<std::string>{"binaries/plovik-sidecars", "binaries/potrace"}));
  EXPECT_EQ(c.bundle.icons.size(), 5u);
}

TEST(Context, HasTheOneHiddenDarkEditorWindowTemplate) {
  Context c = build_context();
  // An assertion that stops the test, since the checks below describe the one entry there is.
  ASSERT_EQ(c.windows.size(), 1u);
  const WindowEntry* w = c.window("main");
  ASSERT_NE(w, nullptr);
  // The lookup wants the exact label; a numbered editor window's label does not find the template.
  EXPECT_EQ(c.window("main-2"), nullptr);
  EXPECT_FALSE(w->create);
  EXPECT_EQ(w->url, "index.html");
  EXPECT_EQ(w->title, "Plovik");
  EXPECT_EQ(w->width, 1280);
  EXPECT_EQ(w->height, 800);
  EXPECT_EQ(w->min_width, 860);
  EXPECT_EQ(w->min_height, 560);
  // An optional is true when it holds a value, even 0, so this demands that the limits and the
  // position are absent, not merely zero.
  EXPECT_FALSE(w->max_width || w->max_height || w->x || w->y);
  EXPECT_FALSE(w->center);
  EXPECT_TRUE(w->resizable && w->maximizable && w->minimizable && w->closable);
  EXPECT_FALSE(w->visible);
  EXPECT_TRUE(w->focus && w->focusable && w->decorations && w->shadow);
  EXPECT_FALSE(w->fullscreen || w->maximized || w->transparent);
  EXPECT_EQ(w->title_bar_style, TitleBarStyle::Overlay);
  EXPECT_TRUE(w->hidden_title);
  EXPECT_FALSE(w->traffic_light_position);
  EXPECT_EQ(w->tabbing_identifier, "plovik");
  EXPECT_EQ(w->background_color, (Rgba{11, 11, 11, 255}));
  EXPECT_FALSE(w->drag_drop_enabled);
  EXPECT_FALSE(w->accept_first_mouse || w->always_on_top || w->always_on_bottom || w->visible_on_all_workspaces ||
               w->content_protected || w->skip_taskbar);
  EXPECT_FALSE(w->theme);
  EXPECT_TRUE(w->allow_link_preview && w->general_autofill_enabled);
  EXPECT_FALSE(w->incognito || w->zoom_hotkeys_enabled || w->browser_extensions_enabled || w->use_https_scheme ||
               w->javascript_disabled || w->disable_input_accessory_view || w->limit_navigations_to_app_bound_domains);
  EXPECT_EQ(w->scroll_bar_style, ScrollBarStyle::Default);
  // `devtools` is an optional bool: the check is that nothing is set, and a stored false would
  // fail it too.
  EXPECT_FALSE(w->devtools || w->user_agent || w->window_classname || w->parent || w->proxy_url || w->data_directory ||
               w->window_effects || w->background_throttling);
}

TEST(Context, CarriesTheDeepLinkAndUpdaterSettings) {
  Context c = build_context();
  // Exactly these two plugins have settings; adding a third to the context means changing this
  // count.
  ASSERT_EQ(c.plugins.size(), 2u);
  EXPECT_EQ(c.plugins.at("deep-link"), nlohmann::json::parse(R"({"desktop":{"schemes":["plovik"]}})"));
  const auto& updater = c.plugins.at("updater");
  ASSERT_TRUE(updater.at("endpoints").is_array());
  EXPECT_TRUE(updater.at("pubkey").is_string());
  // A build either has no feed at all or one https address.
  ASSERT_LE(updater.at("endpoints").size(), 1u);
  // With no endpoint the loop has no rounds and the test passes, which is the build without a
  // feed.
  for (const auto& e : updater.at("endpoints")) EXPECT_TRUE(e.get<std::string>().starts_with("https://"));
}

TEST(Context, DefaultIconIsThirtyTwoSquareRgba) {
  Context c = build_context();
  EXPECT_EQ(c.default_window_icon.width, 32u);
  EXPECT_EQ(c.default_window_icon.height, 32u);
  // 32 × 32 pixels of 4 bytes make 4096. It stops the test on a mismatch, so the indexes below
  // stay inside the span.
  ASSERT_EQ(c.default_window_icon.rgba.size(), 4096u);
  // Byte 3 is the alpha of the first pixel, the top left one.
  EXPECT_EQ(c.default_window_icon.rgba[3], 0);                   // a transparent corner
  // Row 16, column 4 is pixel 16 * 32 + 4 = 516; its alpha is byte 516 * 4 + 3 = 2067.
  EXPECT_EQ(c.default_window_icon.rgba[(16 * 32 + 4) * 4 + 3], 255);  // an opaque inside
}

// One row of the table: the text, whether it parses, and the expected parts. The defaults let a
// refused text give only the first two fields.
struct Version {
  const char* text;
  bool valid;
  std::uint64_t major = 0, minor = 0, patch = 0;
  const char* pre = "";
  const char* build = "";
};

// Carries no state. Its table runs under the suite name "Table/SemanticVersions", which keeps it
// apart from the plain TEST below that uses the bare name without this fixture.
class SemanticVersions : public ::testing::TestWithParam<Version> {};

TEST_P(SemanticVersions, Parse) {
  const Version& v = GetParam();
  auto parsed = parse_semantic_version(v.text);
  // Stops on a mismatch, because the checks below read through `parsed`, which must hold a value
  // by then.
  ASSERT_EQ(parsed.has_value(), v.valid) << v.text;
  // A text that was rightly refused has no parts to compare.
  if (!parsed) return;
  EXPECT_EQ(parsed->major, v.major);
  EXPECT_EQ(parsed->minor, v.minor);
  EXPECT_EQ(parsed->patch, v.patch);
  EXPECT_EQ(parsed->pre_release, v.pre);
  EXPECT_EQ(parsed->build, v.build);
}

// The pairs mark the edges of the rules: "1.0.0+001" passes because a build part may have leading
// zeros, while "1.2.3-01" fails because a numeric pre-release may not. The last row has 20 digits
// and exceeds the largest 64-bit value, 18446744073709551615.
INSTANTIATE_TEST_SUITE_P(
    Table, SemanticVersions,
    ::testing::Values(Version{"0.0.1-122", true, 0, 0, 1, "122", ""}, Version{"1.2.3", true, 1, 2, 3, "", ""},
                      Version{"10.20.30-rc.1+build.5", true, 10, 20, 30, "rc.1", "build.5"},
                      Version{"1.0.0+001", true, 1, 0, 0, "", "001"}, Version{"1.0.0-alpha-1", true, 1, 0, 0, "alpha-1", ""},
                      Version{"1.2", false}, Version{"1.2.3.4", false}, Version{"01.2.3", false},
                      Version{"1.2.3-", false}, Version{"1.2.3-01", false}, Version{"1.2.3-a..b", false},
                      Version{"1.2.3+", false}, Version{"v1.2.3", false}, Version{"", false},
                      Version{"1.2.x", false}, Version{"99999999999999999999.0.0", false}));

// The context holds its version both as text and as parts. Changing the major, patch or
// pre-release in just one of the two fails here.
TEST(SemanticVersions, TheStoredVersionParsesToTheStoredParts) {
  Context c = build_context();
  auto parsed = parse_semantic_version(c.version);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->major, c.semantic_version.major);
  EXPECT_EQ(parsed->patch, c.semantic_version.patch);
  EXPECT_EQ(parsed->pre_release, c.semantic_version.pre_release);
}

}  // namespace
}  // namespace framework
