/*
 * Calls the path operations directly with literal inputs, without a page or an invocation. resolve
 * gets its working directory as an argument, so its results don't depend on where the tests run.
 * Only the base folder test touches the process environment.
 */
#include "framework/builtin/path_ops.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ops = framework::path_ops;

TEST(PathOps, NamesAndFolders) {
    EXPECT_EQ(*ops::basename("/a/b/c.txt", std::nullopt), "c.txt");
    EXPECT_EQ(*ops::basename("/a/b/c.txt", ".txt"), "c");
    EXPECT_EQ(*ops::basename("/a/b/", std::nullopt), "b");
    EXPECT_EQ(*ops::basename(".txt", ".txt"), ".txt");  // a name is never emptied
    // The root has no last name, so the result holds an error and not an empty string.
    EXPECT_FALSE(ops::basename("/", std::nullopt));
    EXPECT_EQ(*ops::dirname("/a/b/c"), "/a/b");
    EXPECT_EQ(*ops::dirname("/a"), "/");
    EXPECT_FALSE(ops::dirname("/"));
    EXPECT_FALSE(ops::dirname("file"));
    EXPECT_EQ(ops::extname("/a/archive.tar.gz"), "gz");
    EXPECT_EQ(ops::extname("/a/.hidden"), "");
    EXPECT_EQ(ops::extname("/a/none"), "");
    EXPECT_TRUE(ops::is_absolute("/x"));
    EXPECT_FALSE(ops::is_absolute("x/y"));
}

TEST(PathOps, JoinNormalizeResolve) {
    EXPECT_EQ(ops::join({"/a", "b", "", "../c"}), "/a/c");
    EXPECT_EQ(ops::join({"a", "b/"}), "a/b");
    EXPECT_EQ(ops::normalize("/a/./b/../c//"), "/a/c");
    EXPECT_EQ(ops::normalize(""), ".");
    // The pieces build "/work/x/../y", and the ".." cancels "x".
    EXPECT_EQ(ops::resolve({"x", "../y"}, "/work"), "/work/y");
    EXPECT_EQ(ops::resolve({"x", "/abs", "z"}, "/work"), "/abs/z");
}

TEST(PathOps, BaseFoldersFollowTheXdgFolders) {
    // Set before the first folder lookup, because GLib remembers the user folders once it has read
    // them. The 1 overwrites a value inherited from the environment.
    setenv("XDG_DATA_HOME", "/tmp/xdg-data-test", 1);
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-config-test", 1);
    EXPECT_EQ(*ops::resolve_directory("appData", "com.plovik.desktop", ""), "/tmp/xdg-data-test/com.plovik.desktop");
    EXPECT_EQ(*ops::resolve_directory("appConfig", "com.plovik.desktop", "x.json"),
              "/tmp/xdg-config-test/com.plovik.desktop/x.json");
    EXPECT_EQ(*ops::resolve_directory("appLocalData", "com.plovik.desktop", ""), "/tmp/xdg-data-test/com.plovik.desktop");
    EXPECT_FALSE(ops::resolve_directory("appData", "com.plovik.desktop", "/etc/passwd"));
    auto unknown = ops::resolve_directory("nowhere", "com.plovik.desktop", "");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "\"nowhere\" is not a base folder.");
    unsetenv("XDG_RUNTIME_DIR");
    // The name is known but its variable is gone, so this fails for another reason than "nowhere"
    // above.
    EXPECT_FALSE(ops::resolve_directory("runtime", "com.plovik.desktop", ""));
}
