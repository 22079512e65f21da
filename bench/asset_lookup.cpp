// Serving the embedded page: an entry's first request (decompressed then) and later ones (kept),
// against reading the same file from web/dist on disk, and building the application context.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/assets.h"
#include "framework/context.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the shortest of the rounds rather than their mean, so a round disturbed by the scheduler
// or a cold cache does not colour the figure. With zero rounds it returns the 1e300 it starts
// from.
template <typename F>
double best_of_ms(int rounds, F&& f) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  const std::filesystem::path dist = "web/dist";
  if (!std::filesystem::exists(dist / "index.html")) {
    std::fprintf(stderr, "Run this from the repository root after `make`: web/dist is missing.\n");
    return 1;
  }
  // Adds up the sizes of what the lookups return and decides the exit code at the end, which keeps
  // the compiler from dropping the timed work as unused.
  std::size_t sink = 0;
  // Every entry's first request, which decompresses it.
  const auto first_start = Clock::now();
  // This has to come before any other lookup: once an entry has been requested it is kept
  // decompressed, and first_all would then measure the cheap path.
  for (std::size_t i = 0; i < framework::asset_count(); ++i) sink += framework::lookup_exact(framework::asset_path(i))->bytes.size();
  const double first_all = std::chrono::duration<double, std::milli>(Clock::now() - first_start).count();
  // The largest entry is the worst case of a request.
  std::string largest;
  std::size_t largest_size = 0, total = 0;
  for (std::size_t i = 0; i < framework::asset_count(); ++i) {
    auto a = framework::lookup_exact(framework::asset_path(i));
    if (!a) return 1;
    total += a->bytes.size();
    // The strict comparison keeps the first of several entries that share the largest size.
    if (a->bytes.size() > largest_size) {
      largest_size = a->bytes.size();
      largest = std::string(framework::asset_path(i));
    }
  }
  double embedded = best_of_ms(50, [&] { sink += framework::lookup_asset(largest)->bytes.size(); });
  // The file is opened anew in each round, but the best of 50 will most likely be one served from
  // the system's page cache.
  double disk = best_of_ms(50, [&] {
    // Drops the leading slash, because joining with an absolute path discards the left side: dist
    // / "/a.js" would be "/a.js", not "web/dist/a.js".
    std::ifstream in(dist / largest.substr(1), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    sink += bytes.size();
  });
  // The same loop as the one behind first_all, now over kept entries, so the difference between
  // the two figures is the cost of decompressing.
  double all = best_of_ms(5, [&] {
    for (std::size_t i = 0; i < framework::asset_count(); ++i) sink += framework::lookup_exact(framework::asset_path(i))->bytes.size();
  });
  double context = best_of_ms(50, [&] { sink += framework::build_context().windows.size(); });

  std::printf("entries: %zu, %zu bytes decompressed\n", framework::asset_count(), total);
  std::printf("largest entry %s: %zu bytes\n", largest.c_str(), largest_size);
  std::printf("embedded lookup: %.3f ms, disk read: %.3f ms, ratio %.2f\n", embedded, disk, embedded / disk);
  std::printf("every entry's first request: %.3f ms; every entry again: %.3f ms\n", first_all, all);
  std::printf("build_context: %.3f ms\n", context);
  std::printf("{\"bench\": \"asset_lookup\", \"figures\": {\"largest_bytes\": %zu, \"embedded_ms\": %.3f, \"disk_ms\": %.3f, "
              "\"embedded_to_disk_ratio\": %.2f, \"first_request_all_entries_ms\": %.3f, \"all_entries_ms\": %.3f, "
              "\"build_context_ms\": %.3f}, "
              "\"goal\": \"the largest page file (the runtime pack) is served in well under a frame: embedded_ms <= 4\"}\n",
              largest_size, embedded, disk, embedded / disk, first_all, all, context);
  return sink == 0 ? 1 : 0;
}
