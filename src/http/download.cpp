/*
 * Fetches one URL with a GET through stream_response and checks that the result is an image or
 * JSON. While the answer arrives, the sink in download_public gathers status, headers and bytes
 * into a PublicDownload. The outcome is judged only after the stream ends: first its error, then
 * the status, then the type. download_answer packs the result into bytes, with the head as a line
 * of JSON in front.
 */
#include "http/download.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "http/mod.h"

namespace http {
namespace {

using nlohmann::json;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Cuts parameters and surrounding blanks and lowers the case: "Text/HTML; charset=utf-8" becomes
// "text/html".
std::string bare_type(const std::string& value) {
    std::string type = value.substr(0, value.find(';'));
    const char* blank = " \t";
    auto first = type.find_first_not_of(blank);
    if (first == std::string::npos) return "";
    return lower(type.substr(first, type.find_last_not_of(blank) - first + 1));
}

bool starts(const std::vector<std::uint8_t>& b, std::initializer_list<int> prefix, std::size_t at = 0) {
    if (b.size() < at + prefix.size()) return false;
    std::size_t i = at;
    for (int x : prefix)
        if (b[i++] != static_cast<std::uint8_t>(x)) return false;
    return true;
}

// Only the first byte that is not blank decides, so a bare number or string does not count as
// JSON, nor does an empty body.
bool looks_like_json(const std::vector<std::uint8_t>& b) {
    for (auto c : b) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        return c == '{' || c == '[';
    }
    return false;
}

// Atomic, so that downloads on different threads get different request ids.
std::atomic<unsigned> next_id{0};

}  // namespace

std::expected<Expect, std::string> expect_of(const std::string& word) {
    if (word == "image") return Expect::Image;
    if (word == "json") return Expect::Json;
    return std::unexpected("expect is \"image\" or \"json\", not \"" + word + "\"");
}

std::string megabytes(std::uint64_t bytes) {
    // Rounds to tenths before the text is chosen: 1310720 bytes are 1.25 MB and show as "1.3",
    // while a whole result loses its decimal.
    double mb = std::round(static_cast<double>(bytes) / 1048576.0 * 10.0) / 10.0;
    char text[32];
    if (mb == std::floor(mb))
        std::snprintf(text, sizeof text, "%.0f", mb);
    else
        std::snprintf(text, sizeof text, "%.1f", mb);
    return text;
}

bool looks_like_image(const std::vector<std::uint8_t>& b) {
    if (starts(b, {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a})) return true;
    if (starts(b, {0xff, 0xd8, 0xff})) return true;
    if (starts(b, {'G', 'I', 'F', '8'})) return true;
    // Bytes 4 to 7 of a RIFF file hold its size, so they are skipped and the format name is
    // compared at offset 8.
    if (starts(b, {'R', 'I', 'F', 'F'}) && starts(b, {'W', 'E', 'B', 'P'}, 8)) return true;
    // SVG text: an <svg element within the first kilobyte, after an optional XML prologue.
    std::string head(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(b.size(), 1024)));
    // The set also holds the bytes of a UTF-8 byte order mark. The first remaining character must
    // be "<", so plain text that merely mentions <svg does not match.
    auto first = head.find_first_not_of(" \t\r\n\xef\xbb\xbf");
    return first != std::string::npos && head[first] == '<' && lower(head).find("<svg") != std::string::npos;
}

std::expected<PublicDownload, std::string> download_public(const std::string& url, std::uint64_t timeout_ms,
                                                           std::uint64_t max_bytes, Expect expect) {
    if (timeout_ms == 0) return std::unexpected(std::string(kZeroTimeout));
    const char* what = expect == Expect::Image ? "image" : "file";
    std::vector<Header> accept = {{"Accept", expect == Expect::Image ? "image/*" : "application/json"}};
    Request request{"download-public-" + std::to_string(next_id++), url, std::string("GET"), accept, std::nullopt,
                    max_bytes, false, timeout_ms};
    PublicDownload out;
    std::optional<std::uint64_t> declared;
    // Fills locals by reference, and the code below reads them as soon as stream_response returns.
    // Header names are compared with lower-case words, so the events must carry them in lower
    // case.
    auto sink = [&](const json& event) {
        if (event["event"] == "head") {
            out.status = event["status"].get<long>();
            for (const auto& h : event["headers"]) {
                const std::string name = h["name"];
                const std::string value = h["value"];
                if (name == "content-type") out.content_type = bare_type(value);
                if (name == "location") out.location = value;
                if (name == "content-length") {
                    // The declared length only serves the text of the size refusal, so a value
                    // that cannot be read is ignored.
                    try {
                        declared = std::stoull(value);
                    } catch (...) {
                    }
                }
            }
        } else if (event["event"] == "chunk") {
            for (const auto& byte : event["bytes"]) out.body.push_back(byte.get<std::uint8_t>());
        }
    };
    CancelFlag never = std::make_shared<std::atomic<bool>>(false);
    auto done = stream_response(request, never, sink);
    if (!done) {
        if (done.error() == kTooLarge) {
            // Without a declared length the full size is unknown, and the message says "over 20
            // MB" for a 20 MB limit.
            const std::string size = declared ? megabytes(*declared) : "over " + megabytes(max_bytes);
            return std::unexpected("the " + std::string(what) + " is " + size + " MB; the limit is " + megabytes(max_bytes) + " MB");
        }
        return std::unexpected(done.error());
    }
    // Answers outside 2xx count as success here and skip the type check, so the caller can act on
    // the status and location.
    if (out.status < 200 || out.status > 299) {
        out.body.clear();
        return out;
    }
    const std::string shown = out.content_type.empty() ? "data of no known type" : out.content_type;
    if (expect == Expect::Image) {
        const bool typed = out.content_type.starts_with("image/");
        // A typed answer is taken at its word unless it is plainly something else; an untyped one by its bytes.
        if (!(typed || ((out.content_type.empty() || out.content_type == "application/octet-stream") && looks_like_image(out.body))))
            return std::unexpected("that is " + shown + ", not an image");
    } else {
        // The suffix lets types such as "application/ld+json" through. A missing type or
        // text/plain is decided by the first byte.
        const bool typed = out.content_type == "application/json" || out.content_type.ends_with("+json");
        if (!typed && !((out.content_type.empty() || out.content_type == "text/plain") && looks_like_json(out.body)))
            return std::unexpected("that is " + shown + ", not JSON");
    }
    return out;
}

std::vector<std::uint8_t> download_answer(const PublicDownload& download) {
    json head = {{"status", download.status}, {"contentType", download.content_type}, {"location", download.location}};
    // The replace handler keeps dump from throwing when a header value is not valid UTF-8. Line
    // breaks inside values are escaped, so the first one in the output ends the head.
    std::string line = head.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    std::vector<std::uint8_t> out(line.begin(), line.end());
    out.insert(out.end(), download.body.begin(), download.body.end());
    return out;
}

}  // namespace http
