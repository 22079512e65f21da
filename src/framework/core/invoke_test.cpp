/*
 * Tests for the answer object that a command receives, for channels read from page JSON or built
 * on local functions, and for argument lookup. The Responder tests hand a callback to a Responder
 * and then look at what it stored, so they check the replies that arrive as well as the return
 * values. Destroying a Responder can itself deliver a reply, which is why some tests end its scope
 * before they count.
 */
#include "framework/invoke.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/core/args.h"

using framework::Channel;
using framework::Reply;
using framework::Responder;

namespace {
struct Collected {
    std::mutex mutex;
    std::vector<Reply> replies;
    // The lambda holds `this`, so a Collected must stay in place and outlive each Responder that
    // was given its callback. The mutex allows replies from several threads.
    Responder::Deliver deliver() {
        return [this](Reply r) {
            std::lock_guard lock(mutex);
            replies.push_back(std::move(r));
        };
    }
};
}  // namespace

TEST(Responder, OnlyTheFirstAnswerOfManyThreadsIsDelivered) {
    Collected got;
    {
        Responder responder(got.deliver());
        std::atomic<int> won{0};
        std::vector<std::thread> threads;
        // The number is captured by value because the loop variable changes while the threads run.
        // The captures by reference hold because all threads are joined before the scope ends.
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                if (responder.resolve(t)) ++won;
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(won.load(), 1);
        // The one chance is shared by both kinds of answer, so a reject after a won resolve
        // reports false.
        EXPECT_FALSE(responder.reject("late"));
    }
    // Counted after the scope, so a second reply sent by the destructor would show up here too.
    ASSERT_EQ(got.replies.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<nlohmann::json>(got.replies[0]));
}

TEST(Responder, DroppedUnansweredRejectsOnceSoThePageDoesNotWait) {
    Collected got;
    {
        Responder responder(got.deliver());
        // Two handles to one pending answer: both die unanswered at the end of the scope, yet a
        // single rejection must come out.
        Responder copy = responder;
    }
    ASSERT_EQ(got.replies.size(), 1u);
    auto* rejection = std::get_if<framework::Rejection>(&got.replies[0]);
    ASSERT_NE(rejection, nullptr);
    EXPECT_EQ(rejection->error, framework::kNoAnswer);
}

TEST(Responder, BytesAndRecordRejectionsKeepTheirForm) {
    Collected got;
    // Each temporary ends with its own statement. Having been answered, it must add nothing on
    // destruction, so two statements give two replies in that order.
    Responder(got.deliver()).resolve_bytes({1, 2, 3});
    Responder(got.deliver()).reject({{"code", "x"}, {"message", "y"}});
    ASSERT_EQ(got.replies.size(), 2u);
    EXPECT_EQ(std::get<framework::Bytes>(got.replies[0]).data, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::get<framework::Rejection>(got.replies[1]).error["code"], "x");
}

TEST(Responder, AMovedFromResponderIsHarmless) {
    Collected got;
    Responder responder(got.deliver());
    Responder taken = std::move(responder);
    // The pending answer went to `taken`, so this call has nothing to answer and reports false;
    // the 1 is not delivered.
    EXPECT_FALSE(responder.resolve(1));  // NOLINT(bugprone-use-after-move): the bridge relies on this
    EXPECT_TRUE(taken.resolve(2));
    EXPECT_EQ(got.replies.size(), 1u);
}

TEST(Channel, ParsesOnlyTheChannelText) {
    struct Case {
        nlohmann::json value;
        bool ok;
        std::uint32_t id;
    };
    // The prefix is matched by case and the rest must be a whole number that fits 32 bits:
    // 99999999999 is above the largest value, 4294967295. Values that are not strings are refused
    // even when they are numbers.
    const Case cases[] = {
        {"__CHANNEL__:17", true, 17},
        {"__CHANNEL__:0", true, 0},
        {"__CHANNEL__:", false, 0},
        {"__CHANNEL__:12abc", false, 0},
        {"__CHANNEL__:-1", false, 0},
        {"__CHANNEL__:99999999999", false, 0},
        {"__channel__:1", false, 0},
        {17, false, 0},
        {nlohmann::json::object(), false, 0},
    };
    for (const auto& c : cases) {
        auto channel = Channel::parse(c.value, 1);
        EXPECT_EQ(channel.has_value(), c.ok) << c.value.dump();
        // For refused cases the id in the table is only a filler, so it is not compared.
        if (channel && c.ok) {
            EXPECT_EQ(channel->id(), c.id);
        }
        if (!channel) {
            EXPECT_FALSE(channel.error().empty());
        }
    }
}

// A channel made for code in this process: messages in order to its function, the end once, and
// nothing after the end; a copy shares that state, and empty functions are allowed.
TEST(Channel, ToFunctionsDeliversInOrderAndEndsOnce) {
    std::vector<nlohmann::json> messages;
    int ends = 0;
    Channel channel = Channel::to([&](const nlohmann::json& m) { messages.push_back(m); }, [&] { ++ends; });
    Channel copy = channel;
    channel.send(1);
    copy.send({{"two", 2}});
    // Closing through the copy ends `channel` as well: its own close leaves `ends` at 1, and the 3
    // is dropped.
    copy.close();
    channel.close();
    channel.send(3);
    EXPECT_EQ(messages, (std::vector<nlohmann::json>{1, {{"two", 2}}}));
    EXPECT_EQ(ends, 1);
    Channel quiet = Channel::to(nullptr, nullptr);
    quiet.send(1);
    quiet.close();
}

TEST(Args, RefusalNamesTheKeyTheCommandAndTheReason) {
    framework::Invocation invocation{"show_color_panel", {{"red", 1}, {"alpha", "x"}}, "main", 1, Responder(nullptr)};
    auto missing = framework::args::required<double>(invocation, "green");
    ASSERT_FALSE(missing);
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message and leaves the reason after it open.
    EXPECT_EQ(missing.error().rfind("invalid args `green` for command `show_color_panel`: ", 0), 0u) << missing.error();
    auto wrong = framework::args::required<double>(invocation, "alpha");
    ASSERT_FALSE(wrong);
    EXPECT_NE(wrong.error().find("`alpha`"), std::string::npos);
    // -3 has no value in an unsigned 32-bit type; it must be refused, not wrapped round to
    // 4294967293.
    auto negative = framework::args::required<std::uint32_t>(
        framework::Invocation{"c", {{"n", -3}}, "main", 1, Responder(nullptr)}, "n");
    EXPECT_FALSE(negative);
    auto absent = framework::args::optional<std::string>(invocation, "pane");
    // Two layers: the outer one says that reading succeeded, the inner one is empty because the
    // key is absent.
    ASSERT_TRUE(absent);
    EXPECT_FALSE(absent->has_value());
    // The JSON integer 1 is accepted where a double is asked for.
    EXPECT_EQ(*framework::args::required<double>(invocation, "red"), 1.0);
}
