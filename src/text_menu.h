#pragma once
// The text-field menus of the web views: the rows once, built into the Edit menu of the menu bar
// and into the context menu a page asks for on a text field.

#include <string>
#include <vector>

typedef struct _GMenu GMenu;

namespace framework {
class Window;
}

namespace text_menu {

// One row of the menus: its title and what it does; an empty title is a separator.
struct Row {
    std::string title;
    std::string action;
};
// The context menu's editing rows, then the spelling submenu's rows.
const std::vector<Row>& editing_rows();
const std::vector<Row>& spelling_rows();
inline constexpr const char* kSpellingTitle = "Spelling and Grammar";

// At start: spell checking while typing is on.
void prepare();
// Appends the spelling submenu to the Edit menu while the menu bar is built. Main thread.
void append_to_edit_menu(GMenu* edit);
// A window's web view follows the spell-checking switch. Main thread.
void attach(const framework::Window& window);
bool spell_checking();
void set_spell_checking(bool on);

// The context menu of a text field, popped up at the pointer over the calling window; the posted
// build's failure is dropped. Any thread.
void popup(const std::string& window_label);

}  // namespace text_menu
