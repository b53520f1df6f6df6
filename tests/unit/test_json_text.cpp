// The shared JSON reading rules, at the edges that the readers' own tests do
// not reach.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utils/json_text.h"

using namespace orvanta;

namespace {

std::string nested_lists(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string nested_objects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 1; i < depth; ++i) text += "{\"a\": ";
    return text + "{}" + std::string(depth - 1, '}');
}

// `depth` levels in all: the top-level object and depth-1 lists under "x".
std::string nested_under_key(std::size_t depth) { return "{\"x\": " + nested_lists(depth - 1) + "}"; }

}  // namespace

TEST(JsonText, NestingIsAcceptedUpToTheLimitAndRefusedPastIt) {
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    };
    const std::vector<Case> cases = {
        {"lists at the limit", nested_lists(MAX_JSON_DEPTH), true},
        {"lists one past the limit", nested_lists(MAX_JSON_DEPTH + 1), false},
        {"under a key at the limit", nested_under_key(MAX_JSON_DEPTH), true},
        {"under a key one past the limit", nested_under_key(MAX_JSON_DEPTH + 1), false},
        {"far past the limit", nested_under_key(200000), false},
        {"objects at the limit", nested_objects(MAX_JSON_DEPTH), true},
        {"objects one past the limit", nested_objects(MAX_JSON_DEPTH + 1), false},
        {"brackets inside a string do not count", "{\"x\": \"" + nested_lists(5000) + "\"}", true},
        {"escaped quotes keep the string open", "[\"\\\"" + std::string(5000, '[') + "\\\\\"]", true},
        {"deep sibling lists one after another",
         "[" + nested_lists(MAX_JSON_DEPTH - 1) + "," + nested_lists(MAX_JSON_DEPTH - 1) + "]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonReadResult result = parse_json_text(c.text);
        EXPECT_EQ(result.status == JsonReadStatus::ok, c.parses) << result.error;
        // Each refused text is valid JSON but for its depth: the depth is the reason given.
        if (!c.parses) EXPECT_EQ(result.error, "arrays and objects nest deeper than 512 levels");
    }
    // A value at the limit survives what the readers do with it next.
    const JsonReadResult deep = parse_json_text(nested_under_key(MAX_JSON_DEPTH));
    ASSERT_EQ(deep.status, JsonReadStatus::ok);
    const OrderedJson copy = deep.value;
    EXPECT_EQ(copy, deep.value);
    EXPECT_EQ(parse_json_text(dump_json_file_text(copy)).value, deep.value);
}
