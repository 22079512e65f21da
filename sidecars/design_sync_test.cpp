/*
 * Checks both outcomes of run, the refusal with status 1 and the malformed call with status 2, by
 * comparing the exact text on standard error. Output is captured in strings and a temporary file
 * stands in for standard input. One test calls parse directly, because the values it keeps do not
 * show in run's message.
 */
#include "design_sync.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Collects both streams separately, so a test can also demand that nothing reached standard
// output.
struct Captured : sidecars::Io {
    std::string o, e;
    void out(std::string_view t) override { o += t; }
    void err(std::string_view t) override { e += t; }
};

TEST(DesignSync, EveryWellFormedCallSaysTheAppIsNotAvailableOnLinux) {
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"list", "--app", "paper"}, "Linking frames with Paper is not available on Linux.\n"},
        {{"pull", "--app", "pencil", "--file=/d/a.pen", "--node=frame-1"}, "Linking frames with Pencil is not available on Linux.\n"},
        {{"hash", "--app", "pencil", "--file=-rf", "--node=--app"}, "Linking frames with Pencil is not available on Linux.\n"},
        {{"push", "--app", "paper", "--file=doc", "--node=n", "--bytes", "5"}, "Linking frames with Paper is not available on Linux.\n"},
    };
    for (const auto& c : cases) {
        Captured io;
        std::FILE* in = std::tmpfile();
        std::fputs("{\"a\"}", in);
        std::rewind(in);
        EXPECT_EQ(sidecars::design_sync::run(c.args, io, in), 1) << c.args[0];
        EXPECT_EQ(io.e, c.err);
        EXPECT_EQ(io.o, "");
        // The file holds {"a"}, five characters, and the push case announces 5 bytes, so a full
        // drain leaves the next read at the end. The other cases give no count.
        if (c.args[0] == "push") {
            EXPECT_EQ(std::fgetc(in), EOF) << "the pushed bytes are read";
        }
        std::fclose(in);
    }
}

TEST(DesignSync, ValuesThatLookLikeOptionsStayValues) {
    std::string error;
    // Just the first seven characters, "--file=", are cut off, so the remaining "--node=x" is kept
    // as the file's value.
    auto call = sidecars::design_sync::parse(std::vector<std::string>{"pull", "--app", "pencil", "--file=--node=x", "--node=-"}, error);
    ASSERT_TRUE(call) << error;
    EXPECT_EQ(call->file, "--node=x");
    EXPECT_EQ(call->node, "-");
}

TEST(DesignSync, MalformedCallsFailWithTheirSentence) {
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{}, "design-sync needs one of list, pull, hash or push.\n"},
        {{"delete", "--app", "paper"}, "design-sync does not know \"delete\".\n"},
        {{"list", "--app", "sketch"}, "design-sync needs --app paper or --app pencil.\n"},
        {{"pull", "--app", "paper", "--file", "-x", "--node=n"}, "design-sync does not take \"--file\".\n"},
        {{"hash", "--app", "paper", "--file=f"}, "design-sync hash needs --file=FILE and --node=NODE.\n"},
        {{"push", "--app", "paper", "--file=f", "--node=n"}, "design-sync push needs --bytes N.\n"},
        {{"push", "--app", "paper", "--file=f", "--node=n", "--bytes", "12x"}, "design-sync needs a byte count after --bytes.\n"},
    };
    for (const auto& c : cases) {
        Captured io;
        // A null input will do, since run returns 2 before it reaches the drain.
        EXPECT_EQ(sidecars::design_sync::run(c.args, io, nullptr), 2);
        EXPECT_EQ(io.e, c.err);
    }
}

}  // namespace
