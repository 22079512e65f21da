// The clipboard read while another process owns it, the way a copy in another application leaves it.
#include "clipboard/mod.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "snapshot/raster.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The path of this test program, set in main, so that a test can start it again as a child
// process.
std::string self_path;

// Reads the clipboard in a process that never opened a display.
int read_without_display() {
    // Stays as it is when read returns without having called the responder. No main loop runs
    // here, so only an answer given during the call is seen.
    std::string out = "(no answer)";
    clipboard::read(framework::Responder([&](framework::Reply reply) {
        if (auto* r = std::get_if<framework::Rejection>(&reply)) out = "rejected: " + r->error.get<std::string>();
        else out = "answered";
    }));
    std::fputs(out.c_str(), stdout);
    return 0;
}

// ---- the test side ----

bool spin_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The condition is tested before the deadline, so a result that is already there counts
        // even with no time left.
        if (std::chrono::steady_clock::now() > end) return false;
        // FALSE keeps the iteration from waiting for an event, so the deadline is checked even
        // when nothing happens. The short sleep keeps the loop from using a whole processor.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

std::string decode(const std::string& base64) {
    gsize length = 0;
    guchar* bytes = g_base64_decode(base64.c_str(), &length);
    // Built with the length, since decoded images contain NUL bytes.
    std::string out(reinterpret_cast<char*>(bytes), length);
    g_free(bytes);
    return out;
}

// Encodes with the function the reader itself uses, so a comparison shows which bytes were read,
// not whether the encoding is right; decode goes through GLib for that.
std::string b64(std::string_view bytes) { return clipboard::base64(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()); }

// A folder of its own for each test's files.
struct Folder {
    fs::path path;
    Folder() {
        // An array and not a pointer to the literal, because mkdtemp writes the chosen name over
        // the X's.
        char pattern[] = "/tmp/plovik-clipboard-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~Folder() {
        // The overload with an error code does not throw for a failed removal, which would end the
        // program from a destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path write(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the end of this statement, so the bytes have left its
        // buffer before the path is returned and a test resizes or reads the file.
        std::ofstream(path / name, std::ios::binary) << bytes;
        return path / name;
    }
    // The path is absolute, so the result begins with three slashes and has no host. Nothing is
    // escaped: names with spaces or percent signs would need it.
    std::string uri(const std::string& name) const { return "file://" + (path / name).string(); }
};

// Another process holding the clipboard with the given targets and bytes, until this goes away.
class Owner {
public:
    // Writes each target's bytes to a file and starts the helper with arguments such as
    // "text/html=<folder>/offer-0". The constructor then waits for the helper's first line, so a
    // test reads the clipboard only after that signal. Numbering starts at 0 for each owner, so a
    // later one in the same folder overwrites the earlier files.
    Owner(const Folder& folder, const std::vector<std::pair<std::string, std::string>>& targets) {
        std::vector<std::string> args{PLOVIK_CLIPBOARD_OWNER};
        int n = 0;
        for (const auto& [target, bytes] : targets)
            args.push_back(target + "=" + folder.write("offer-" + std::to_string(n++), bytes).string());
        // These pointers lead into the strings of args, so args has to be complete before they are
        // collected and must not change until the process has started.
        std::vector<const gchar*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        // Standard input stays open for as long as the owner lives and is closed in the
        // destructor; standard output carries the ready line.
        process_ = g_subprocess_newv(argv.data(), GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE), nullptr);
        if (!process_) return;
        GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
        gchar* line = g_data_input_stream_read_line(out, nullptr, nullptr, nullptr);
        // The line is null when the helper ends without writing one; ready_ then stays false and
        // the test stops at its assertion.
        ready_ = line && std::string(line) == "ready";
        g_free(line);
        g_object_unref(out);
    }
    ~Owner() {
        if (!process_) return;
        // The input is closed before the wait, because a helper that runs until its input ends
        // would otherwise never finish. The wait keeps this owner from overlapping with the one of
        // the next case.
        g_output_stream_close(g_subprocess_get_stdin_pipe(process_), nullptr, nullptr);
        g_subprocess_wait(process_, nullptr, nullptr);
        g_object_unref(process_);
    }
    bool ready() const { return ready_; }

private:
    GSubprocess* process_ = nullptr;
    bool ready_ = false;
};

// One reading; it must not be answered before the main loop has run.
std::optional<framework::Reply> read_clipboard(bool* answered_at_once = nullptr) {
    std::optional<framework::Reply> got;
    // The callback writes into got, and read_clipboard returns it still empty when no answer comes
    // within the limit of spin_until.
    clipboard::read(framework::Responder([&](framework::Reply reply) { got = std::move(reply); }));
    // Recorded before the loop is turned for the first time; after spin_until an early answer
    // could not be told from a late one.
    if (answered_at_once) *answered_at_once = got.has_value();
    spin_until([&] { return got.has_value(); });
    return got;
}

std::string png_of(GdkPixbuf* pixbuf) {
    gchar* buffer = nullptr;
    gsize length = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", nullptr, nullptr);
    std::string out(buffer, length);
    g_free(buffer);
    return out;
}

// A 2 × 2 image with an alpha channel or without one (then every pixel is opaque).
std::string small_png(bool alpha) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, 2, 2);
    // Without alpha the fourth column is not written. The third pixel is fully transparent but
    // blue, which shows whether colour survives under an alpha of 0.
    const guint8 pixels[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {10, 20, 30, 255}};
    const int channels = alpha ? 4 : 3;
    guchar* data = gdk_pixbuf_get_pixels(pixbuf);
    // Rows are addressed by the rowstride, because an opaque row holds 2 × 3 = 6 bytes of pixels
    // and may be padded beyond them.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < channels; ++c) data[y * gdk_pixbuf_get_rowstride(pixbuf) + x * channels + c] = pixels[y * 2 + x][c];
    std::string png = png_of(pixbuf);
    g_object_unref(pixbuf);
    return png;
}

// The RGBA bytes of a PNG, row after row; empty when it is not an 8-bit RGBA PNG.
std::vector<int> rgba_of_png(const std::string& png) {
    // The colour type in the header: 6 is RGBA.
    if (png.size() < 26 || png.compare(1, 3, "PNG") != 0 || png[24] != 8 || png[25] != 6) return {};
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    std::vector<int> out;
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
        // Four bytes per pixel hold here because the header check above let only RGBA through.
        for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y)
            for (int x = 0; x < gdk_pixbuf_get_width(pixbuf) * 4; ++x)
                out.push_back(gdk_pixbuf_read_pixels(pixbuf)[y * gdk_pixbuf_get_rowstride(pixbuf) + x]);
    }
    g_object_unref(loader);
    return out;
}

std::string utf16le_with_bom(const std::string& utf8) {
    gsize written = 0;
    gchar* converted = g_convert(utf8.data(), static_cast<gssize>(utf8.size()), "UTF-16LE", "UTF-8", nullptr, &written, nullptr);
    // A conversion to UTF-16LE, with the byte order named, writes no mark, so it is put in front
    // here. The explicit length matters because every ASCII letter brings a zero byte.
    std::string out = "\xFF\xFE" + std::string(converted, written);
    g_free(converted);
    return out;
}

json file_entry(const std::string& name, const std::string& type, const std::string& bytes) {
    return {{"name", name}, {"mimeType", type}, {"data", b64(bytes)}};
}

// Each case puts another set of flavours on the clipboard and compares the whole record. The files
// are shared by the cases and cover what is taken as well as what is skipped.
TEST(ClipboardReader, ReadsWhatAnotherProcessCopied) {
    Folder folder;
    const std::string png_a = small_png(true), png_b = small_png(false), jpeg = "\xFF\xD8\xFF\xE0 not really";
    folder.write("a.png", png_a);
    folder.write("B.PNG", png_b);
    folder.write("photo.jpeg", jpeg);
    folder.write("doc.pdf", "%PDF-1.7");
    folder.write("notes", "no extension");
    // A folder with an image's name passes the check of the extension and has to be stopped by the
    // check for a regular file.
    fs::create_directory(folder.path / "folder.png");
    {
        // Larger than the limit without taking the disk's room: a sparse file.
        std::ofstream(folder.path / "big.png", std::ios::binary) << png_a;
        // 70,000,000 bytes are more than the limit of 67,108,864, although the file begins as a
        // proper PNG.
        fs::resize_file(folder.path / "big.png", 70'000'000);
    }
    const std::string plain = "Plain words";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> targets;
        json expected;  // imagePng is only checked to be null
    };
    const std::string two_and_pdf = folder.uri("a.png") + "\r\n" + folder.uri("B.PNG") + "\r\n" + folder.uri("doc.pdf") + "\r\n";
    // The first case offers the same files in two flavours and an image beside them: each file is
    // expected once, and imagePng stays null because files came.
    const Case cases[] = {
        {"two images and a PDF as a file manager copies them, with an image beside",
         {{"x-special/gnome-copied-files", "copy\n" + folder.uri("a.png") + "\n" + folder.uri("B.PNG") + "\n" + folder.uri("doc.pdf")},
          {"text/uri-list", two_and_pdf},
          {"image/png", png_a},
          {"UTF8_STRING", plain}},
         {{"html", nullptr}, {"text", plain}, {"imagePng", nullptr},
          {"files", {file_entry("a.png", "image/png", png_a), file_entry("B.PNG", "image/png", png_b)}}}},
        {"a file over the size limit",
         {{"text/uri-list", folder.uri("big.png") + "\r\n"}},
         {{"html", nullptr}, {"text", nullptr}, {"imagePng", nullptr}, {"files", json::array()}}},
        {"other schemes, other hosts, folders, missing files and files of other types",
         {{"text/uri-list", "# a comment\r\nhttps://example.com/x.png\r\nfile://elsewhere.example" + (folder.path / "a.png").string() +
                                "\r\n" + folder.uri("folder.png") + "\r\n" + folder.uri("gone.png") + "\r\n" + folder.uri("notes") +
                                "\r\nfile://localhost" + (folder.path / "photo.jpeg").string() + "\r\n"}},
         {{"html", nullptr}, {"text", nullptr}, {"imagePng", nullptr}, {"files", {file_entry("photo.jpeg", "image/jpeg", jpeg)}}}},
        {"an empty HTML flavour beside text",
         {{"text/html", ""}, {"UTF8_STRING", plain}},
         {{"html", nullptr}, {"text", plain}, {"imagePng", nullptr}, {"files", json::array()}}},
        {"HTML in UTF-16 with its byte-order mark",
         {{"text/html", utf16le_with_bom("<p>Grüße 🎨</p>")}, {"text/plain;charset=utf-8", "Grüße 🎨"}},
         {{"html", "<p>Grüße 🎨</p>"}, {"text", "Grüße 🎨"}, {"imagePng", nullptr}, {"files", json::array()}}},
        {"text offered only in the old STRING form",
         {{"STRING", "Old words"}},
         {{"html", nullptr}, {"text", "Old words"}, {"imagePng", nullptr}, {"files", json::array()}}},
        {"HTML in UTF-8",
         {{"text/html", "<b>bold</b>"}},
         {{"html", "<b>bold</b>"}, {"text", nullptr}, {"imagePng", nullptr}, {"files", json::array()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so that each owner has ended before the next one starts.
        Owner owner(folder, c.targets);
        ASSERT_TRUE(owner.ready());
        // Starts as true, so that the check below fails unless read_clipboard really sets it.
        bool at_once = true;
        auto got = read_clipboard(&at_once);
        EXPECT_FALSE(at_once) << "answered before the main loop ran";
        ASSERT_TRUE(got.has_value());
        ASSERT_TRUE(std::holds_alternative<json>(*got));
        EXPECT_EQ(std::get<json>(*got), c.expected);
    }
}

TEST(ClipboardReader, AnImageAloneComesAsAnRgbaPng) {
    Folder folder;
    // These are the pixels of small_png in order. In the opaque list every fourth value is 255,
    // also for the pixels that are translucent in the other.
    const std::vector<int> with_alpha = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 255};
    const std::vector<int> opaque = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255};
    const std::pair<bool, std::vector<int>> cases[] = {{true, with_alpha}, {false, opaque}};
    for (const auto& [alpha, pixels] : cases) {
        SCOPED_TRACE(alpha ? "with alpha" : "without alpha");
        Owner owner(folder, {{"image/png", small_png(alpha)}});
        ASSERT_TRUE(owner.ready());
        auto got = read_clipboard();
        ASSERT_TRUE(got.has_value());
        ASSERT_TRUE(std::holds_alternative<json>(*got));
        const json& record = std::get<json>(*got);
        EXPECT_EQ(record["html"], nullptr);
        EXPECT_EQ(record["text"], nullptr);
        EXPECT_EQ(record["files"], json::array());
        ASSERT_TRUE(record["imagePng"].is_string());
        // Pixels are compared and not PNG bytes, because two encoders may compress the same image
        // differently.
        EXPECT_EQ(rgba_of_png(decode(record["imagePng"].get<std::string>())), pixels);
    }
}

TEST(ClipboardReader, OnlyAMissingClipboardFails) {
    // A clipboard nobody owns answers an empty record.
    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    auto got = read_clipboard();
    ASSERT_TRUE(got.has_value());
    ASSERT_TRUE(std::holds_alternative<json>(*got));
    EXPECT_EQ(std::get<json>(*got), json({{"html", nullptr}, {"text", nullptr}, {"imagePng", nullptr}, {"files", json::array()}}));

    // The child gets the same environment, display included, but main branches off on this flag
    // before GTK is initialised, so no display is ever opened there.
    const gchar* argv[] = {self_path.c_str(), "--read-without-display", nullptr};
    gchar* out = nullptr;
    gint status = 0;
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, nullptr, &status, nullptr));
    EXPECT_STREQ(out, "rejected: The clipboard cannot be opened: there is no display.");
    g_free(out);
}

TEST(ClipboardFiles, TheSizeLimitIsInclusive) {
    Folder folder;
    // Exactly the limit is kept and one byte more is refused, which pins down both comparisons in
    // read_file.
    for (const auto& [size, kept] : {std::pair{clipboard::kMaxFileBytes, true}, std::pair{clipboard::kMaxFileBytes + 1, false}}) {
        SCOPED_TRACE(size);
        auto path = folder.write("edge.png", "\x89PNG");
        // Extends the four bytes with zeros to the wanted size. The content need not be an image,
        // since the type goes by the extension.
        fs::resize_file(path, size);
        auto file = clipboard::read_file(path.string());
        ASSERT_EQ(file.has_value(), kept);
        if (kept) {
            // Base64 writes four characters for each started group of three bytes: (67,108,864 +
            // 2) / 3 = 22,369,622 groups, so 89,478,488 characters. Together with the limit check
            // this shows the file was read whole.
            EXPECT_EQ(file->data.size(), (size + 2) / 3 * 4);
        }
    }
}

TEST(ClipboardFiles, NamesAreValidUtf8AndTypesGoByExtension) {
    Folder folder;
    auto path = folder.write("bad\xFFname.SvG", "<svg/>");
    auto file = clipboard::read_file(path.string());
    ASSERT_TRUE(file.has_value());
    // The single invalid byte becomes U+FFFD, three bytes in UTF-8; the case of the extension is
    // kept in the name.
    EXPECT_EQ(file->name, "bad\xEF\xBF\xBDname.SvG");
    EXPECT_EQ(file->mime_type, "image/svg+xml");
    EXPECT_EQ(decode(file->data), "<svg/>");
    // A null type means that no type is expected. The paths with a dot in a folder's name check
    // that only the last component counts.
    const std::pair<const char*, const char*> types[] = {
        {"a.png", "image/png"}, {"a.JPG", "image/jpeg"}, {"a.jpeg", "image/jpeg"}, {"a.gif", "image/gif"}, {"a.webp", "image/webp"},
        {"a.avif", "image/avif"}, {"a.bmp", "image/bmp"}, {"/x.y/a.svg", "image/svg+xml"}, {"a.pdf", nullptr}, {"png", nullptr},
        {".png", nullptr}, {"/x.png/a", nullptr}, {"a.png.txt", nullptr}, {"a.pngx", nullptr},
    };
    for (const auto& [name, type] : types) {
        auto got = clipboard::image_type(name);
        EXPECT_EQ(got ? std::string(*got) : std::string("(none)"), type ? type : "(none)") << name;
    }
}

TEST(ClipboardHtml, EncodingsAndEmptiness) {
    // Inputs with NUL bytes are given with their length, as a bare literal would end at the first
    // one. The 8 bytes of the first are the mark and three characters of two bytes each.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {std::string("\xFE\xFF\x00<\x00p\x00>", 8), "<p>"},
        {"\xEF\xBB\xBF<i>x</i>", "<i>x</i>"},
        {"<i>\xC3</i>", "<i>\xEF\xBF\xBD</i>"},
        {std::string("<i>x</i>\0\0", 10), "<i>x</i>"},
        {std::string("\xFF\xFE\0\0", 4), std::nullopt},
        {"\xFF\xFE", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [bytes, html] : cases) EXPECT_EQ(clipboard::html_text(bytes), html) << bytes.size();
}

TEST(ClipboardImage, AShortBufferOrOversizedSidesAreLeftOut) {
    std::vector<std::uint8_t> pixels(16 + 8, 200);  // two rows of two pixels, 16 bytes apart
    // Two rows need 16 + 8 = 24 bytes, exactly what the buffer has; the next line offers 23.
    EXPECT_TRUE(clipboard::png_base64({2, 2, 16, pixels.data(), pixels.size()}).has_value());
    EXPECT_FALSE(clipboard::png_base64({2, 2, 16, pixels.data(), pixels.size() - 1}).has_value());
    // A stride of 4 is shorter than a row of 2 × 4 = 8 bytes.
    EXPECT_FALSE(clipboard::png_base64({2, 2, 4, pixels.data(), pixels.size()}).has_value());
    // A width of 2^32 is one more than 32 bits can hold, while the stride of 2^34 is just enough
    // for such a row.
    EXPECT_FALSE(clipboard::png_base64({std::int64_t(1) << 32, 1, std::int64_t(1) << 34, pixels.data(), pixels.size()}).has_value());
    EXPECT_FALSE(clipboard::png_base64({0, 2, 16, pixels.data(), pixels.size()}).has_value());
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before gtk_init_check, since the child must not open a display.
    if (argc == 2 && std::string(argv[1]) == "--read-without-display") return read_without_display();
    // Resolved to the real file, so that the child can be started whatever name or folder this
    // program was called from.
    self_path = fs::read_symlink("/proc/self/exe").string();
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests works without a display. The flag is only set once InitGoogleTest has read
    // the arguments.
    if (!::testing::GTEST_FLAG(list_tests) && !gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "The clipboard tests need a display (scripts/test starts Xvfb).\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
