// A tiny program for the restart test: it logs each start, and on its first start asks for a restart.
#include <cstdlib>
#include <fstream>

#include "process.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::ofstream(argv[1], std::ios::app) << (std::getenv("PLOVIK_PROBE_AGAIN") ? "again" : "first") << " " << argc << "\n";
    if (std::getenv("PLOVIK_PROBE_AGAIN")) return 0;
    ::setenv("PLOVIK_PROBE_AGAIN", "1", 1);
    framework::plugins::process::Plugin plugin([](int code) { std::exit(code); });
    plugin.restart(nlohmann::json::object());
    return 1;
}
