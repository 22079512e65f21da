// The form every command table of the host shares: the thread a row runs on, its arguments by name
// and type, and the kind of its answer. The app's table and the plugins' tables both use it.
#pragma once

#include <string_view>

namespace framework {

// Main: on the main loop, answered before the dispatcher returns. Async: a task of the runtime.
// Blocking: the pool for work that waits on disks, other processes or the network.
enum class Runs { Main, Async, Blocking };

// How a successful answer travels: JSON, or raw bytes.
enum class Answer { Json, Bytes };

// One argument of a row: its key in the page's JSON, its type in the table's own vocabulary, and
// whether the page may leave it out.
template <class Type>
struct ArgSpecOf {
    std::string_view key;
    Type type;
    bool optional = false;
};

}  // namespace framework
