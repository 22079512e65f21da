#pragma once
// The subcommands of plovik-sidecars: one row each, looked up by exact name.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sidecars {

struct Io {
    // Exit code 0 is success; on failure the last line written to `err` is the error text.
    virtual void out(std::string_view text) = 0;
    virtual void err(std::string_view text) = 0;
    virtual ~Io() = default;
};

using Handler = int (*)(std::span<const std::string> args, Io& io);

struct Subcommand {
    std::string_view name;
    std::string_view usage;
    Handler run;
};

std::span<const Subcommand> table();
const Subcommand* find(std::string_view name);

// argv without the program name.
int dispatch(const std::vector<std::string>& argv, Io& io);

}  // namespace sidecars
