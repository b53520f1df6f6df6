/*
 * Checks the analysis_complete message in both directions: a result turned into a payload must
 * read back the same, and data of the wrong shape must still read, as an empty result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "analysis/analysis_result.h"

using namespace orvanta;

TEST(AnalysisResult, ReadsWhatItWroteAndNothingFromOtherEvents) {
    const AnalysisComplete sent{{"/p/b.jpg", "/p/a.jpg"}, true, 7};
    const auto payload = sent.payload();
    EXPECT_EQ(payload.event, "analysis_complete");
    EXPECT_EQ(*payload.data,
              (nlohmann::json{{"photos", {"/p/b.jpg", "/p/a.jpg"}}, {"cancelled", true}, {"processed", 7}}));
    const auto read = AnalysisComplete::read(payload);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->marked, sent.marked) << "the order of the run is kept";
    EXPECT_TRUE(read->cancelled);
    EXPECT_EQ(read->processed, 7u);

    // The event name is checked as well as the data: the same good data under another name, or
    // under no name, gives no result at all.
    EXPECT_FALSE(AnalysisComplete::read({"analysis_progress", payload.data}));
    EXPECT_FALSE(AnalysisComplete::read({std::nullopt, payload.data}));
}

TEST(AnalysisResult, DataOfTheWrongShapeReadsAsNoMarkedPhotos) {
    struct Case {
        const char* what;
        std::optional<nlohmann::json> data;
        PhotoList marked;
    };
    // The event name is right in each case, so a result must come back, with unusable parts
    // replaced one by one. In the mixed list only "/p/a.jpg" survives beside a number, a null and
    // an object, and a processed count of -3 reads as 0.
    const Case cases[] = {
        {"no data", std::nullopt, {}},
        {"data not an object", nlohmann::json::array({"/p/a.jpg"}), {}},
        {"no photos", nlohmann::json::object(), {}},
        {"photos not a list", nlohmann::json{{"photos", "/p/a.jpg"}}, {}},
        {"entries that are not texts", nlohmann::json{{"photos", {1, "/p/a.jpg", nullptr, {{"x", 1}}}}}, {"/p/a.jpg"}},
        {"counts of the wrong kind", nlohmann::json{{"cancelled", "yes"}, {"processed", -3}}, {}},
    };
    for (const auto& c : cases) {
        const auto read = AnalysisComplete::read({"analysis_complete", c.data});
        ASSERT_TRUE(read) << c.what;
        EXPECT_EQ(read->marked, c.marked) << c.what;
        EXPECT_FALSE(read->cancelled) << c.what;
        EXPECT_EQ(read->processed, 0u) << c.what;
    }
}
