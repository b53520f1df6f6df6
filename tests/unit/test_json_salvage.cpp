// What is read back from a damaged JSON text: only members that were whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utils/json_salvage.h"

using namespace orvanta;

TEST(JsonSalvage, OnlyMembersReadWholeBeforeTheDamageAreTaken) {
    struct Case {
        const char* name;
        std::string text;
        std::string members;  // the result, as compact JSON
    };
    const std::vector<Case> cases = {
        {"whole", R"({"a": 1, "b": [2, {"c": null}]})", R"({"a":1,"b":[2,{"c":null}]})"},
        {"comma missing", R"({"a": 1, "b": "x" "c": 3})", R"({"a":1})"},
        {"comma before the brace", "{\"a\": 1, \"b\": [true],\n}", R"({"a":1,"b":[true]})"},
        {"comma before a nested bracket", R"({"a": 1, "b": [2,], "c": 3})", R"({"a":1})"},
        // The closing quote lost: the next member's text ends up in the value, which is not taken.
        {"quote missing", R"({"a": "/x/y.json, "b": [1], "c": 2})", "{}"},
        {"typo in a nested value", R"({"a": 1, "b": {"c": tru}, "d": 4})", R"({"a":1})"},
        {"text after the object", R"({"a": 1} x)", R"({"a":1})"},
        {"cut off", R"({"a": 1, "b": [1, 2)", R"({"a":1})"},
        {"not an object", R"([1, 2, x])", "{}"},
        {"empty", "", "{}"},
        {"nested too deep", "{\"a\": 1, \"b\": " + std::string(600, '[') + std::string(600, ']') + "}",
         R"({"a":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(whole_members_before_error(c.text).dump(), c.members);
    }
}

TEST(JsonSalvage, BytesEscapedInFileNamesComeBack) {
    const OrderedJson members = whole_members_before_error(R"({"p": "caf\udce9.json", "q": })");
    ASSERT_TRUE(members.contains("p"));
    EXPECT_EQ(members["p"].get<std::string>(), "caf\xe9.json");
    EXPECT_FALSE(members.contains("q"));
}
