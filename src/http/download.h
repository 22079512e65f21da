#pragma once
// One whole download of a public file for the design helpers (logos, photos, images): the host
// resolves the name itself and refuses to connect to this computer or a private network, follows no
// redirect (the page checks each hop and asks again), and keeps to the caller's time-out and size cap.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace http {

// What a download is expected to be: its type is checked before the answer goes back.
enum class Expect { Image, Json };

struct PublicDownload {
    long status = 0;
    // The answer's content type without parameters, lower-cased; empty when it named none.
    std::string content_type;
    // A redirect's target, as the answer gave it; empty otherwise.
    std::string location;
    std::vector<std::uint8_t> body;
};

// "image" or "json"; anything else is refused with the reason.
std::expected<Expect, std::string> expect_of(const std::string& word);

// The size as the refusal shows it: megabytes with at most one decimal ("24", "20.5").
std::string megabytes(std::uint64_t bytes);

// Whether the first bytes are a PNG, JPEG, GIF or WebP picture, or SVG text.
bool looks_like_image(const std::vector<std::uint8_t>& bytes);

// GETs `url` once. A 2xx answer of the wrong type fails "that is {type}, not an image" (or "not
// JSON"); one over `max_bytes` fails "the image is {n} MB; the limit is {m} MB" ("the file is …"
// for JSON); an address of this computer or a private network fails with kLocal at connect.
std::expected<PublicDownload, std::string> download_public(const std::string& url, std::uint64_t timeout_ms,
                                                           std::uint64_t max_bytes, Expect expect);

// The answer as the command sends it: one line of JSON {status, contentType, location}, a line
// break, then the body's bytes.
std::vector<std::uint8_t> download_answer(const PublicDownload& download);

}  // namespace http
