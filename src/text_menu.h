#pragma once
// The text-field menu of the web views.

namespace text_menu {

// Prepares the text-field menu; until it is built the web view's own context menu stays.
void prepare();

}  // namespace text_menu
