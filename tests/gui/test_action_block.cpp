// The action block: enabled states against the photo list, the project and the
// view, what each button publishes, fixed colours in every theme, and labels.

#include <tuple>

#include <wx/statbox.h>

#include "side_panel_fixture.h"
#include "widgets/colour_button.h"
#include "widgets/right_panel_components/action_block.h"

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// select, reject, prev, next, as "1" enabled / "0" disabled.
std::string enabled_states(const ActionBlock* block) {
    std::string states;
    for (const ColourButton* b : {block->select_btn, block->reject_btn, block->prev_btn, block->next_btn}) {
        states += b->IsEnabled() ? '1' : '0';
    }
    return states;
}

}  // namespace

TEST_F(SidePanelTest, ActionButtonsFollowThePhotoListAndTheView) {
    ActionBlock* block = panel->actions;
    // No photos: nothing to step to, and select and reject publish nothing.
    EXPECT_EQ(enabled_states(block), "1100");
    press(block->select_btn);
    press(block->reject_btn);
    EXPECT_TRUE(recorder->requests.empty());

    open_photos();
    EXPECT_EQ(enabled_states(block), "1101") << "first photo";
    and_wait_for_load([] { AppEvents::photo_next(); });
    EXPECT_EQ(enabled_states(block), "1111") << "middle photo";
    and_wait_for_load([] { AppEvents::photo_next(); });
    EXPECT_EQ(enabled_states(block), "1110") << "last photo";

    const std::string photo = photo_manager->get_current_photo();
    // In an album other than the active one: selected in the project's sense.
    project->add_album("Other");
    project->add_selected_photo_2_album("Other", photo);
    AppEvents::photo_status_changed();
    EXPECT_EQ(enabled_states(block), "0110") << "selected into another album";

    project->add_rejected_photo(photo);
    AppEvents::photo_status_changed();
    EXPECT_EQ(enabled_states(block), "1010") << "rejected";

    project->remove_from_list("rejected", photo);
    project->add_to_list("review_required", photo);
    AppEvents::photo_status_changed();
    EXPECT_EQ(enabled_states(block), "1110") << "only marked for review";

    // Grid view: no stepping; select and reject act on the list's current photo.
    project->add_rejected_photo(photo);
    AppEvents::view_grid_toggle({true});
    EXPECT_EQ(enabled_states(block), "1100") << "grid view";
    recorder->clear();
    press(block->select_btn);
    press(block->reject_btn);
    EXPECT_EQ(recorder->requests, (std::vector<std::string>{"photo.select:" + photo, "photo.reject:" + photo}));
    AppEvents::view_grid_toggle({false});
    EXPECT_EQ(enabled_states(block), "1010");

    // A shown list of one photo: neither direction.
    and_wait_for_load([] { AppEvents::photo_filter_changed({PhotoViewOptions::REJECTED}); });
    ASSERT_EQ(photo_manager->n_viewable_photos(), 1);
    EXPECT_EQ(enabled_states(block), "1000") << "one rejected photo shown";
}

TEST_F(SidePanelTest, ActionButtonsPublishTheirRequests) {
    ActionBlock* block = panel->actions;
    open_photos();
    and_wait_for_load([] { AppEvents::photo_next(); });
    const std::string photo = photo_manager->get_current_photo();
    recorder->clear();
    for (ColourButton* b : {block->select_btn, block->reject_btn, block->copy_btn, block->skip_folder_btn,
                            block->next_btn, block->prev_btn}) {
        EXPECT_TRUE(press(b));
    }
    EXPECT_EQ(recorder->requests,
              (std::vector<std::string>{"photo.select:" + photo, "photo.reject:" + photo, "edit.copy",
                                        "photo.skip_folder", "photo.next", "photo.prev"}));
    // Copy and skip folder are never disabled.
    AppEvents::view_grid_toggle({true});
    EXPECT_TRUE(block->copy_btn->IsEnabled());
    EXPECT_TRUE(block->skip_folder_btn->IsEnabled());
}

TEST_F(SidePanelTest, ActionButtonsKeepTheirFixedColoursInEveryTheme) {
    ActionBlock* block = panel->actions;
    // The fills with their text: white, or charcoal on the light fills.
    const wxColour white = *wxWHITE;
    const wxColour charcoal("#212121");
    const std::vector<std::tuple<ColourButton*, wxColour, wxColour>> fixed = {
        {block->select_btn, wxColour("#4db34d"), charcoal},
        {block->reject_btn, wxColour("#cc3333"), white},
        {block->prev_btn, wxColour("#3359cc"), white},
        {block->next_btn, wxColour("#3359cc"), white},
        {block->copy_btn, wxColour("#46b9b9"), charcoal},
        {block->skip_folder_btn, wxColour("#dfaf20"), charcoal},
    };
    for (const std::string theme : {"dark", "light", "dark"}) {
        SCOPED_TRACE(theme);
        if (theme != app_config->theme()) switch_theme(theme);
        const ThemeSettings& record = get_theme_settings(theme);
        EXPECT_EQ(panel->GetBackgroundColour(), record.at("bg"));
        EXPECT_EQ(block->GetBackgroundColour(), record.at("bg"));
        EXPECT_EQ(block->frame_box()->GetForegroundColour(), record.at("fg"));
        for (const auto& [button, colour, text] : fixed) {
            EXPECT_EQ(button->GetBackgroundColour(), colour) << utf8(button->GetLabel());
            EXPECT_EQ(button->GetForegroundColour(), text) << utf8(button->GetLabel());
            EXPECT_GE(contrast_ratio(text, colour), 4.5) << utf8(button->GetLabel());
            EXPECT_EQ(button->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
        }
    }
    // Disabling dims the look but never changes the colours.
    EXPECT_FALSE(block->prev_btn->IsEnabled());
    EXPECT_EQ(block->prev_btn->GetBackgroundColour(), wxColour("#3359cc"));
    EXPECT_NE(block->prev_btn->face_colour(), wxColour("#3359cc"));
}

TEST_F(SidePanelTest, ActionBlockRelabelsInTheNewLanguage) {
    ActionBlock* block = panel->actions;
    EXPECT_EQ(utf8(block->frame_box()->GetLabel()), "Actions");
    EXPECT_EQ(utf8(block->next_btn->GetLabel()), "Next ▶");
    switch_language("ka");
    EXPECT_EQ(utf8(block->frame_box()->GetLabel()), get_text("ka", "actions_title"));
    EXPECT_EQ(utf8(block->select_btn->GetLabel()), "✓ ಆಯ್ಕೆ");
    EXPECT_EQ(utf8(block->skip_folder_btn->GetLabel()), get_text("ka", "skip_folder"));
    // Every label fits its button.
    for (ColourButton* b : {block->select_btn, block->reject_btn, block->prev_btn, block->next_btn,
                            block->copy_btn, block->skip_folder_btn}) {
        EXPECT_GE(b->GetSize().x, b->GetBestSize().x) << utf8(b->GetLabel());
    }
}
