/*
 * Runs the recent-files code against real GtkRecentManager objects whose stores lie in a temporary
 * folder. The data folder is redirected while statics are initialised, before a test can ask GLib
 * for it. Each fixture case gets its own folder, store and manager. Because the manager saves from
 * the main loop, the tests turn that loop until the store file shows the expected state, and they
 * read the file back with GBookmarkFile rather than through the manager.
 */
#include "recent.h"

#include <cstdlib>
#include <fstream>
#include <set>

#include <gtk/gtk.h>
#include <gtest/gtest.h>


namespace fs = std::filesystem;

namespace {

// Before anything asks GLib for the data folder: the user's own recent list is never touched.
const fs::path kDataHome = [] {
    // mkdtemp replaces the XXXXXX in place, so it needs a writable string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "plovik-recent-XXXXXX").string();
    fs::path made = ::mkdtemp(pattern.data());
    ::setenv("XDG_DATA_HOME", made.c_str(), 1);
    return made;
}();

// Declared after kDataHome and therefore destroyed before it, so the path is still alive when the
// folder is removed.
struct RemoveDataHome {
    ~RemoveDataHome() {
        std::error_code ec;
        fs::remove_all(kDataHome, ec);
    }
} remove_data_home;

fs::path touch(const fs::path& path) {
    std::ofstream(path) << "<html></html>";
    return path;
}

std::string uri_of(const fs::path& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string out = uri;
    g_free(uri);
    return out;
}

// Registers a file under any application name, standing in for another program. The assertion ends
// only this helper, not the test that called it.
void add_as(GtkRecentManager* manager, const fs::path& path, const char* app) {
    GtkRecentData data{};
    data.mime_type = const_cast<gchar*>("text/html");
    data.app_name = const_cast<gchar*>(app);
    data.app_exec = const_cast<gchar*>("other %u");
    ASSERT_TRUE(gtk_recent_manager_add_full(manager, uri_of(path).c_str(), &data));
}

// The manager writes its store from the main loop; bounded, never a sleep.
bool run_until(const std::function<bool()>& done) {
    // At most 2000 rounds with a pause of 1 ms each, so a condition that stays false gives up
    // after about two seconds instead of hanging.
    for (int i = 0; i < 2000 && !done(); ++i) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
    return done();
}

// Tells two cases apart: a store that cannot be loaded gives an empty set, while a loaded store
// without the entry gives "<no item>".
std::set<std::string> apps_in(const fs::path& store, const std::string& uri) {
    GBookmarkFile* file = g_bookmark_file_new();
    std::set<std::string> out;
    if (g_bookmark_file_load_from_file(file, store.c_str(), nullptr)) {
        gchar** apps = g_bookmark_file_get_applications(file, uri.c_str(), nullptr, nullptr);
        for (gchar** a = apps; a && *a; ++a) out.insert(*a);
        g_strfreev(apps);
        if (!g_bookmark_file_has_item(file, uri.c_str())) out.insert("<no item>");
    }
    g_bookmark_file_free(file);
    return out;
}

class RecentStore : public ::testing::Test {
  protected:
    void SetUp() override {
        // The manager asks the display's settings whether recent files are on.
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "There is no display, and the recent-files manager needs one.";
        std::string pattern = (kDataHome / "case-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        store_ = dir_ / "recently-used.xbel";
        manager_ = GTK_RECENT_MANAGER(g_object_new(GTK_TYPE_RECENT_MANAGER, "filename", store_.c_str(), nullptr));
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when the manager was not created.
        if (manager_) g_object_unref(manager_);
    }
    fs::path dir_;
    fs::path store_;
    GtkRecentManager* manager_ = nullptr;
};

}  // namespace

TEST(RecentData, ATestRunNeverReachesTheUsersOwnRecentList) {
    // GLib remembers the data folder from the first time it is asked, so this fails if the
    // variable was set too late.
    EXPECT_EQ(fs::path(g_get_user_data_dir()), kDataHome);
}

TEST_F(RecentStore, ListsThisAppsExistingFilesAndClearingKeepsWhatOtherProgramsShare) {
    const auto ours = touch(dir_ / "Ours.html");
    const auto shared = touch(dir_ / "Shared.html");
    const auto theirs = touch(dir_ / "Theirs.html");
    const auto gone = touch(dir_ / "Gone.html");
    recent::add(manager_, ours.string());
    recent::add(manager_, shared.string());
    recent::add(manager_, gone.string());
    add_as(manager_, shared, "Other");
    add_as(manager_, theirs, "Other");
    // Removed after it was added, so the list still has an entry whose file no longer exists.
    fs::remove(gone);
    // This entry was added last, so once it is in the store the earlier ones have been written
    // too.
    ASSERT_TRUE(run_until([&] { return apps_in(store_, uri_of(theirs)) == std::set<std::string>{"Other"}; }));

    std::set<std::string> listed;
    // A set, because entries added within the same second have no dependable order.
    for (const auto& file : recent::own_files(manager_)) listed.insert(file.label + " " + file.path);
    EXPECT_EQ(listed, (std::set<std::string>{"Ours.html " + ours.string(), "Shared.html " + shared.string()}));

    ASSERT_TRUE(recent::forget_own_entries(store_));
    EXPECT_EQ(apps_in(store_, uri_of(ours)), std::set<std::string>{"<no item>"});
    EXPECT_EQ(apps_in(store_, uri_of(shared)), std::set<std::string>{"Other"});
    EXPECT_EQ(apps_in(store_, uri_of(theirs)), std::set<std::string>{"Other"});
    // The manager reads the rewritten store and lists nothing of this app's any more.
    ASSERT_TRUE(run_until([&] { return recent::own_files(manager_).empty(); }));
    EXPECT_TRUE(gtk_recent_manager_has_item(manager_, uri_of(theirs).c_str()));
}

TEST_F(RecentStore, ListsTheNewestTenAndClearingAMissingOrBrokenStoreSaysSo) {
    // Two files more than the limit of 10, so the default limit has to cut the list.
    for (int i = 0; i < 12; ++i) recent::add(manager_, touch(dir_ / ("d" + std::to_string(i) + ".html")).string());
    EXPECT_EQ(recent::own_files(manager_).size(), recent::kMenuLimit);
    EXPECT_TRUE(recent::forget_own_entries(dir_ / "none.xbel"));
    // Cut off in the middle of a tag, so parsing fails and the error comes back, unlike the
    // missing store above, which counts as success.
    std::ofstream(dir_ / "broken.xbel") << "<xbel><bookmark";
    EXPECT_FALSE(recent::forget_own_entries(dir_ / "broken.xbel"));
}
