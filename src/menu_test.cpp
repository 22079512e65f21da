/*
 * Checks the native menu bar on a real GTK application, and the routing of menu ids without any
 * window. Tests on the fixture get a freshly installed bar and lose it afterwards, while the plain
 * tests run with no bar and exercise the parsers, the error replies and the router. The bar's
 * content is looked at from two sides: the schema is parsed again and counted, and the live menu
 * model is walked through GTK, so an item lost or doubled between the two shows up. The fixture
 * tests share one application and need a display.
 */
#include "menu.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <set>

#include "menu_events.h"

namespace {

// One GTK application for the whole run, as the host has; each test installs the bar afresh.
class MenuBar : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        // The non-unique flag keeps registration from handing over to another running instance
        // with the same id, so the startup happens in this process.
        app = gtk_application_new("com.plovik.menu-test", G_APPLICATION_NON_UNIQUE);
        g_application_set_default(G_APPLICATION(app));
        // The host's bar is set on a started application, as here.
        ASSERT_TRUE(g_application_register(G_APPLICATION(app), nullptr, nullptr));
    }
    // Rebuilding the bar gives each test the default check marks, labels and enabled states. The
    // matching uninstall also matters to the plain tests: WithNoBarInstalledEveryCommandSaysSo
    // expects no bar, whatever ran before it.
    void SetUp() override { ASSERT_TRUE(menu::install_app_menu()); }
    void TearDown() override { menu::uninstall_app_menu(); }
    static inline GtkApplication* app = nullptr;
};

// What walk gathers. The labels are a set, so equal ones merge; submenus is counted separately to
// keep the true number.
struct Walked {
    std::vector<std::string> actions;  // every item's action, depth first
    std::set<std::string> submenu_labels;
    int submenus = 0;
};

// Collects the whole model by recursion. A section is only a grouping, so its rows are read as if
// they stood in the parent and it adds nothing to the submenu count. A submenu counts once and its
// rows follow; an action on the submenu's own row is not recorded.
void walk(GMenuModel* model, Walked& out) {
    for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
        // The link getter returns a new reference, or null when the row has no such link, so each
        // one taken is released after the recursion.
        if (GMenuModel* section = g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION)) {
            walk(section, out);
            g_object_unref(section);
            continue;
        }
        if (GMenuModel* sub = g_menu_model_get_item_link(model, i, G_MENU_LINK_SUBMENU)) {
            gchar* label = nullptr;
            g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
            out.submenu_labels.insert(label ? label : "");
            g_free(label);
            ++out.submenus;
            walk(sub, out);
            g_object_unref(sub);
            continue;
        }
        // A row without an action leaves the pointer null: nothing is added, and g_free accepts
        // null.
        gchar* action = nullptr;
        if (g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_ACTION, "s", &action)) out.actions.emplace_back(action);
        g_free(action);
    }
}

// Visits a parent before its nested entries, to any depth, so the visitor's counters cover the
// submenus too.
void each_entry(const std::vector<menu::MenuEntry>& entries, const std::function<void(const menu::MenuEntry&)>& visit) {
    for (const auto& e : entries) {
        visit(e);
        each_entry(e.sub, visit);
    }
}

TEST_F(MenuBar, ReadsLeftToRightAndHoldsEverySchemaItemOnce) {
    EXPECT_EQ(menu::bar_titles(), (std::vector<std::string>{"Plovik", "File", "Edit", "View", "Object", "Project", "Window", "Help"}));

    auto groups = menu::parse_schema(menu::schema_text());
    ASSERT_TRUE(groups) << groups.error();
    // The expected totals agree with one another: 188 entries with an id and 40 separators make up
    // the 228. Adding one item to the schema raises both the id count and the total.
    int entries = 0, with_id = 0, separators = 0, nested = 0, checks = 0;
    std::set<std::string> leaves;
    for (const auto& g : *groups)
        each_entry(g.items, [&](const menu::MenuEntry& e) {
            ++entries;
            if (e.type == "separator") ++separators;
            if (!e.id.empty()) ++with_id;
            if (!e.sub.empty()) ++nested;
            if (e.checkbox) ++checks;
            // Leaves are the entries that must show up as one row with an action. An entry with
            // nested items becomes a submenu, for which walk records no action, and open-recent is
            // left out because the bar shows it as a submenu filled at run time.
            if (!e.id.empty() && e.sub.empty() && e.id != "open-recent") leaves.insert(e.id);
        });
    EXPECT_EQ(groups->size(), 6u);
    EXPECT_EQ(entries, 228);
    EXPECT_EQ(with_id, 188);
    EXPECT_EQ(separators, 40);
    EXPECT_EQ(nested, 11);
    EXPECT_EQ(checks, 8);

    Walked walked;
    walk(G_MENU_MODEL(gtk_application_get_menubar(app)), walked);
    std::map<std::string, int> seen;
    for (const auto& a : walked.actions) ++seen[a];
    // Looking up an absent key in seen creates it with 0, so a missing item fails as 0 and a
    // repeated one as 2 or more. The actions carry the app. prefix, the schema's ids do not.
    for (const auto& id : leaves) EXPECT_EQ(seen["app." + id], 1) << id;
    // The spelling switch shows in the Edit menu and in no other place of the bar.
    EXPECT_EQ(seen["app.check-spelling"], 1);
    // Checked by name, because leaves covers only what the schema lists.
    for (const char* host : {"app.about", "app.check-updates", "app.quit", "app.window-minimize", "app.window-zoom", "app.close-window", "app.window-bring-all"})
        EXPECT_EQ(seen[host], 1) << host;
    // The schema's nested menus, Open Recent, the spelling menu and the eight top-level menus.
    EXPECT_EQ(walked.submenus, 11 + 1 + 1 + 8);
    for (const char* label : {"Revert To", "Export Selection", "Copy As", "Preferences", "Arrange", "Spelling and Grammar", "Open Recent"})
        EXPECT_TRUE(walked.submenu_labels.contains(label)) << label;

    // Counts the check items from the installed bar. It must reach the same 8 that the schema pass
    // found, so a checkbox entry installed as a plain item is noticed.
    int checked = 0;
    const auto items = menu::menu_items();
    for (const auto& [id, kind] : *items)
        if (kind == menu::ItemKind::Check) {
            ++checked;
            EXPECT_EQ(menu::native_menu_checked(id), true) << id << ": a fresh bar shows every check mark on";
        }
    EXPECT_EQ(checked, 8);
}

// Separates the keys the bar takes from those it only displays. Plain letters, BackSpace and Alt
// chords without Control stay usable in a text field, so they appear in shown and leave bound
// empty. In the rows below no item has both, and check-updates has neither.
TEST_F(MenuBar, BindsOnlyControlChordsAndTheFullScreenKey) {
    struct Case {
        const char* id;
        std::vector<std::string> bound;
        std::optional<std::string> shown;
    } cases[] = {
        {"save", {"<Primary>s"}, std::nullopt},
        {"quit", {"<Primary>q"}, std::nullopt},
        {"close", {"<Primary>w"}, std::nullopt},
        {"close-window", {"<Primary><Shift>w"}, std::nullopt},
        {"full-screen", {"F11"}, std::nullopt},
        // The second form is what the test display's US keyboard sends for Shift+4 and Shift+].
        {"layout-grids", {"<Primary><Shift>4", "<Primary><Shift>dollar"}, std::nullopt},
        {"selection.distributeHorizontal", {"<Primary><Alt>h"}, std::nullopt},
        {"selection.distributeVertical", {}, "<Alt><Shift>v"},
        {"next-tab", {"<Primary><Shift>bracketright", "<Primary><Shift>braceright"}, std::nullopt},
        {"zoom-out", {"<Primary>minus"}, std::nullopt},
        {"view.nextFrame", {}, "n"},
        {"view.previousFrame", {}, "<Shift>n"},
        {"selection.bringToFront", {}, "bracketright"},
        {"selection.sendToBack", {}, "bracketleft"},
        {"selection.delete", {}, "BackSpace"},
        {"arrange.align-left", {}, "<Alt>a"},
        {"selection.booleanUnion", {}, "<Alt><Shift>u"},
        {"check-updates", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menu::bound_accelerators(c.id), c.bound) << c.id;
        EXPECT_EQ(menu::shown_accelerator(c.id), c.shown) << c.id;
    }
    // Whatever the schema adds later: no key a text field needs is ever taken by the bar.
    const auto items = menu::menu_items();
    // Covers the installed items beyond the rows above; F11 is the one key accepted without
    // Control.
    for (const auto& [id, kind] : *items)
        for (const auto& accel : menu::bound_accelerators(id))
            EXPECT_TRUE(accel.starts_with("<Primary>") || accel == "F11") << id << " binds " << accel;
}

// An empty gtk means the text must be refused, and bound is then not compared. Ctrl+Cmd+F maps as
// a whole to F11, whereas Cmd+Q is refused. N is accepted but not bound: it gives n with bound
// false, the same split the bar test sees on view.nextFrame.
TEST(MenuAccelerators, TheGrammarMapsToGtkAndRefusesWhatItDoesNotName) {
    struct Case {
        const char* text;
        std::optional<std::string> gtk;
        bool bound;
    } cases[] = {
        {"CmdOrCtrl+Alt+Shift+S", "<Primary><Alt><Shift>s", true},
        {"Ctrl+Alt+H", "<Primary><Alt>h", true},
        {"CmdOrCtrl+\\", "<Primary>backslash", true},
        {"CmdOrCtrl+,", "<Primary>comma", true},
        {"CmdOrCtrl+/", "<Primary>slash", true},
        {"CmdOrCtrl+=", "<Primary>equal", true},
        {"CmdOrCtrl+Alt+Enter", "<Primary><Alt>Return", true},
        {"Ctrl+Cmd+F", "F11", true},
        {"N", "n", false},
        {"Shift+A", "<Shift>a", false},
        {"", std::nullopt, false},
        {"Hyper+X", std::nullopt, false},
        {"CmdOrCtrl+Tab", std::nullopt, false},
        {"Cmd+Q", std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto got = menu::gtk_accelerator(c.text);
        EXPECT_EQ(got.has_value(), c.gtk.has_value()) << c.text;
        // Refused rows end here. If only one side has a value, the line above has already failed,
        // and going on would read an empty optional.
        if (!got || !c.gtk) continue;
        EXPECT_EQ(got->gtk, *c.gtk) << c.text;
        EXPECT_EQ(got->bound, c.bound) << c.text;
        // GTK reports a string it cannot parse by setting the key to 0, so this catches a misspelt
        // key name that would still equal the expected text.
        guint key = 0;
        GdkModifierType mods{};
        gtk_accelerator_parse(got->gtk.c_str(), &key, &mods);
        EXPECT_NE(key, 0u) << got->gtk << " is not a GTK accelerator";
    }
}

// Errors are compared whole, so their wording is under test. The place reads as menu index, item
// index in brackets, then field: menu 0[0].sub is the sub field of the first item in the first
// menu. A menu with a label but no items is named by its index alone.
TEST(MenuSchema, ABadSchemaIsRefusedWithTheReason) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{}", "The menu schema is not a list of menus."},
        {"[{\"label\": \"File\"}]", "The menu schema's menu 0 needs a label and items."},
        {"[{\"label\": \"File\", \"items\": [{\"id\": 3}]}]", "The menu schema did not parse: menu 0[0].id is not text"},
        {"[{\"label\": \"File\", \"items\": [{\"sub\": {}}]}]", "The menu schema did not parse: menu 0[0].sub is not a list"},
        {"[{\"label\": \"File\", \"items\": [{\"checkbox\": 1}]}]", "The menu schema did not parse: menu 0[0].checkbox is not a boolean"},
    };
    for (const auto& c : cases) {
        auto parsed = menu::parse_schema(c.text);
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.error(), c.error);
    }
    // Text that is not complete JSON only has to fail; its reason is not compared.
    EXPECT_FALSE(menu::parse_schema("[{").has_value());
    // Unknown keys are ignored.
    auto kept = menu::parse_schema(R"([{"label": "File", "items": [{"id": "save", "label": "Save", "colour": "red"}], "x": 1}])");
    // Parsing carries on past unknown keys at both levels, the item's colour and the menu's x.
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)[0].items[0].id, "save");
}

// Uses no fixture, so no bar is installed. Reading and writing commands alike must return this one
// error text.
TEST(MenuCommands, WithNoBarInstalledEveryCommandSaysSo) {
    const std::string unavailable = "Application menu is unavailable";
    EXPECT_EQ(menu::native_menu_checked("autosave").error(), unavailable);
    EXPECT_EQ(menu::set_native_menu_checked("autosave", false).error(), unavailable);
    EXPECT_EQ(menu::set_native_menu_enabled({{"save", false}}).error(), unavailable);
    EXPECT_EQ(menu::set_native_menu_text({{"toggle-sidebar", "Show Sidebar"}}).error(), unavailable);
    EXPECT_EQ(menu::menu_items().error(), unavailable);
}

// Two kinds of reply: the check mark commands take one id and return an error naming it, while the
// enable and text commands take a list and succeed even when they pass over some of its ids.
TEST_F(MenuBar, CommandErrorsNameTheIdAndSkippedIdsChangeNothing) {
    EXPECT_EQ(menu::native_menu_checked("revert-to").error(), "Menu item not found: revert-to");
    EXPECT_EQ(menu::native_menu_checked("save").error(), "Menu item is not checkable: save");
    EXPECT_EQ(menu::set_native_menu_checked("quit", true).error(), "Menu item is not checkable: quit");

    // save is turned off although an unknown id and a host item stand in the same list, and open,
    // which is not listed, stays enabled.
    ASSERT_TRUE(menu::set_native_menu_enabled({{"save", false}, {"no-such-item", false}, {"open-recent", false}, {"quit", false}}));
    EXPECT_EQ(menu::item_enabled("save"), false);
    EXPECT_EQ(menu::item_enabled("quit"), true) << "the host's own items are not the page's to turn off";
    EXPECT_EQ(menu::item_enabled("open"), true);
    EXPECT_FALSE(menu::activate("save")) << "a disabled item does not run";

    // quit is passed over here as well and keeps its label, while toggle-sidebar in the same call
    // is renamed.
    ASSERT_TRUE(menu::set_native_menu_text({{"toggle-sidebar", "Show Sidebar"}, {"open-recent", "Recent"}, {"quit", "Leave"}}));
    EXPECT_EQ(menu::item_label("toggle-sidebar"), "Show Sidebar");
    EXPECT_EQ(menu::item_label("quit"), "Quit Plovik");
    // The renamed entry keeps its place, its action and its key.
    Walked walked;
    walk(G_MENU_MODEL(gtk_application_get_menubar(app)), walked);
    // Exactly one match rules out both a lost row and an old row left beside the renamed one.
    EXPECT_EQ(std::count(walked.actions.begin(), walked.actions.end(), "app.toggle-sidebar"), 1);
    EXPECT_EQ(menu::bound_accelerators("toggle-sidebar"), std::vector<std::string>{"<Primary><Alt>s"});
}

TEST_F(MenuBar, ACheckMarkSetByThePageIsStateAndRunsNothing) {
    GAction* action = g_action_map_lookup_action(G_ACTION_MAP(app), "pixel-preview");
    ASSERT_NE(action, nullptr);
    int activated = 0;
    // The unary plus turns the captureless lambda into a plain function pointer, which the
    // G_CALLBACK cast needs; the counter travels as user data.
    g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer n) { ++*static_cast<int*>(n); }), &activated);
    // A fresh bar has every mark on, so false comes first: setting true at the start would show no
    // change.
    ASSERT_TRUE(menu::set_native_menu_checked("pixel-preview", false));
    EXPECT_EQ(menu::native_menu_checked("pixel-preview"), false);
    ASSERT_TRUE(menu::set_native_menu_checked("pixel-preview", true));
    EXPECT_EQ(menu::native_menu_checked("pixel-preview"), true);
    EXPECT_EQ(activated, 0) << "keeping the mark in step must send no menu event back";
    // Choosing the item reports it and leaves the mark to the page.
    EXPECT_TRUE(menu::activate("pixel-preview"));
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(menu::native_menu_checked("pixel-preview"), true);
}

TEST_F(MenuBar, OpenRecentListsTheFilesThenClearMenuEnabledOnlyWithFiles) {
    // Static, so the lambdas can reach both without a capture and both outlive the test body.
    static std::vector<std::string> chosen;
    static int cleared = 0;
    menu::on_open_recent([](const std::string& uri) { chosen.push_back(uri); }, [] { ++cleared; });
    EXPECT_EQ(menu::open_recent_labels(), std::vector<std::string>{"Clear Menu"});
    // With no files listed the item is disabled and its handler must not run; the final count of 1
    // confirms that this attempt added nothing.
    EXPECT_FALSE(menu::activate_open_recent("Clear Menu"));
    menu::set_open_recent({{"A.html", "file:///d/A.html"}, {"B_2.html", "file:///d/B_2.html"}});
    // GTK reads a single underscore in a label as a mnemonic mark, so B_2.html is listed as
    // B__2.html. Activation takes the plain name, and the handler receives the URI.
    EXPECT_EQ(menu::open_recent_labels(), (std::vector<std::string>{"A.html", "B__2.html", "Clear Menu"}));
    EXPECT_TRUE(menu::activate_open_recent("B_2.html"));
    EXPECT_TRUE(menu::activate_open_recent("Clear Menu"));
    EXPECT_EQ(chosen, std::vector<std::string>{"file:///d/B_2.html"});
    EXPECT_EQ(cleared, 1);
    // A bar installed again starts with nothing listed until the list is written.
    menu::uninstall_app_menu();
    ASSERT_TRUE(menu::install_app_menu());
    EXPECT_EQ(menu::open_recent_labels(), std::vector<std::string>{"Clear Menu"});
    // Takes the handlers out again, so a later choice does not reach these lambdas.
    menu::on_open_recent(nullptr, nullptr);
}

// This test opens no window, so the refresh has to cope with nothing to list and leave the list
// empty.
TEST_F(MenuBar, TheWindowMenuListsNoWindowWhenThereIsNone) {
    menu::refresh_window_menu();
    EXPECT_TRUE(menu::listed_windows().empty());
}

TEST(MenuRouting, EachIdGoesWhereTheWindowsSendIt) {
    using R = menu_events::Route;
    using S = menu_events::Scene;
    // The values stand for editor, settings_open and settings_focused. settings_back is a Settings
    // window without focus and with no editor window beside it.
    const S none{false, false, false}, editor{true, false, false}, settings_only{false, true, true},
        settings_back{false, true, false}, both_settings_front{true, true, true}, both_editor_front{true, true, false};
    // Rows worth comparing: tray:quit with an editor gives QuitToEditor, which sends quit, where
    // ToEditor would pass on the id as it stands. A bare tray lacks the colon and is treated as an
    // ordinary id. save with only a focused Settings window brings an editor forward, but is
    // dropped once Settings loses focus. close acts on Settings, close-window on the editor window
    // even with Settings in front.
    struct Case {
        const char* id;
        S scene;
        R route;
    } cases[] = {
        {"tray:open", none, R::ShowMain},
        {"tray:quit", none, R::ExitApp},
        {"tray:quit", editor, R::QuitToEditor},
        {"tray:quit", settings_back, R::ToSettings},
        {"tray:settings", none, R::OpenSettingsLink},
        {"tray:status", editor, R::Drop},
        {"tray", editor, R::ToEditor},
        {"new-window", none, R::NewWindow},
        {"new-window", both_settings_front, R::NewWindow},
        {"full-screen", editor, R::FullScreen},
        {"full-screen", both_settings_front, R::FullScreen},
        {"full-screen", settings_only, R::Drop},
        {"close-window", both_settings_front, R::CloseWindow},
        {"close-window", none, R::Drop},
        {"dev-tools", editor, R::DevTools},
        {"copy", both_settings_front, R::ToSettings},
        {"copy", settings_only, R::ToSettings},
        {"edit.undo", settings_only, R::ToSettings},
        {"whats-new", settings_only, R::ToSettings},
        {"selection.selectAll", settings_only, R::ToSettings},
        {"quit", settings_only, R::ToSettings},
        {"quit", both_settings_front, R::QuitToEditor},
        {"close", settings_only, R::CloseSettings},
        {"save", settings_only, R::ShowMainThenEditor},
        {"save", both_settings_front, R::ShowMainThenEditor},
        {"copy", both_editor_front, R::ToEditor},
        {"quit", none, R::ExitApp},
        {"quit", settings_back, R::ToSettings},
        {"save", none, R::Drop},
        {"save", settings_back, R::Drop},
        {"save", editor, R::ToEditor},
        {"quit", editor, R::ToEditor},
        {"check-updates", editor, R::ToEditor},
    };
    // Names are compared in place of enum values, so a failure prints readable routes.
    for (const auto& c : cases)
        EXPECT_STREQ(menu_events::route_name(menu_events::route(c.id, c.scene)), menu_events::route_name(c.route))
            << c.id << " editor=" << c.scene.editor << " settings=" << c.scene.settings_open << " focused=" << c.scene.settings_focused;
}

}  // namespace
