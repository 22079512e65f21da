/*
 * Finds, fetches, checks and installs updates in three steps that share one entry in the resource
 * table. The check reads a feed, compares versions and stores the package address and signature
 * under a rid. The download fetches the package into memory and keeps it in that entry only after
 * its minisign signature matches the configured key. The install accepts nothing but those kept
 * bytes, unpacks them inside the install folder and renames the files into place. The steps must
 * run in this order, and a failed one leaves the entry in the table for another try.
 */
#include "updater.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <curl/curl.h>
#include <glib.h>

#include <cstring>

namespace framework::plugins::updater {
namespace {

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

// Splits at line feeds and trims each piece, so files with Windows line ends read the same. Blank
// lines in the middle stay as empty entries; a last line without a line feed is kept unless it is
// blank.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == '\n')
            out.push_back(trim(cur)), cur.clear();
        else
            cur += c;
    }
    if (!trim(cur).empty()) out.push_back(trim(cur));
    return out;
}

// GLib's decoder skips characters it does not know, so the alphabet is checked first and anything
// else gives no value. Line breaks count as foreign too, so callers pass a single trimmed line.
std::optional<std::vector<std::uint8_t>> base64(const std::string& text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) return std::nullopt;
    gsize len = 0;
    guchar* data = g_base64_decode(text.c_str(), &len);
    std::vector<std::uint8_t> out(data, data + len);
    g_free(data);
    return out;
}

// The text of a minisign file given as itself or as Base64 of itself.
std::string file_text(const std::string& given) {
    // The comment marker contains a space and a colon, which Base64 never does, so finding it
    // settles that the text is already plain.
    if (given.find("untrusted comment:") != std::string::npos) return given;
    auto decoded = base64(trim(given));
    if (decoded) return std::string(decoded->begin(), decoded->end());
    return given;
}

// The first line that is not a comment, decoded.
std::optional<std::vector<std::uint8_t>> key_line(const std::vector<std::string>& lines, std::size_t& at) {
    for (; at < lines.size(); ++at) {
        if (lines[at].rfind("untrusted comment:", 0) == 0 || lines[at].empty()) continue;
        return base64(lines[at++]);
    }
    return std::nullopt;
}

bool loopback(const std::string& url) {
    for (const char* p : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/", "http://[::1]:", "http://[::1]/"})
        if (url.rfind(p, 0) == 0) return true;
    return false;
}

// Only HTTPS addresses are fetched; plain HTTP only on this machine's loopback address.
std::expected<void, std::string> fetchable(const std::string& url) {
    if (url.rfind("https://", 0) == 0 || loopback(url)) return {};
    return std::unexpected("The update address " + url + " is not an HTTPS address.");
}

// What one transfer carries through curl's callback: the body so far, and where to report
// progress.
struct Fetch {
    std::vector<std::uint8_t> body;
    // Can be absent in two ways: the pointer is null for a feed, and the optional is empty when a
    // download has no channel. Both are tested before sending.
    const std::optional<Channel>* progress = nullptr;
    bool started = false;
    CURL* curl = nullptr;
};

// Called by curl for each piece that arrives. It must return the full count, since any other
// number makes curl abort the transfer.
size_t on_data(char* data, size_t size, size_t count, void* user) {
    auto* f = static_cast<Fetch*>(user);
    size_t n = size * count;
    if (f->progress && *f->progress) {
        // The length is known only once the headers are in, so "Started" waits for the first piece
        // of data. A server that names no length leaves -1, which is reported as null. An empty
        // body sends no "Started" at all.
        if (!f->started) {
            curl_off_t length = -1;
            curl_easy_getinfo(f->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            (*f->progress)->send(json{{"event", "Started"}, {"data", {{"contentLength", length >= 0 ? json(length) : json(nullptr)}}}});
        }
        (*f->progress)->send(json{{"event", "Progress"}, {"data", {{"chunkLength", n}}}});
    }
    f->started = true;
    f->body.insert(f->body.end(), data, data + n);
    return n;
}

// Runs one blocking request and returns the whole body from memory. Both the feed and the package
// come through here, so the address check applies to each of them.
std::expected<std::vector<std::uint8_t>, std::string> fetch(const std::string& url, const json& headers, long timeout_ms, const std::optional<Channel>* progress) {
    if (auto ok = fetchable(url); !ok) return std::unexpected(ok.error());
    // A static local is set once even when several threads arrive together, so curl's global start
    // runs a single time and its outcome is remembered.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == 0;
    if (!ready) return std::unexpected(std::string("The network library could not start."));
    CURL* curl = curl_easy_init();
    if (!curl) return std::unexpected(std::string("The network library could not start."));
    Fetch f;
    f.progress = progress;
    f.curl = curl;
    // Starts with a zero byte, so an untouched buffer can be told from a filled one below, where
    // the general text for the code is used instead.
    char error[CURL_ERROR_SIZE] = {0};
    struct curl_slist* list = nullptr;
    // Header values that are not strings are left out silently.
    if (headers.is_object())
        for (const auto& [k, v] : headers.items())
            if (v.is_string()) list = curl_slist_append(list, (k + ": " + v.get<std::string>()).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // The first address may be plain HTTP where fetchable allows it, but a redirect may lead only
    // to HTTPS, so no hop can fall back to an open connection.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Turns HTTP answers of 400 and above into errors. Without it an error page would be returned
    // as if it were the feed or the package.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Keeps curl from using signals for timeouts, which do not mix with a program that has several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 15000L);
    // Zero leaves the whole transfer without a limit, as large packages may take long; connecting
    // is still limited to 15 seconds.
    if (timeout_ms > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Plovik updater");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &f);
    CURLcode rc = curl_easy_perform(curl);
    // curl does not copy the header list, so it may be freed only after the transfer.
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) return std::unexpected("Could not fetch " + url + ": " + (error[0] ? error : curl_easy_strerror(rc)) + ".");
    return std::move(f.body);
}

// One offered update. The address and signature come from the feed.
struct Update : Resource {
    const char* kind() const override { return "update"; }
    std::string version;
    std::string url;
    std::string signature;
    // The package bytes, set only after verify_signature has accepted them. Having a value here is
    // what install takes as proof of the check.
    std::optional<std::vector<std::uint8_t>> verified;
};

std::expected<std::shared_ptr<Update>, std::string> update_arg(ResourceTable& table, const json& args) {
    auto rid = uint_arg(args, "rid");
    if (!rid) return std::unexpected(rid.error());
    return table.get_as<Update>(static_cast<std::uint32_t>(*rid), "update");
}

long timeout_of(const json& args) {
    if (args.contains("timeout") && args["timeout"].is_number() && args["timeout"].get<double>() > 0) return static_cast<long>(args["timeout"].get<double>());
    return 0;
}

}  // namespace

// Orders two versions by semantic version precedence and returns -1, 0 or 1. The three numbers
// decide first, and pre-release parts matter only when those are equal.
int compare(const framework::SemanticVersion& a, const framework::SemanticVersion& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    if (a.pre_release == b.pre_release) return 0;
    // A finished release ranks above its own pre-releases, so 1.2.0 comes after 1.2.0-rc.1.
    if (a.pre_release.empty()) return 1;
    if (b.pre_release.empty()) return -1;
    auto split = [](const std::string& s) {
        std::vector<std::string> parts;
        std::string cur;
        for (char c : s) {
            if (c == '.')
                parts.push_back(cur), cur.clear();
            else
                cur += c;
        }
        parts.push_back(cur);
        return parts;
    };
    auto numeric = [](const std::string& s) { return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }); };
    auto pa = split(a.pre_release), pb = split(b.pre_release);
    for (std::size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
        bool na = numeric(pa[i]), nb = numeric(pb[i]);
        if (na && nb) {
            // Digits are compared as text, which avoids overflow on long numbers. The shorter one
            // is smaller, and equal lengths compare digit by digit: in rc.9 against rc.10, "9" has
            // one digit and "10" has two, so rc.9 comes first.
            if (pa[i].size() != pb[i].size()) return pa[i].size() < pb[i].size() ? -1 : 1;
            if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
        } else if (na != nb) {
            return na ? -1 : 1;  // numeric identifiers come before alphanumeric ones
        } else if (pa[i] != pb[i]) {
            return pa[i] < pb[i] ? -1 : 1;
        }
    }
    // All shared parts are equal here, so the longer list wins: "alpha" comes before "alpha.1".
    if (pa.size() != pb.size()) return pa.size() < pb.size() ? -1 : 1;
    return 0;
}

// Checks two signatures made with the same key: one over the package, and one over that signature
// together with the trusted comment. Both must match; every problem on the way, from a malformed
// key to a missing line, is an error.
std::expected<void, std::string> verify_signature(const std::vector<std::uint8_t>& data, const std::string& signature, const std::string& public_key) {
    static const bool ready = sodium_init() >= 0;
    if (!ready) return std::unexpected(std::string("The signature library could not start."));
    const std::string bad_key = "The updater's public key is not a valid minisign key.";
    auto key_lines = lines_of(file_text(public_key));
    std::size_t at = 0;
    auto key = key_line(key_lines, at);
    // A key is 42 bytes: the two letters "Ed", 8 bytes of key id and the 32-byte Ed25519 public
    // key, hence the offsets 2 and 10 below.
    if (!key || key->size() != 42 || (*key)[0] != 'E' || (*key)[1] != 'd') return std::unexpected(bad_key);

    const std::string bad_sig = "The update's signature is not a valid minisign signature.";
    auto sig_lines = lines_of(file_text(signature));
    at = 0;
    auto sig = key_line(sig_lines, at);
    // A signature is 74 bytes: two letters, the 8-byte key id and 64 bytes of signature.
    if (!sig || sig->size() != 74 || (*sig)[0] != 'E') return std::unexpected(bad_sig);
    // "ED" means that the signature covers a hash of the data, and "Ed" that it covers the data
    // itself. Other letters are refused.
    bool prehashed = (*sig)[1] == 'D';
    if (!prehashed && (*sig)[1] != 'd') return std::unexpected(bad_sig);
    // Comparing the key ids only gives a clearer message for a package signed with another key.
    // The proof is the signature check that follows.
    if (std::memcmp(sig->data() + 2, key->data() + 2, 8) != 0)
        return std::unexpected(std::string("The update was signed with a different key than this build trusts."));

    const unsigned char* pk = key->data() + 10;
    const unsigned char* sig_bytes = sig->data() + 10;
    int ok;
    if (prehashed) {
        // The hash must have the full 64 bytes of BLAKE2b, because the signature was made over
        // exactly that length.
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, data.data(), data.size(), nullptr, 0);
        ok = crypto_sign_verify_detached(sig_bytes, hash, sizeof hash, pk);
    } else {
        ok = crypto_sign_verify_detached(sig_bytes, data.data(), data.size(), pk);
    }
    if (ok != 0) return std::unexpected(std::string("The update's signature does not match its content."));

    // The trusted comment is signed together with the signature, so it cannot be swapped either.
    if (at + 1 >= sig_lines.size() || sig_lines[at].rfind("trusted comment: ", 0) != 0) return std::unexpected(bad_sig);
    std::string comment = sig_lines[at].substr(std::strlen("trusted comment: "));
    auto global = base64(sig_lines[at + 1]);
    if (!global || global->size() != crypto_sign_BYTES) return std::unexpected(bad_sig);
    // Rebuilds the bytes the second signature covers: the 64 signature bytes without letters and
    // key id, followed by the comment text without its prefix.
    std::vector<std::uint8_t> signed_part(sig_bytes, sig_bytes + crypto_sign_BYTES);
    signed_part.insert(signed_part.end(), comment.begin(), comment.end());
    if (crypto_sign_verify_detached(global->data(), signed_part.data(), signed_part.size(), pk) != 0)
        return std::unexpected(std::string("The update's signature does not match its content."));
    return {};
}

// Every setting is optional here. What is missing stays at its default, and the step that needs it
// deals with the gap.
Settings settings_from(const framework::Context& context) {
    Settings s;
    s.current_version = context.version;
    if (auto it = context.plugins.find("updater"); it != context.plugins.end() && it->second.is_object()) {
        const json& u = it->second;
        if (u.contains("endpoints") && u["endpoints"].is_array())
            for (const json& e : u["endpoints"])
                if (e.is_string() && !e.get<std::string>().empty()) {
                    // Only the first endpoint that is a non-empty string is used; there is no
                    // falling back to later ones.
                    s.endpoint = e.get<std::string>();
                    break;
                }
        if (u.contains("pubkey") && u["pubkey"].is_string()) s.public_key = u["pubkey"].get<std::string>();
    }
    std::error_code ec;
    // The install folder is the one the running program lies in. If the link cannot be read the
    // folder stays empty, and install refuses to work.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) s.install_dir = exe.parent_path();
    return s;
}

Plugin::Plugin(Settings settings, ResourceTable& resources) : settings_(std::move(settings)), resources_(resources) {}

// Replies null when there is nothing to offer, which covers a build without an endpoint as well as
// a feed that is not newer. The entry is added only after every check has passed, so a failed
// check leaves none behind.
Result Plugin::check(const json& args) {
    if (settings_.endpoint.empty()) return Reply(json(nullptr));
    auto current = framework::parse_semantic_version(settings_.current_version);
    if (!current) return std::unexpected("This build's version " + settings_.current_version + " is not a semantic version.");
    auto body = fetch(settings_.endpoint, args.value("headers", json::object()), timeout_of(args), nullptr);
    if (!body) return std::unexpected(body.error());
    // Parsing without exceptions yields a discarded value for broken text. That is not an object
    // either, so one test covers both cases.
    json feed = json::parse(body->begin(), body->end(), nullptr, false);
    if (!feed.is_object()) return std::unexpected("The update feed at " + settings_.endpoint + " is not a JSON object.");
    if (!feed.contains("version") || !feed["version"].is_string()) return std::unexpected("The update feed at " + settings_.endpoint + " names no version.");
    std::string version = feed["version"].get<std::string>();
    // Feeds may write the version as a tag, so "v1.4.0" is read as "1.4.0". The short form is also
    // what the reply carries.
    if (!version.empty() && version[0] == 'v') version.erase(0, 1);
    auto offered = framework::parse_semantic_version(version);
    if (!offered) return std::unexpected("The update feed offers the version " + version + ", which is not a semantic version.");
    // An equal or older version counts as no update, so a feed cannot offer a step back.
    if (compare(*offered, *current) <= 0) return Reply(json(nullptr));

    std::string target = args.value("target", settings_.target);
    const json* entry = nullptr;
    // An entry for this target goes first. Otherwise a feed with a "url" at its top level serves
    // as the entry for every target.
    if (feed.contains("platforms") && feed["platforms"].is_object() && feed["platforms"].contains(target))
        entry = &feed["platforms"][target];
    else if (feed.contains("url"))
        entry = &feed;
    if (!entry || !entry->contains("url") || !(*entry)["url"].is_string() || !entry->contains("signature") || !(*entry)["signature"].is_string())
        return std::unexpected("The update feed at " + settings_.endpoint + " has no package for " + target + ".");
    auto update = std::make_shared<Update>();
    update->version = version;
    update->url = (*entry)["url"].get<std::string>();
    update->signature = (*entry)["signature"].get<std::string>();
    // fetch would refuse the address as well, but checking here reports it before an update is
    // offered.
    if (auto ok = fetchable(update->url); !ok) return std::unexpected(ok.error());
    std::uint32_t rid = resources_.add(update);
    return Reply(json{{"rid", rid},
                      {"currentVersion", settings_.current_version},
                      {"version", version},
                      {"date", feed.value("pub_date", json(nullptr))},
                      {"body", feed.value("notes", json(nullptr))},
                      {"rawJson", feed}});
}

// The channel is closed on both outcomes of the transfer. A failed signature leaves `verified`
// untouched, so the new bytes never reach install.
Result Plugin::download(const json& args, const std::optional<Channel>& progress) {
    auto update = update_arg(resources_, args);
    if (!update) return std::unexpected(update.error());
    auto bytes = fetch((*update)->url, args.value("headers", json::object()), timeout_of(args), &progress);
    if (!bytes) {
        if (progress) progress->close();
        return std::unexpected(bytes.error());
    }
    // "Finished" means that the transfer is over, not that the package was accepted. The signature
    // is checked after it, and its outcome arrives only in the result.
    if (progress) progress->send(json{{"event", "Finished"}});
    if (progress) progress->close();
    if (settings_.public_key.empty()) return std::unexpected(std::string("This build has no updater key, so no update can be trusted."));
    if (auto ok = verify_signature(*bytes, (*update)->signature, settings_.public_key); !ok)
        return std::unexpected(ok.error() + " Nothing was installed.");
    (*update)->verified = std::move(*bytes);
    return Reply(json(nullptr));
}

// Works in stages so that problems show early: it unpacks into a staging folder, checks the target
// folders, and only then touches installed files. Failures before the renaming leave the installed
// files unchanged.
Result Plugin::install(const json& args) {
    auto update = update_arg(resources_, args);
    if (!update) return std::unexpected(update.error());
    if (!(*update)->verified) return std::unexpected(std::string("The update has not been downloaded and checked yet."));
    const auto& dir = settings_.install_dir;
    if (dir.empty() || ::access(dir.c_str(), W_OK) != 0)
        return std::unexpected("The install folder " + dir.string() + " is not writable, so the update cannot be installed there.");

    // Unpacked beside the installed files first, so the final step is one rename per file on the same disk.
    std::string tmpl = (dir / ".plovik-update-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return std::unexpected("Could not prepare the update in " + dir.string() + ": " + std::strerror(errno) + ".");
    std::filesystem::path staging = tmpl;
    // Each way out after this point must call it, or the staging folder stays in the install
    // folder. The error code form keeps a failed removal from throwing.
    auto cleanup = [&] {
        std::error_code ec;
        std::filesystem::remove_all(staging, ec);
    };
    auto archive = staging / "package.tar.gz";
    auto files = staging / "files";
    std::filesystem::create_directory(files);
    {
        GError* error = nullptr;
        const auto& data = *(*update)->verified;
        if (!g_file_set_contents(archive.c_str(), reinterpret_cast<const gchar*>(data.data()), static_cast<gssize>(data.size()), &error)) {
            std::string msg = std::string("Could not prepare the update: ") + error->message + ".";
            g_clear_error(&error);
            cleanup();
            return std::unexpected(msg);
        }
    }
    std::string archive_s = archive.string(), files_s = files.string();
    // Arguments go to tar directly and not through a shell, so spaces in the paths do no harm.
    // --no-same-owner gives the files to the current user even when running as root, where tar
    // would otherwise restore the owners from the archive.
    const gchar* argv[] = {"tar", "-xzf", archive_s.c_str(), "-C", files_s.c_str(), "--no-same-owner", nullptr};
    gint status = 0;
    gchar* err_text = nullptr;
    GError* error = nullptr;
    bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr, nullptr, nullptr,
                            &err_text, &status, &error);
    std::string tar_error = err_text ? trim(err_text) : "";
    g_free(err_text);
    // Starting tar and tar succeeding are separate things. If it could not start, `error` holds
    // the reason; if it ended with a failure, `error` is null and its own error output is used.
    if (!ran || !g_spawn_check_wait_status(status, nullptr)) {
        std::string msg = "The update package could not be unpacked: " + (error ? std::string(error->message) : tar_error) + ". Nothing was installed.";
        g_clear_error(&error);
        cleanup();
        return std::unexpected(msg);
    }
    // Every file of the package must be replaceable before the first one is replaced.
    std::vector<std::filesystem::path> items;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(files, ec); !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Directories are not items themselves; the loop below creates those that the files need.
        // An empty directory in the package is therefore not installed.
        if (it->is_directory(ec) && !it->is_symlink(ec)) continue;
        auto rel = std::filesystem::relative(it->path(), files);
        auto target = dir / rel;
        if (std::filesystem::exists(target.parent_path()) && ::access(target.parent_path().c_str(), W_OK) != 0) {
            cleanup();
            return std::unexpected("The folder " + target.parent_path().string() + " is not writable, so the update cannot be installed. Nothing was installed.");
        }
        items.push_back(rel);
    }
    if (items.empty()) {
        cleanup();
        return std::unexpected(std::string("The update package holds no files. Nothing was installed."));
    }
    for (const auto& rel : items) {
        auto target = dir / rel;
        std::filesystem::create_directories(target.parent_path(), ec);
        // A rename swaps the directory entry and does not write into the old file, so even the
        // program that is running can be replaced; it keeps using its old file until it restarts.
        if (::rename((files / rel).c_str(), target.c_str()) != 0) {
            std::string msg = "Could not replace " + target.string() + ": " + std::strerror(errno) + ".";
            cleanup();
            return std::unexpected(msg);
        }
    }
    cleanup();
    // update_arg has already accepted this rid, so reading it cannot fail. The entry is closed
    // only on success; after a failure the checked bytes remain and install can be called again
    // without another download.
    resources_.close(static_cast<std::uint32_t>(args["rid"].get<std::uint64_t>()));
    return Reply(json(nullptr));
}

// Both steps read the same rid from `args`. A failed download or signature returns before install
// is reached.
Result Plugin::download_and_install(const json& args, const std::optional<Channel>& progress) {
    auto downloaded = download(args, progress);
    if (!downloaded) return downloaded;
    return install(args);
}

}  // namespace framework::plugins::updater
