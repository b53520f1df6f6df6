// The view options block: filter choices, the preview topics, the grid toggle
// and its label, language and theme.

#include <wx/radiobox.h>
#include <wx/statbox.h>

#include "side_panel_fixture.h"
#include "widgets/colour_button.h"
#include "widgets/right_panel_components/view_options_block.h"

using namespace orvanta;
using namespace orvanta::testing;

// Choosing an entry must publish one filter request and leave the view state on that filter.
TEST_F(SidePanelTest, FilterChoicesPublishTheirFilterOnce) {
    ViewOptionsBlock* block = panel->view_options_block;
    wxRadioBox* radio = block->view_radiobox;
    EXPECT_EQ(utf8(block->frame_box()->GetLabel()), "View Options");
    EXPECT_EQ(utf8(radio->GetLabel()), "View Mode");
    // An assertion, since the loop below reads the entries 0 to 4 by index.
    ASSERT_EQ(radio->GetCount(), 5u);
    const char* texts[] = {"All", "Selected", "Rejected", "Pending", "Review Required"};
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(utf8(radio->GetString(i)), texts[i]);
    EXPECT_EQ(radio->GetColumnCount(), 3u);
    EXPECT_TRUE(radio->HasFlag(wxRA_SPECIFY_COLS));
    EXPECT_EQ(radio->GetSelection(), 0);

    // The entries and ALL_PHOTO_VIEW_OPTIONS must keep the same order, because the index is what
    // links them. Index 0 is already selected at the start, and choosing it must publish all the
    // same.
    for (int index = 0; index < 5; ++index) {
        recorder->clear();
        choose_entry(radio, index, wxEVT_RADIOBOX);
        const auto filter = ALL_PHOTO_VIEW_OPTIONS[static_cast<std::size_t>(index)];
        // The whole list is compared, so a second request would fail as well as a missing one.
        // That is why the recorder is cleared before each choice.
        EXPECT_EQ(recorder->requests, std::vector<std::string>{"photo.filter_changed:" + std::string(to_string(filter))});
        EXPECT_EQ(ui_state.photo_view_type(), filter);
    }
}

// The preview topics come from outside the radio box, so the block has to move the selection and
// also request the filter.
TEST_F(SidePanelTest, PreviewTopicsMoveTheChoiceAndApplyIt) {
    wxRadioBox* radio = panel->view_options_block->view_radiobox;
    struct PreviewCase {
        void (*publish)(const NoPayload&);
        int index;
        const char* filter;
    };
    // Each case lands on another entry than the one before it. Show all comes last, so it has to
    // move the selection from 4 back to 0 rather than find it there.
    const PreviewCase cases[] = {
        {&AppEvents::view_preview_selected, 1, "SELECTED"}, {&AppEvents::view_preview_rejected, 2, "REJECTED"},
        {&AppEvents::view_preview_pending, 3, "PENDING"},   {&AppEvents::view_preview_review, 4, "REVIEW_REQUIRED"},
        {&AppEvents::view_show_all, 0, "ALL"},
    };
    for (const PreviewCase& c : cases) {
        recorder->clear();
        c.publish({});
        EXPECT_EQ(radio->GetSelection(), c.index) << c.filter;
        // In wxWidgets, moving a radio box's selection from code sends no event, so the request
        // must come from handling the topic, and it must come once.
        EXPECT_EQ(recorder->requests, std::vector<std::string>{std::string("photo.filter_changed:") + c.filter});
    }

    // "Preview Selected" shows the active album's photos.
    open_photos();
    // The third photo is used, which is not the one a freshly opened folder shows first.
    project->add_active_album_photo(photo_paths[2]);
    and_wait_for_load([] { AppEvents::view_preview_selected(); });
    // The scan's own list may land first; the filter's list follows it.
    EXPECT_TRUE(pump_until([&] { return photo_manager->viewable_photos() == PhotoList{photo_paths[2]}; }));
}

// The button's label names the view a press leads to, not the one on show: "Grid View" stands
// there while a single photo is visible.
TEST_F(SidePanelTest, GridToggleRequestsTheOtherViewAndFollowsTheViewState) {
    ViewOptionsBlock* block = panel->view_options_block;
    EXPECT_EQ(utf8(block->grid_toggle_btn->GetLabel()), "Grid View");
    press(block->grid_toggle_btn);
    EXPECT_EQ(recorder->requests, std::vector<std::string>{"view.grid:true"});
    EXPECT_TRUE(ui_state.is_grid_view());
    EXPECT_EQ(utf8(block->grid_toggle_btn->GetLabel()), "Single View");

    // Switching language while the grid shows.
    choose_entry(block->view_radiobox, 2, wxEVT_RADIOBOX);
    // The entry chosen just before, index 2, must survive the relabelling of the radio box, and
    // the button must keep its grid-state label in the new language.
    switch_language("ka");
    EXPECT_EQ(utf8(block->grid_toggle_btn->GetLabel()), get_text("ka", "single_view_btn"));
    EXPECT_EQ(block->view_radiobox->GetSelection(), 2);
    EXPECT_EQ(utf8(block->view_radiobox->GetString(4)), get_text("ka", "view_review_required"));
    EXPECT_EQ(utf8(block->view_radiobox->GetLabel()), get_text("ka", "view_mode_title"));
    EXPECT_EQ(utf8(block->frame_box()->GetLabel()), get_text("ka", "view_options_title"));
    // The expectations that follow compare with English literals.
    switch_language("en");

    // Drops the filter request made by the radio box above, so that only the toggle's request is
    // left to compare.
    recorder->clear();
    press(block->grid_toggle_btn);
    EXPECT_EQ(recorder->requests, std::vector<std::string>{"view.grid:false"});
    EXPECT_EQ(utf8(block->grid_toggle_btn->GetLabel()), "Grid View");

    // The label comes from the view state, which the photo list controller set,
    // not from the payload: opening a photo from the grid ends with is_grid false.
    AppEvents::view_grid_toggle({true});
    EXPECT_EQ(utf8(block->grid_toggle_btn->GetLabel()), "Single View");
    AppEvents::view_grid_toggle({false});
    EXPECT_EQ(utf8(block->grid_toggle_btn->GetLabel()), "Grid View");
}

// Each colour is read right after the switch, with no other topic in between. The radio box is
// checked for both of its colours, and the toggle uses the button pair instead of "fg" and "bg".
TEST_F(SidePanelTest, ViewOptionsRecolourAtOnce) {
    ViewOptionsBlock* block = panel->view_options_block;
    for (const std::string theme : {"light", "dark"}) {
        switch_theme(theme);
        const ThemeSettings& record = get_theme_settings(theme);
        EXPECT_EQ(block->GetBackgroundColour(), record.at("bg")) << theme;
        EXPECT_EQ(block->frame_box()->GetForegroundColour(), record.at("fg")) << theme;
        EXPECT_EQ(block->view_radiobox->GetForegroundColour(), record.at("fg")) << theme;
        EXPECT_EQ(block->view_radiobox->GetBackgroundColour(), record.at("bg")) << theme;
        EXPECT_EQ(block->grid_toggle_btn->GetBackgroundColour(), record.at("btn_bg")) << theme;
        EXPECT_EQ(block->grid_toggle_btn->GetForegroundColour(), record.at("btn_fg")) << theme;
    }
}
