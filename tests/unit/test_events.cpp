/*
 * Exercises the process-wide event bus through its typed layer: a handler is registered with
 * AppEventSubscriptions, an event is sent with the matching AppEvents call, and the test looks at
 * what the handler recorded. Delivery is synchronous, so results are checked right after the send
 * with no waiting. Handlers stay registered while the EventSubscriptions object that collected
 * them lives. Since the bus is one shared instance, the fixture empties it around each test.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "events.h"

using namespace orvanta;

namespace {

class EventsTest : public ::testing::Test {
protected:
    // Cleared before as well as after, so a handler left on the bus by another test in the same
    // process can't add calls here.
    void SetUp() override { EventBus::instance().clear(); }
    void TearDown() override { EventBus::instance().clear(); }
};

}  // namespace

TEST_F(EventsTest, TopicTableHoldsEveryTopicOnceWithItsConstant) {
    const auto& topics = all_topic_strings();
    // 50 designed topics plus "photo.skip_folder" of the side panel's Skip Folder,
    // "photo.select_refused", a select with no album to go into, and "edit.undo"
    // and "edit.redo", "tools.write_sidecars".
    EXPECT_EQ(topics.size(), 62u);
    // A set drops duplicates, so equal sizes mean no topic string is listed twice.
    EXPECT_EQ(std::set<std::string>(topics.begin(), topics.end()).size(), topics.size());
    EXPECT_STREQ(TOPICS::FILE_SAVE_AS, "file.save_as");
    EXPECT_STREQ(TOPICS::GRID_OPEN_PHOTO, "grid.open.photo");
    EXPECT_STREQ(TOPICS::VIEW_GRID_TOGGLE, "view.grid");
    // The constant's name doesn't spell its topic, so the pair is pinned here; renaming either
    // side alone fails the test.
    EXPECT_STREQ(TOPICS::VIEW_MOUSE_CONTROL_TOGGLE, "mouse_controls.changed");
    EXPECT_STREQ(TOPICS::GRID_REMOVE_CHECKED_FROM_ALBUM, "grid.remove_checked");
    EXPECT_STREQ(TOPICS::PROJECT_LOADED, "project.loaded");
    EXPECT_EQ(topics.front(), "file.new");
    EXPECT_EQ(topics.back(), "task.event");
}

TEST_F(EventsTest, SubscribersRunInOrderAndNestedTopicsCompleteFirst) {
    std::vector<std::string> calls;
    // Declared after the vector its handlers write to, so it is destroyed first and no handler
    // outlives what it captured by reference.
    EventSubscriptions subs;
    subs += AppEventSubscriptions::view_grid_toggle([&](const GridPayload&) {
        calls.push_back("controller");
        // Publishes from inside a handler: "grid" and "panel" both run before this call returns,
        // and only then does the outer delivery go on to "view".
        AppEvents::photo_list_updated();
    });
    subs += AppEventSubscriptions::photo_list_updated([&](const NoPayload&) { calls.push_back("grid"); });
    subs += AppEventSubscriptions::photo_list_updated([&](const NoPayload&) { calls.push_back("panel"); });
    subs += AppEventSubscriptions::view_grid_toggle([&](const GridPayload&) { calls.push_back("view"); });

    AppEvents::view_grid_toggle({.is_grid = true});
    EXPECT_EQ(calls, (std::vector<std::string>{"controller", "grid", "panel", "view"}));
}

TEST_F(EventsTest, MissingValuesAreToldFromGivenOnes) {
    std::vector<std::optional<std::string>> paths;
    std::vector<std::optional<bool>> grids;
    EventSubscriptions subs;
    subs += AppEventSubscriptions::file_open([&](const PathPayload& p) { paths.push_back(p.path); });
    subs += AppEventSubscriptions::view_grid_toggle([&](const GridPayload& p) { grids.push_back(p.is_grid); });

    AppEvents::file_open();
    AppEvents::file_open({.path = ""});
    AppEvents::file_open({.path = "/p.json"});
    AppEvents::view_grid_toggle();
    AppEvents::view_grid_toggle({.is_grid = false});

    ASSERT_EQ(paths.size(), 3u);
    EXPECT_FALSE(paths[0].has_value());
    EXPECT_EQ(paths[1], std::optional<std::string>(""));
    EXPECT_EQ(paths[2], std::optional<std::string>("/p.json"));
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_FALSE(grids[0].has_value());
    // A given false must arrive as a value; a handler testing only the truth of the optional's
    // content would confuse it with the absent case above.
    EXPECT_EQ(grids[1], std::optional<bool>(false));
}

TEST_F(EventsTest, UpdateProgressCarriesItsRequiredValue) {
    std::optional<int> value;
    // Starts with text so that the later check proves the handler overwrote it with an absent
    // message.
    std::optional<std::string> message = "unset";
    EventSubscriptions subs;
    subs += AppEventSubscriptions::update_progress([&](const UpdateProgressPayload& p) {
        value = p.value;
        message = p.message;
    });
    AppEvents::update_progress(UpdateProgressPayload(66));
    EXPECT_EQ(value, 66);
    EXPECT_FALSE(message.has_value());
    // Checked at compile time: the payload can't be built without its value.
    static_assert(!std::is_default_constructible_v<UpdateProgressPayload>);
}

TEST_F(EventsTest, TopicsMatchWholeNamesOnly) {
    int open_photo = 0;
    EventSubscriptions subs;
    subs += AppEventSubscriptions::grid_open_photo([&](const IndexPayload&) { ++open_photo; });
    AppEvents::grid_remove_checked_from_album({.photos = PhotoList{"a"}});
    EXPECT_EQ(open_photo, 0);
    // A leading part of "grid.open.photo"; the count of 1 below shows that it didn't reach that
    // topic's handler.
    EventBus::instance().publish("grid.open", nullptr);  // nobody listens: no effect
    AppEvents::grid_open_photo({.index = 2});
    EXPECT_EQ(open_photo, 1);
    AppEvents::help_show_shortcuts();  // no subscriber is not an error
}

TEST_F(EventsTest, WithdrawnSubscribersAreNotCalledEvenMidDelivery) {
    int first = 0, second = 0;
    // Held by pointer so the first handler can destroy it while photo_next is still being
    // delivered.
    auto owner = std::make_unique<EventSubscriptions>();
    EventSubscriptions subs;
    subs += AppEventSubscriptions::photo_next([&](const NoPayload&) {
        ++first;
        owner.reset();  // the second subscriber's owner goes away during delivery
    });
    *owner += AppEventSubscriptions::photo_next([&](const NoPayload&) { ++second; });

    AppEvents::photo_next();
    AppEvents::photo_next();
    // The first send runs one handler and drops the other; the second finds only the first, where
    // resetting the empty pointer does nothing. Hence 2 and 0, with one subscriber left.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(EventBus::instance().subscriber_count(TOPICS::PHOTO_NEXT), 1u);

    const Subscription extra = AppEventSubscriptions::photo_next([&](const NoPayload&) { ++second; });
    // This subscription was not added to a collection, so it is withdrawn by hand, using both its
    // id and its topic.
    AppEventSubscriptions::unsubscribe(extra.id, extra.topic);
    AppEvents::photo_next();
    EXPECT_EQ(second, 0);
}
