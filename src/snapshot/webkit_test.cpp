/*
 * Checks by plain calls, with no web view opened, the rules the snapshot code relies on: which
 * addresses a view may load, which pages count as using the shader element, how an answer crosses
 * from one thread to a waiting one, and what the page scripts look like. The first two run tables
 * of inputs against expected booleans. The reply cases vary when and whether the answering side
 * speaks, and compare the exact message the waiter gets.
 */
#include "snapshot/webkit.h"

#include <thread>

#include <gtest/gtest.h>

#include "snapshot/platform.h"

namespace snapshot::webkit {
namespace {

TEST(NavigationFilter, OnlyBlankAndTheIdentityAddress) {
    // The two numbers end up joined by a hyphen in the path, so a view numbered 8 in the same
    // process gets an address this filter must refuse.
    const std::string identity = platform::identity_address(4242, 7);
    EXPECT_EQ(identity, "https://plovik-export.invalid/4242-7/");
    const std::pair<const char*, bool> cases[] = {
        {"about:blank", true},
        {"https://plovik-export.invalid/4242-7/", true},
        {"https://plovik-export.invalid/4242-7/page?x=1#f", true},
        {"https://plovik-export.invalid/4242-8/", false},   // another view's address
        {"https://plovik-export.invalid/4242-7", false},    // without the closing slash
        {"https://example.org/", false},
        {"about:blank#x", false},
        {"about:srcdoc", false},
        {"plovik-app://localhost/", false},
        {"", false},
    };
    // The address is streamed into the failure message because the loop gives every row the same
    // source line.
    for (auto [address, allowed] : cases) EXPECT_EQ(navigation_allowed(identity, address), allowed) << address;
    EXPECT_FALSE(navigation_allowed("", "https://example.org/"));
}

TEST(ShaderPack, GivenOnlyToPagesThatNameTheShaderElement) {
    const std::pair<const char*, bool> cases[] = {
        {"<div><plovik-shader shader=\"mesh-gradient\" /></div>", true},
        {"<PLOVIK-SHADER>", true},                                          // any letter case
        {"<script type=\"module\" id=\"plovik-shaders\">", true},           // the page's own shader script
        {"React.createElement('plovik-shader', props)", true},              // made by a script, not written as a tag
        {"<script type=\"text/tsx\">export function A() { return <div /> }</script>", false},
        {"plovik-shade", false},
        {"", false},
    };
    for (auto [html, named] : cases) EXPECT_EQ(names_shader_element(html), named) << html;
}

TEST(StepReply, ValueTimeOutAndDroppedReply) {
    {
        Reply<int> reply;
        auto waiter = reply.waiter();
        // The join puts the answer in place before the wait begins, so the waiter must find a
        // value that came early and not only one that arrives while it sleeps.
        std::thread([reply] { reply(7); }).join();
        EXPECT_EQ(waiter.wait("Counting", 1), 7);
    }
    {
        // `reply` stays in scope and silent here, so the one-second limit has to end the wait.
        Reply<int> reply;
        auto waiter = reply.waiter();
        auto outcome = waiter.wait("Reading the viewport size", 1);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), "Reading the viewport size took longer than 1 s.");
    }
    {
        // The optional lets the test end the reply's life by hand. The thread's closure owns the
        // moved reply and destroys it without calling it. The 60 s limit is far off, so the
        // expected message shows that the wait ended through the loss of the reply and not through
        // the clock.
        std::optional<Reply<int>> reply(std::in_place);
        auto waiter = reply->waiter();
        std::thread([r = std::move(*reply)] {}).join();  // the answering side goes away unanswered
        reply.reset();
        auto outcome = waiter.wait("Taking the snapshot", 60);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), "Taking the snapshot stopped before it finished.");
    }
    {
        Reply<int> reply;
        auto waiter = reply.waiter();
        reply(std::unexpected(std::string("boom")));
        reply(3);  // the first answer wins
        EXPECT_EQ(waiter.wait("Step", 1).error(), "boom");
    }
    EXPECT_EQ(step_failed("Placing the export view", "The application is shutting down."),
              "Placing the export view failed: The application is shutting down.");
}

TEST(PipelineScripts, RoutesTravelAsJsonLiterals) {
    // The route mixes a quote, a non-ASCII letter and a closing script tag: the quote must come
    // out escaped, the other two unchanged.
    const std::string show = platform::show_script("#/Ü\"ber/</script>");
    EXPECT_TRUE(show.ends_with("return JSON.stringify(await window.__plovik.showFrame(\"#/Ü\\\"ber/</script>\"))")) << show;
    EXPECT_TRUE(platform::list_script().ends_with(
        "\nreturn JSON.stringify(window.__plovik.frames().map((frame) => frame.route))"));
    EXPECT_NE(show.find("The design runtime did not start"), std::string::npos);
    EXPECT_NE(show.find("await window.__plovik.ready;"), std::string::npos);
}

}  // namespace
}  // namespace snapshot::webkit
