// Benchmark of the host core: atomic file writes against a plain overwrite, the caller's cost of a
// crash report against forming its text, and the dispatcher's return for an asynchronous command
// against the command's own run time.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "fsutil.h"
#include "lib/commands.h"
#include "reporting.h"
#include "testing/reporting_test_listener.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Converts to a floating-point count, so fractions of a microsecond survive.
double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Mean time of one call, taken from a single pair of clock readings around the whole loop. f gets
// the index so that calls can differ; n is the divisor and must be above zero.
template <class F>
double each_us(int n, F f) {
    auto start = Clock::now();
    for (int i = 0; i < n; ++i) f(i);
    return micros(Clock::now() - start) / n;
}

// Stands in for a command that takes 20 ms; body_us in main repeats that length and has to change
// with it.
framework::Reply slow_body(const lib::Call&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return nlohmann::json("done");
}

}  // namespace

int main() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/plovik-bench-XXXXXX";
    fs::path dir = ::mkdtemp(tmpl);
    std::string contents(4096, 'x');

    const int writes = 200;
    // The temporary stream is destroyed at the end of the statement, so the time covers opening,
    // writing and closing, but no flush to the disk.
    double plain = each_us(writes, [&](int) { std::ofstream(dir / "plain.json", std::ios::trunc) << contents; });
    double atomic = each_us(writes, [&](int) { (void)fsutil::atomic_write(dir / "atomic.json", contents); });
    std::printf("4 KiB write: plain %.1f us, atomic (flushed, renamed) %.1f us, ratio %.1f\n", plain, atomic, atomic / plain);

    // Declared outside the block, so the listener outlives the reporting guard that was given its
    // address.
    testing_support::HttpListener silent(false);
    double report_us, format_us;
    {
        reporting::Settings settings;
        settings.dsn = silent.dsn();
        settings.crash_dir = dir / "crashes";
        settings.catch_crashes = false;
        auto guard = reporting::init_with(settings);
        const int reports = 50;
        report_us = each_us(reports, [](int i) { reporting::report("emit_to_window", "window main-" + std::to_string(i) + " is gone"); });
        // Being volatile, the sum has to be stored on each call, which keeps the string building
        // from being optimised away.
        volatile size_t sink = 0;
        format_us = each_us(reports, [&](int i) { sink = sink + (std::string("emit_to_window: window main-") + std::to_string(i)).size(); });
    }
    std::printf("report: caller %.1f us against a service that never answers; forming the text %.3f us\n", report_us, format_us);

    lib::testing::override_handler("safari_tabs", slow_body);
    const int calls = 20;
    std::vector<std::future<framework::Reply>> answers;
    double dispatch_us = each_us(calls, [&](int) {
        // Shared with the responder, because the answer arrives after this iteration's own pointer
        // is gone.
        auto promise = std::make_shared<std::promise<framework::Reply>>();
        answers.push_back(promise->get_future());
        framework::Invocation inv{"safari_tabs", nlohmann::json::object(), "main", 1,
                                  framework::Responder([promise](framework::Reply r) { promise->set_value(std::move(r)); })};
        lib::dispatch(inv);
    });
    // Waits outside the timed part, so the commands have answered before the program cleans up and
    // ends.
    for (auto& a : answers) a.wait();
    // The nominal sleep of slow_body in microseconds, not a measurement: a dispatch of 50 us would
    // give a ratio of 0.0025.
    double body_us = 20000;
    std::printf("async dispatch: returns in %.1f us for a body of %.0f us, ratio %.5f\n", dispatch_us, body_us, dispatch_us / body_us);

    fs::remove_all(dir);
    // The ordered variant prints keys as inserted, so the line begins with "bench".
    nlohmann::ordered_json line = {
        {"bench", "host_core"},
        {"figures",
         {{"plain_write_us", plain},
          {"atomic_write_us", atomic},
          {"atomic_to_plain_ratio", atomic / plain},
          {"report_caller_us", report_us},
          {"dispatch_async_return_us", dispatch_us},
          {"dispatch_to_body_ratio", dispatch_us / body_us}}},
        {"goal", "an atomic write of a small file costs little more than its flushes; a crash report and an asynchronous command never hold their caller (well under 1 ms, a tiny fraction of the command's run)"},
    };
    std::printf("%s\n", line.dump().c_str());
    return 0;
}
