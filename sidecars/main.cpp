/*
 * Passes the arguments after the program name to dispatch, with output flushed after each write,
 * and exits with its result.
 */
#include "subcommands.h"

#include <iostream>

namespace {

struct StdIo final : sidecars::Io {
    void out(std::string_view text) override { std::cout << text << std::flush; }
    void err(std::string_view text) override { std::cerr << text << std::flush; }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    StdIo io;
    return sidecars::dispatch(args, io);
}
