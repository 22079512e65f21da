// Self-update from a signed feed: check, download with progress, signature check, install by
// replacing the files of the install folder.
#pragma once

#include <filesystem>
#include <string>

#include "common.h"
#include "framework/context.h"
#include "resources.h"

namespace framework::plugins::updater {

// <0, 0, >0 as a is older than, the same as, or newer than b, by semantic-version precedence
// (the build part is ignored; a pre-release comes before its release).
int compare(const framework::SemanticVersion& a, const framework::SemanticVersion& b);

// Checks a minisign signature (the signature file's text, or Base64 of it) of `data` against a
// public key (the key file's text, or Base64 of it), including the signed trusted comment.
std::expected<void, std::string> verify_signature(const std::vector<std::uint8_t>& data, const std::string& signature, const std::string& public_key);

struct Settings {
    std::string endpoint;    // the feed; empty: this build has no updates
    std::string public_key;  // Base64 of the minisign public-key file
    std::string current_version;
    std::filesystem::path install_dir;  // the folder the running executable is in
    std::string target = "linux-x86_64";
};

// The settings of this build: feed and key from the application configuration.
Settings settings_from(const framework::Context& context);

class Plugin {
public:
    explicit Plugin(Settings settings, ResourceTable& resources = ResourceTable::shared());

    // Null when no newer version is offered (or the build has no feed); else the update's
    // {rid, currentVersion, version, date, body, rawJson}. Blocks on the network.
    Result check(const json& args);
    // Downloads and checks the signature of update `rid`; progress as {event: "Started"|"Progress"|"Finished", data}.
    Result download(const json& args, const std::optional<Channel>& progress);
    // Installs the downloaded update `rid`.
    Result install(const json& args);
    Result download_and_install(const json& args, const std::optional<Channel>& progress);

private:
    Settings settings_;
    ResourceTable& resources_;
};

}  // namespace framework::plugins::updater
