#pragma once
// Test support: the managed state objects, registered once per test process.

#include "background/mod.h"
#include "framework/state.h"
#include "open.h"
#include "restore.h"

namespace testing_support {

inline void register_states_once() {
    static bool done = [] {
        framework::manage<opening::Pending>();
        framework::manage<restore::Restored>();
        framework::manage<background::Remote>();
        return true;
    }();
    (void)done;
}

}  // namespace testing_support
