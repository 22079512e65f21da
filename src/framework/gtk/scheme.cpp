// The app's own scheme: embedded assets, and the command bridge endpoint.
#include <cstdio>
#include <cstring>
#include <string>

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "framework/application.h"
#include "framework/assets.h"
#include "framework/context.h"
#include "framework/dirs.h"
#include "framework/gtk/loop.h"
#include "framework/gtk/window_state.h"
#include "framework/invoke.h"
#include "framework/main_thread.h"
#include "framework/page_json.h"
#include "framework/quote.h"

namespace framework::detail {
namespace {

constexpr const char* kScheme = "plovik-app";
constexpr const char* kOrigin = "plovik-app://localhost";
constexpr const char* kInvokePath = "/__plovik/invoke";

WebKitWebContext* web_context = nullptr;

std::string dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Vite names every file under /assets/ after its content, so such a file never changes under its name: it may be
// kept, and the copy a module preload fetched serves the import that follows instead of a second request.
constexpr const char* kNoStore = "no-store";
constexpr const char* kImmutable = "max-age=31536000, immutable";

void finish(WebKitURISchemeRequest* request, guint status, const char* content_type, std::string body, const char* cache = kNoStore) {
    auto size = body.size();
    GBytes* bytes = g_bytes_new_take(g_memdup2(body.data(), size), size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type);
    soup_message_headers_append(headers, "Cache-Control", cache);
    // Module scripts and the bridge's fetch are CORS requests even on the app's own origin.
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kOrigin);
    soup_message_headers_append(headers, "Access-Control-Allow-Methods", "GET, POST");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Plovik-Command, Content-Type");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_response_set_content_type(response, content_type);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void refuse(WebKitURISchemeRequest* request, guint status, const std::string& sentence) {
    finish(request, status, "application/json", dump(sentence));
}

void serve_asset(WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto asset = lookup_asset(path && *path ? path : "/");
    if (!asset) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No page at %s", path ? path : "/");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const bool hashed = std::string_view(asset->path).starts_with("/assets/");
    finish(request, 200, asset->mime.c_str(), std::move(asset->bytes), hashed ? kImmutable : kNoStore);
}

std::string read_body(WebKitURISchemeRequest* request) {
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    if (!body) return {};
    std::string text;
    char chunk[16384];
    for (;;) {
        gssize got = g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr);
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    g_object_unref(body);
    return text;
}

void serve_invoke(WebKitURISchemeRequest* request) {
    auto window = window_of_view(webkit_uri_scheme_request_get_web_view(request));
    if (!window || !window->bridge) {
        refuse(request, 403, "This window has no access to the command bridge.");
        return;
    }
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    // WebKit sends no Origin on a same-origin request; then the page shown in the web view must be
    // the app's own. Any other origin, including the opaque one of a sandboxed frame, is refused.
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    const char* page = webkit_web_view_get_uri(webkit_uri_scheme_request_get_web_view(request));
    bool own_page = page && std::string_view(page).starts_with(std::string(kOrigin) + "/");
    if (origin ? std::strcmp(origin, kOrigin) != 0 : !own_page) {
        refuse(request, 403, "Only the app's own pages may call its commands.");
        return;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method && std::strcmp(method, "OPTIONS") == 0) {
        finish(request, 204, "text/plain", {});
        return;
    }
    if (!method || std::strcmp(method, "POST") != 0) {
        refuse(request, 405, "Commands are sent with POST.");
        return;
    }
    const char* encoded = soup_message_headers_get_one(headers, "Plovik-Command");
    char* decoded = encoded ? g_uri_unescape_string(encoded, nullptr) : nullptr;
    if (!decoded || !*decoded) {
        g_free(decoded);
        refuse(request, 400, "The invocation names no command.");
        return;
    }
    std::string command = decoded;
    g_free(decoded);

    // Parsed once, with a bound on nesting, before any handler sees it: a handler may copy, walk or
    // dump its arguments without running out of stack.
    auto args = parse_page_json(read_body(request));
    if (!args || !args->is_object()) {
        const bool deep = !args && args.error() == PageJsonFailure::TooDeep;
        refuse(request, 400, "The arguments of " + quote_input(command) +
                                 (deep ? " are nested too deeply." : " must be a JSON object."));
        return;
    }

    // The reply goes back on the main thread, once; a web view that went away drops it.
    g_object_ref(request);
    std::uint64_t view_id = window->view_id;
    Responder responder([request, view_id](Reply reply) {
        post_to_main([request, view_id, reply = std::move(reply)]() mutable {
            auto alive = window_state_by_view_id(view_id);
            if (alive && alive->alive) {
                if (auto* value = std::get_if<nlohmann::json>(&reply))
                    finish(request, 200, "application/json", dump(*value));
                else if (auto* bytes = std::get_if<Bytes>(&reply))
                    finish(request, 200, "application/octet-stream",
                           std::string(bytes->data.begin(), bytes->data.end()));
                else
                    finish(request, 400, "application/json", dump(std::get<Rejection>(reply).error));
            }
            g_object_unref(request);
        });
    });
    dispatch(Invocation{std::move(command), std::move(*args), window->label, view_id, std::move(responder), window->page});
}

void handle_request(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
    bool local = parsed && g_uri_get_host(parsed) && std::strcmp(g_uri_get_host(parsed), "localhost") == 0;
    if (parsed) g_uri_unref(parsed);
    if (!local) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Only plovik-app://localhost/ is served.");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (path && std::strcmp(path, kInvokePath) == 0)
        serve_invoke(request);
    else
        serve_asset(request);
}

}  // namespace

WebKitWebContext* shared_web_context() { return web_context; }

void configure_web_context(const Context& context, const AppOptions& options) {
    if (web_context) return;
    auto data = dirs::app_data_dir(context.identifier) / "webkit";
    auto cache = dirs::cache_dir() / context.identifier / "webkit";
    WebKitWebsiteDataManager* manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
        WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    if (!options.web_proxy.empty()) {
        // No host is exempt but the named "host:port" addresses: a design's "localhost" must meet the
        // proxy's check like any other name.
        std::vector<const gchar*> exceptions;
        for (const auto& address : options.web_proxy_bypass) exceptions.push_back(address.c_str());
        exceptions.push_back(nullptr);
        WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(options.web_proxy.c_str(), exceptions.data());
        webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
        webkit_network_proxy_settings_free(proxy);
    }
    web_context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // On from the start, so text edited in place is checked before any window has had the focus (the app's
    // spelling switch may turn it off later). WebKit checks nothing until it is given a language: the
    // locale's own (such as "en_US"), none in the C locale.
    webkit_web_context_set_spell_checking_enabled(web_context, TRUE);
    for (const gchar* const* name = g_get_language_names(); *name; ++name) {
        const std::string language = *name;
        if (language == "C" || language == "POSIX" || language.find_first_of(".@") != std::string::npos) continue;
        const gchar* languages[] = {language.c_str(), nullptr};
        webkit_web_context_set_spell_checking_languages(web_context, languages);
        break;
    }

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    webkit_web_context_register_uri_scheme(web_context, kScheme, handle_request, nullptr, nullptr);
    connect_automation(web_context, context, options);
}

}  // namespace framework::detail
