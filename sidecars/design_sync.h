#pragma once
// design-sync: the calls the page makes to read and write frames of the Paper and Pencil apps.
// Those apps do not run on Linux, so every well-formed call fails with a sentence that says so.

#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "subcommands.h"

namespace sidecars::design_sync {

struct Call {
    std::string action;  // list, pull, hash or push
    std::string app;     // paper or pencil
    std::string file;
    std::string node;
    std::optional<unsigned long long> bytes;
};

// Reads the arguments: `--app APP`, `--file=FILE`, `--node=NODE` (the joined form, so a value that
// begins with "-" is never read as an option) and, for push, `--bytes N`. Fills `error` on failure.
std::optional<Call> parse(std::span<const std::string> args, std::string& error);

// "Paper" or "Pencil".
std::string app_name(const std::string& app);

int run(std::span<const std::string> args, Io& io, std::FILE* in = stdin);

}  // namespace sidecars::design_sync
