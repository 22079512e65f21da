// The desktop entry, checked through GIO's own lookup of the default handler, in a throwaway home.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "deep_link.h"
#include "test_support.h"

namespace framework::plugins::deep_link {
namespace {

using framework::plugins::testing::read_text;
using framework::plugins::testing::TempDir;

TempDir& home() {
    static TempDir dir;
    return dir;
}
const bool ready = [] {
    ::setenv("XDG_DATA_HOME", (home().path / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home().path / "config").c_str(), 1);
    std::filesystem::create_directories(home().path / "config");
    return true;
}();

TEST(DesktopEntry, MakesTheAppTheHandlerOfPlovikLinks) {
    ASSERT_TRUE(ready);
    auto apps = home().path / "data/applications";
    // GIO only accepts an entry whose program exists: a stand-in with a space in its folder's name.
    auto exe = home().path / "Plovik App" / "plovik";
    std::filesystem::create_directories(exe.parent_path());
    framework::plugins::testing::write_text(exe, "#!/bin/sh\n");
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    auto file = install_desktop_entry(apps, "com.plovik.desktop", exe);
    ASSERT_TRUE(file.has_value()) << file.error();
    std::string text = read_text(*file);
    EXPECT_NE(text.find("Exec=\"" + exe.string() + "\" %U\n"), std::string::npos) << text;
    EXPECT_NE(text.find("MimeType=x-scheme-handler/plovik;text/html;application/x-plovik-fig;application/x-plovik-pen;\n"), std::string::npos);

    GAppInfo* handler = g_app_info_get_default_for_uri_scheme("plovik");
    ASSERT_NE(handler, nullptr) << "no handler for plovik: links";
    EXPECT_STREQ(g_app_info_get_id(handler), "com.plovik.desktop.desktop");
    g_object_unref(handler);

    // A second run leaves the same single entry.
    auto again = install_desktop_entry(apps, "com.plovik.desktop", exe);
    ASSERT_TRUE(again.has_value());
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(apps)) (void)e, ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(read_text(*again), text);
}

// The package's types and globs, read with GLib's XML parser (which refuses text that is not
// well-formed XML).
struct Types {
    std::vector<std::pair<std::string, std::string>> globs;  // type, pattern
    std::string current;
    bool root_ok = false;
};

void on_start(GMarkupParseContext*, const gchar* element, const gchar** names, const gchar** values, gpointer data, GError**) {
    auto& t = *static_cast<Types*>(data);
    auto attr = [&](const char* key) -> std::string {
        for (int i = 0; names[i]; ++i)
            if (std::string_view(names[i]) == key) return values[i];
        return "";
    };
    std::string_view e = element;
    if (e == "mime-info") t.root_ok = attr("xmlns") == "http://www.freedesktop.org/standards/shared-mime-info";
    if (e == "mime-type") t.current = attr("type");
    if (e == "glob") t.globs.emplace_back(t.current, attr("pattern"));
}

TEST(DesktopEntry, TheDesignTypesPackageIsValidAndNamesTheGlobs) {
    GMarkupParser parser{};
    parser.start_element = on_start;
    Types types;
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, G_MARKUP_TREAT_CDATA_AS_TEXT, &types, nullptr);
    GError* error = nullptr;
    std::string_view text = mime_package();
    bool ok = g_markup_parse_context_parse(context, text.data(), static_cast<gssize>(text.size()), &error) &&
              g_markup_parse_context_end_parse(context, &error);
    g_markup_parse_context_free(context);
    ASSERT_TRUE(ok) << (error ? error->message : "");
    EXPECT_TRUE(types.root_ok);
    using Glob = std::pair<std::string, std::string>;
    EXPECT_EQ(types.globs, (std::vector<Glob>{{"application/x-plovik-fig", "*.fig"}, {"application/x-plovik-pen", "*.pen"}}));
    // Every type of the package is one the desktop entry hands to the app.
    for (const auto& [type, pattern] : types.globs) EXPECT_NE(std::string(kMimeTypes).find(type + ";"), std::string::npos) << type;
}

TEST(DesktopEntry, InstalledTypesAreKnownToTheSystemAtOnce) {
    ASSERT_TRUE(ready);
    if (!g_find_program_in_path("update-mime-database")) GTEST_SKIP() << "needs update-mime-database (shared-mime-info)";
    auto data = home().path / "data";
    auto file = install_mime_types(data, "com.plovik.desktop");
    ASSERT_TRUE(file.has_value()) << file.error();
    EXPECT_EQ(*file, data / "mime/packages/com.plovik.desktop.xml");
    EXPECT_EQ(read_text(*file), std::string(mime_package()));
    struct Case {
        const char* name;
        std::string head;
        const char* type;
    } cases[] = {
        {"Board.fig", "fig-kiwi\x30\0\0\0", "application/x-plovik-fig"},
        {"Board.pen", "{\"version\": 1}", "application/x-plovik-pen"},
        // An xfig drawing keeps its own type.
        {"plan.fig", "#FIG 3.2\n", "image/x-xfig"},
    };
    for (const auto& c : cases) {
        gchar* type = g_content_type_guess(c.name, reinterpret_cast<const guchar*>(c.head.data()), c.head.size(), nullptr);
        EXPECT_STREQ(type, c.type) << c.name;
        g_free(type);
    }
    // Installing again leaves the one package, and with nothing changed the database is not built again.
    auto cache = data / "mime/mime.cache";
    struct stat before {};
    ASSERT_EQ(::stat(cache.c_str(), &before), 0);
    ASSERT_TRUE(install_mime_types(data, "com.plovik.desktop").has_value());
    int packages = 0;
    for (auto& e : std::filesystem::directory_iterator(data / "mime/packages")) (void)e, ++packages;
    EXPECT_EQ(packages, 1);
    struct stat after {};
    ASSERT_EQ(::stat(cache.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the database was built again with nothing changed";
    // A database gone meanwhile is built again, and so is one older than its package.
    std::filesystem::remove(cache);
    ASSERT_TRUE(install_mime_types(data, "com.plovik.desktop").has_value());
    EXPECT_TRUE(std::filesystem::exists(cache));
    std::filesystem::last_write_time(cache, std::filesystem::last_write_time(*file) - std::chrono::hours(1));
    ASSERT_EQ(::stat(cache.c_str(), &before), 0);
    ASSERT_TRUE(install_mime_types(data, "com.plovik.desktop").has_value());
    ASSERT_EQ(::stat(cache.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a database older than its package was kept";
}

}  // namespace
}  // namespace framework::plugins::deep_link
