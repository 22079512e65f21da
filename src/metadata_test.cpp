/*
 * Checks the metadata functions on real files: designs are written into throwaway folders, the
 * functions run on them, and the outcome is read back with plain system, GLib and gdk-pixbuf
 * calls. Pictures are made in memory as PNG, handed over as bytes or as a data URL, and decoded
 * again to look at sizes and pixels. The thumbnail tests share a fixture that points
 * XDG_CACHE_HOME at an empty folder and puts the old value back afterwards. The test that reads
 * attributes back needs a file system that takes them and is skipped elsewhere.
 */
#include "metadata.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>
#include <sys/xattr.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Owns a uniquely named folder for the length of a scope and deletes it with its contents on
// destruction, also when an ASSERT leaves the test early.
class TempDir {
  public:
    explicit TempDir(const fs::path& under = fs::temp_directory_path()) {
        // mkdtemp replaces the six X characters inside the buffer it is given, so the pattern has
        // to be a writable string of its own.
        std::string pattern = (under / "plovik-metadata-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        // Full owner rights come back first, because a folder without write permission could not
        // be emptied. Both calls take an error code, so the destructor does not throw.
        fs::permissions(path_, fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

fs::path touch(const fs::path& path) {
    std::ofstream(path) << "<html></html>";
    return path;
}

// The value of an attribute, or "<missing: …>" with the system's reason, so that an attribute that
// is absent and one that is empty compare differently.
std::string attribute(const fs::path& path, const char* name) {
    char buffer[4096];
    // getxattr reports a length and adds no terminating zero, so the string is built from the
    // count. A value above 4096 bytes fails with ERANGE and shows up as missing.
    ssize_t n = ::getxattr(path.c_str(), name, buffer, sizeof buffer);
    return n < 0 ? std::string("<missing: ") + std::strerror(errno) + ">" : std::string(buffer, static_cast<std::size_t>(n));
}

// A folder whose file system takes user attributes: the temporary folder, else the build folder.
std::optional<fs::path> folder_with_user_attributes() {
    for (const fs::path& candidate : {fs::temp_directory_path(), fs::current_path()}) {
        // The process id in the name keeps test processes running side by side from removing each
        // other's probe.
        const auto probe = touch(candidate / ("plovik-xattr-probe-" + std::to_string(::getpid())));
        // Support depends on the file system, so writing a real attribute is what decides, and the
        // probe is removed whatever the answer.
        const bool takes = ::setxattr(probe.c_str(), "user.plovik.probe", "1", 1, 0) == 0;
        fs::remove(probe);
        if (takes) return candidate;
    }
    return std::nullopt;
}

// A solid picture of the size, encoded as PNG.
std::vector<std::uint8_t> png_of(int width, int height, guint32 rgba) {
    // The picture has an alpha channel, and the fill colour reads as 0xRRGGBBAA: 0xff0000ff is
    // opaque red.
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    gdk_pixbuf_fill(picture, rgba);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(picture, &buffer, &size, "png", nullptr, nullptr));
    g_object_unref(picture);
    // The encoder's buffer belongs to GLib and must go back through g_free, so the bytes are
    // copied out first.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    g_free(buffer);
    return out;
}

// The type is not checked against the bytes, which lets a test label PNG data as image/jpeg.
std::string data_url(const std::string& type, const std::vector<std::uint8_t>& bytes) {
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    std::string out = "data:" + type + ";base64," + text;
    g_free(text);
    return out;
}

// Decodes a whole encoded picture; the caller owns the result and must unref it.
GdkPixbuf* read_picture(const std::vector<std::uint8_t>& bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    EXPECT_TRUE(gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr));
    EXPECT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
    // The loader owns its pixbuf, so an extra reference is taken before the loader is released;
    // without it the returned picture would be gone.
    GdkPixbuf* picture = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
    g_object_unref(loader);
    return picture;
}

// Reads the fourth byte of a pixel, so the picture must have an alpha channel. Rows may be padded,
// hence the rowstride: with 2048 bytes a row and 4 channels, pixel (256, 128) has its alpha at 128
// * 2048 + 256 * 4 + 3 = 263171.
int alpha_at(GdkPixbuf* picture, int x, int y) {
    return gdk_pixbuf_get_pixels(picture)[y * gdk_pixbuf_get_rowstride(picture) + x * gdk_pixbuf_get_n_channels(picture) + 3];
}

unsigned mode_of(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask drops the file type bits, so files and folders compare with plain modes such as
    // 0600 and 0700.
    return st.st_mode & 0777;
}

}  // namespace

TEST(DesignPath, TakesRegularHtmlFilesInAnyCaseOnly) {
    TempDir dir;
    const auto upper = touch(dir.path() / "Shop.HTM");
    const auto text = touch(dir.path() / "notes.txt");
    fs::create_directory(dir.path() / "folder.html");
    EXPECT_EQ(metadata::design_path(upper.string()).value(), upper);
    // Four ways to be refused: another extension, a folder with the right one, a file that does
    // not exist, and a name that is just "html" without a dot.
    for (const auto& refused : {text, dir.path() / "folder.html", dir.path() / "gone.html", dir.path() / "html"})
        EXPECT_EQ(metadata::design_path(refused.string()).error(), "This is not a design file: " + refused.string());
}

TEST(TagDesignFile, WritesTagsCommentAndCreatorAsUtf8Text) {
    const auto folder = folder_with_user_attributes();
    if (!folder) GTEST_SKIP() << "Neither the temporary folder nor the build folder takes user extended attributes here.";
    TempDir dir(*folder);
    const auto design = touch(dir.path() / "Café.html");
    ASSERT_TRUE(metadata::tag_design_file(design.string(), {"Café", "Hero, dark", "Pricing"}, "Welcome\nÜber uns"));
    // "Hero, dark" comes back with two blanks: one stands for the comma, the other was there
    // already. The commas left in the value therefore only separate keywords.
    EXPECT_EQ(attribute(design, "user.xdg.tags"), "Café,Hero  dark,Pricing");
    EXPECT_EQ(attribute(design, "user.xdg.comment"), "Welcome\nÜber uns");
    EXPECT_EQ(attribute(design, "user.xdg.creator"), "Plovik");
    // The content is left as it was.
    std::ifstream in(design);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<html></html>");

    // Tagging again with no keywords leaves an empty list, not the old one.
    ASSERT_TRUE(metadata::tag_design_file(design.string(), {}, ""));
    EXPECT_EQ(attribute(design, "user.xdg.tags"), "");
}

TEST(TagDesignFile, RefusesANonDesignFileAndReportsTheSystemsError) {
    TempDir dir;
    const auto text = touch(dir.path() / "a.txt");
    EXPECT_EQ(metadata::tag_design_file(text.string(), {"a"}, "").error(), "This is not a design file: " + text.string());
    // A name the file system does not take: the system's own text comes back.
    const auto design = touch(dir.path() / "a.html");
    // Linux attribute names need a known prefix such as "user."; any other gives EOPNOTSUPP, even
    // where user attributes work, so this test needs no probe.
    EXPECT_EQ(metadata::set_attribute(design, "nonsense.namespace", "x").error(), std::strerror(EOPNOTSUPP));
}

TEST(SquareIcon, FitsThePictureCentredOnATransparentSquare) {
    // The wider side sets the scale: 512 / 100 = 5.12, which makes the height 50 * 5.12 = 256.
    GdkPixbuf* icon = read_picture(metadata::square_icon(png_of(100, 50, 0xff0000ff)).value());
    ASSERT_EQ(gdk_pixbuf_get_width(icon), 512);
    ASSERT_EQ(gdk_pixbuf_get_height(icon), 512);
    // 512 × 256 in the middle: 128 transparent rows above and below, the full width covered.
    for (auto [x, y, alpha] : std::vector<std::tuple<int, int, int>>{
             {256, 0, 0}, {256, 127, 0}, {256, 128, 255}, {0, 200, 255}, {511, 300, 255}, {256, 383, 255}, {256, 384, 0}, {256, 511, 0}})
        EXPECT_EQ(alpha_at(icon, x, y), alpha) << x << "," << y;
    g_object_unref(icon);

    // Here the height sets the scale: 512 / 7 is about 73.1, so the picture is about 219 wide with
    // some 146 transparent columns on either side. Column 0 is clear, while column 256 is covered
    // from the top row on.
    GdkPixbuf* tall = read_picture(metadata::square_icon(png_of(3, 7, 0x00ff00ff)).value());
    EXPECT_EQ(alpha_at(tall, 0, 256), 0);
    EXPECT_EQ(alpha_at(tall, 256, 256), 255);
    EXPECT_EQ(alpha_at(tall, 256, 0), 255);
    g_object_unref(tall);
}

// Gives each test its own empty cache and design folders, so thumbnails never land in the user's
// real cache.
class DesignIcon : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* before = std::getenv("XDG_CACHE_HOME");
        // The value is copied because the pointer from getenv may not survive the setenv below. An
        // unset variable is kept apart from an empty one, so TearDown can restore either.
        saved_ = before ? std::optional<std::string>(before) : std::nullopt;
        ::setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);
    }
    void TearDown() override {
        if (saved_) ::setenv("XDG_CACHE_HOME", saved_->c_str(), 1);
        else ::unsetenv("XDG_CACHE_HOME");
    }
    TempDir cache_;
    TempDir designs_;
    std::optional<std::string> saved_;
};

TEST_F(DesignIcon, StoresTheIconAsTheFilesLargeAndExtraLargeThumbnails) {
    // The blank in the name matters: the URI escapes it as %20, and the thumbnail's name is the
    // MD5 of that escaped form.
    const auto design = touch(designs_.path() / "My shop.html");
    ASSERT_TRUE(metadata::set_design_icon(design.string(), data_url("image/png", png_of(100, 50, 0x3366ffff))));

    gchar* uri = g_filename_to_uri(design.c_str(), nullptr, nullptr);
    gchar* md5 = g_compute_checksum_for_string(G_CHECKSUM_MD5, uri, -1);
    struct stat st {};
    ::stat(design.c_str(), &st);
    // Both sizes come from one call and must share the same file name in different folders.
    for (auto [size, pixels] : {std::pair{"x-large", 512}, std::pair{"large", 256}}) {
        const auto file = cache_.path() / "thumbnails" / size / (std::string(md5) + ".png");
        ASSERT_TRUE(fs::is_regular_file(file)) << file;
        GdkPixbuf* thumb = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(gdk_pixbuf_get_width(thumb), pixels);
        // gdk-pixbuf exposes PNG text chunks as options prefixed "tEXt::". The URI and
        // modification time let a desktop tell whether a thumbnail still belongs to the file.
        EXPECT_STREQ(gdk_pixbuf_get_option(thumb, "tEXt::Thumb::URI"), uri);
        EXPECT_EQ(std::string(gdk_pixbuf_get_option(thumb, "tEXt::Thumb::MTime")), std::to_string(st.st_mtime));
        g_object_unref(thumb);
        EXPECT_EQ(mode_of(file), 0600u) << file;
        EXPECT_EQ(mode_of(file.parent_path()), 0700u) << file.parent_path();
        // Nothing of the write is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    }
    EXPECT_EQ(mode_of(cache_.path() / "thumbnails"), 0700u);
    EXPECT_EQ(metadata::thumbnail_path(uri, "large"), cache_.path() / "thumbnails" / "large" / (std::string(md5) + ".png"));
    g_free(md5);
    g_free(uri);
}

TEST_F(DesignIcon, RefusesBadIconsWithASentenceAndWritesNothing) {
    const auto design = touch(designs_.path() / "a.html");
    const auto text = touch(designs_.path() / "a.txt");
    const auto png = png_of(10, 10, 0xffffffff);
    // Each case breaks one thing and keeps the rest valid. The base64 texts are 8, 7 and 8
    // characters long, so the first and third pass the length rule and fail for the stray "*" and
    // the inner "==" alone.
    const std::vector<std::pair<std::pair<std::string, std::string>, std::string>> cases = {
        {{text.string(), data_url("image/png", png)}, "This is not a design file: " + text.string()},
        {{design.string(), data_url("image/jpeg", png)}, "The icon must be a PNG data URL."},
        {{design.string(), "data:image/png;base64,iVBO*w0K"}, "The icon is not valid base64: it has characters outside the alphabet."},
        {{design.string(), "data:image/png;base64,iVBORw0"}, "The icon is not valid base64: its length is not a multiple of four."},
        {{design.string(), "data:image/png;base64,iV==BORw"}, "The icon is not valid base64: padding inside the text."},
    };
    for (const auto& [args, want] : cases) EXPECT_EQ(metadata::set_design_icon(args.first, args.second).error(), want) << args.second;
    // Bytes that are not a PNG picture, and a PNG cut short.
    const std::vector<std::uint8_t> jpeg_start = {0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1};
    EXPECT_TRUE(metadata::set_design_icon(design.string(), data_url("image/png", jpeg_start)).error().starts_with("Could not read the icon: "));
    const std::vector<std::uint8_t> cut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    EXPECT_TRUE(metadata::set_design_icon(design.string(), data_url("image/png", cut)).error().starts_with("Could not read the icon: "));
    // Not even the folder exists, which shows that the icon is decoded before anything is created
    // on disk.
    EXPECT_FALSE(fs::exists(cache_.path() / "thumbnails"));
}

TEST_F(DesignIcon, SaysWhyTheThumbnailCouldNotBeWritten) {
    const auto design = touch(designs_.path() / "a.html");
    // A file where the thumbnails folder belongs.
    touch(cache_.path() / "thumbnails");
    // Design and picture are both valid, so the blocked folder is the one thing left to fail.
    const auto failed = metadata::set_design_icon(design.string(), data_url("image/png", png_of(4, 4, 0xffffffff)));
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("Could not write the thumbnail: ")) << failed.error();
}
