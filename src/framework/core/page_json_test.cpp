// Reading page JSON with a bound on nesting.
#include "framework/page_json.h"

#include <gtest/gtest.h>

#include <string>

namespace framework {
namespace {

// Two levels give {"a":{"a":1}}, and zero levels give the bare 1.
std::string nested_objects(std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += "{\"a\":";
    text += "1";
    text.append(levels, '}');
    return text;
}

std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(PageJson, NestingUpToTheBoundIsReadWhole) {
    // No bound is passed, so the default applies: 512 is the last depth accepted, and the next
    // test shows 513 refused.
    for (std::size_t levels : {1u, 511u, 512u}) {
        auto value = parse_page_json(nested_objects(levels));
        ASSERT_TRUE(value.has_value()) << levels;
        // Walks down by pointer, without copying subtrees, until the first value that is not an
        // object.
        const nlohmann::json* at = &*value;
        std::size_t depth = 0;
        while (at->is_object()) at = &(*at)["a"], ++depth;
        EXPECT_EQ(depth, levels);
        EXPECT_EQ(*at, 1);
        // A copy and a dump of the deepest allowed value are what handlers may do with it.
        nlohmann::json copy = *value;
        // dump() writes no spaces, just like nested_objects, so equal sizes mean that no level was
        // lost: one level is {"a":1}, 7 characters both times.
        EXPECT_EQ(copy.dump().size(), nested_objects(levels).size());
    }
}

TEST(PageJson, DeeperNestingIsRefusedWithoutBuildingIt) {
    struct Case {
        const char* name;
        std::string text;
    };
    // 513 tests the edge, and the huge inputs show that depth in the text does not become depth in
    // the parser. The text that is never closed must give TooDeep, not Invalid, which proves that
    // parsing stops before it reaches the missing end.
    const Case cases[] = {
        {"513 objects", nested_objects(513)},
        {"513 arrays", nested_arrays(513)},
        {"100,000 objects", nested_objects(100000)},
        {"1,000,000 arrays", nested_arrays(1000000)},
        {"deep inside an unused key", "{\"path\":\"/tmp\",\"extra\":" + nested_objects(100000) + "}"},
        {"deep and never closed", std::string(1000000, '[')},
    };
    for (const Case& c : cases) {
        auto value = parse_page_json(c.text);
        ASSERT_FALSE(value.has_value()) << c.name;
        EXPECT_EQ(value.error(), PageJsonFailure::TooDeep) << c.name;
    }
}

TEST(PageJson, SiblingsDoNotAddUpToDepth) {
    std::string text = "[";
    // The depth peaks at 301, the outer array plus 300, though 600,001 arrays are opened in all. A
    // count that was not lowered on closing would pass 512 within the second element.
    for (int i = 0; i < 2000; ++i) text += (i ? "," : "") + nested_arrays(300);
    text += "]";
    EXPECT_TRUE(parse_page_json(text).has_value());
}

TEST(PageJson, BrokenTextIsInvalid) {
    // The byte 0xff cannot occur in UTF-8, so the third text fails on its encoding although its
    // structure is sound.
    for (std::string text : {std::string(""), std::string("{not json"), std::string("{\"a\":\"\xff\"}"),
                             std::string("{} trailing"), std::string("{\"a\":1,}")}) {
        auto value = parse_page_json(text);
        ASSERT_FALSE(value.has_value()) << text;
        EXPECT_EQ(value.error(), PageJsonFailure::Invalid) << text;
    }
}

TEST(PageJson, TheBoundCanBeNarrowed) {
    EXPECT_TRUE(parse_page_json("[[1]]", 2).has_value());
    EXPECT_EQ(parse_page_json("[[[1]]]", 2).error(), PageJsonFailure::TooDeep);
    // Only containers count, so even a bound of 0 lets a plain number through.
    EXPECT_TRUE(parse_page_json("7", 0).has_value());
}

}  // namespace
}  // namespace framework
