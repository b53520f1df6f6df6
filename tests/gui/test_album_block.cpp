// The album block: the list against the project's albums, and each album
// command through the dialog interface, carried out by the real album controller.

#include <iostream>

#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/statbox.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/textctrl.h>

#include "screen_colours.h"
#include "side_panel_fixture.h"
#include "widgets/colour_button.h"
#include "widgets/colour_choice.h"
#include "widgets/right_panel_components/album_block.h"

using namespace orvanta;
using namespace orvanta::testing;

namespace {

std::vector<std::string> entries(const ColourChoice* choice) {
    std::vector<std::string> names;
    for (unsigned i = 0; i < choice->GetCount(); ++i) names.push_back(utf8(choice->GetString(i)));
    return names;
}

// Without the test for wxNOT_FOUND, no choice at all would look like an entry with an empty name.
std::string chosen(const ColourChoice* choice) {
    return choice->GetSelection() == wxNOT_FOUND ? "<none>" : utf8(choice->GetStringSelection());
}

using Names = std::vector<std::string>;

}  // namespace

// The whole round trip happens inside press(): the block publishes "album.add", the controller
// changes the project, and the list is filled again before press() returns. That is why nothing is
// pumped before the expectations.
TEST_F(SidePanelTest, AlbumListStartsWithDefaultAndAddsAlbums) {
    AlbumBlock* block = panel->album_block;
    EXPECT_EQ(utf8(block->frame_box()->GetLabel()), "Album Management");
    EXPECT_EQ(utf8(block->add_album_btn->GetLabel()), "Add Album");
    EXPECT_EQ(entries(block->album_choice), Names{"Default"});
    EXPECT_EQ(chosen(block->album_choice), "Default");

    // An empty field adds nothing.
    press(block->add_album_btn);
    EXPECT_TRUE(recorder->requests.empty());

    // The name goes out exactly as typed, untrimmed.
    block->album_name_txt->ChangeValue(" Trip ");
    press(block->add_album_btn);
    // The space after the colon belongs to the name; trimming anywhere on the way would lose it
    // here or in the list below.
    EXPECT_EQ(recorder->requests, Names{"album.add: Trip "});
    EXPECT_EQ(entries(block->album_choice), (Names{"Default", " Trip "}));
    EXPECT_EQ(chosen(block->album_choice), " Trip ");
    EXPECT_EQ(project->active_album(), " Trip ");
    EXPECT_TRUE(block->album_name_txt->IsEmpty());

    // An existing name: that album becomes chosen and active, without a message.
    block->album_name_txt->ChangeValue("Default");
    press(block->add_album_btn);
    // Still two entries: adding a duplicate chooses the existing album and does not append
    // another.
    EXPECT_EQ(entries(block->album_choice), (Names{"Default", " Trip "}));
    EXPECT_EQ(chosen(block->album_choice), "Default");
    EXPECT_EQ(project->active_album(), "Default");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SidePanelTest, ChoosingAnAlbumMakesItActiveAndRefreshesFollowTheProject) {
    AlbumBlock* block = panel->album_block;
    // The project is changed directly, past the controller, so the test itself publishes the event
    // that makes the block read the albums again.
    project->add_album("Trip");
    project->add_album("Work");
    AppEvents::album_list_updated();
    EXPECT_EQ(entries(block->album_choice), (Names{"Default", "Trip", "Work"}));
    EXPECT_EQ(chosen(block->album_choice), "Default");

    // Index 2 is "Work", after "Default" at 0 and "Trip" at 1.
    choose_entry(block->album_choice, 2, wxEVT_CHOICE);
    // The album controller, subscribed first, asks for the recompute from inside
    // the delivery of "album.set_active".
    EXPECT_EQ(recorder->requests, (Names{"photo.filter_changed:<none>", "album.set_active:Work"}));
    EXPECT_EQ(project->active_album(), "Work");

    // A refresh from the program chooses without publishing.
    recorder->clear();
    project->set_active_album("Trip");
    AppEvents::album_list_updated();
    EXPECT_EQ(chosen(block->album_choice), "Trip");
    // If filling the list published a choice, a plain refresh would set the active album and ask
    // for another recompute.
    EXPECT_TRUE(recorder->requests.empty());

    // An active album that names nothing: the first is chosen.
    project->set_active_album("Gone");
    AppEvents::album_list_updated();
    EXPECT_EQ(chosen(block->album_choice), "Default");

    // Loading a project rebuilds the list through "ui.refresh".
    const std::string file = (home.path() / "other.json").string();
    {
        // A second manager writes the file, so the albums checked below can come only from disk. A
        // new project starts with "Default", hence two entries after the load.
        ProjectManager other;
        other.add_album("Beach");
        other.set_active_album("Beach");
        other.set_project_path(file);
        ASSERT_TRUE(other.save_project());
    }
    // No event is published by the test here; the load itself leads to the refresh.
    ASSERT_TRUE(project->load_project(file));
    EXPECT_EQ(entries(block->album_choice), (Names{"Default", "Beach"}));
    EXPECT_EQ(chosen(block->album_choice), "Beach");
}

TEST_F(SidePanelTest, RenamingAsksForTheNewNameAndPublishesOnlyARealChange) {
    AlbumBlock* block = panel->album_block;
    struct RenameCase {
        std::optional<std::string> answer;
        std::vector<std::string> published;
    };
    // The order matters: the first three answers leave the album named "Default", so the fourth
    // still finds it as the old name. A cancel (no value) and an empty answer are separate cases
    // that both publish nothing.
    const RenameCase cases[] = {
        {std::nullopt, {}},                                     // cancelled
        {"", {}},                                               // empty
        {"Default", {}},                                        // unchanged
        {"Family", {"album.edit:Default>Family"}},              // renamed
    };
    for (const RenameCase& c : cases) {
        recorder->clear();
        dialogs.text_answers.push_back(c.answer);
        press(block->edit_album_btn);
        EXPECT_EQ(recorder->requests, c.published) << c.answer.value_or("<cancelled>");
    }
    // Four questions for four presses: the block asks first and judges the answer afterwards.
    ASSERT_EQ(dialogs.text_questions.size(), 4u);
    EXPECT_EQ(dialogs.text_questions[0].message, "Enter new name for album 'Default':");
    EXPECT_EQ(dialogs.text_questions[0].caption, "Rename Album");
    EXPECT_EQ(dialogs.text_questions[0].initial_value, "Default");
    EXPECT_EQ(entries(block->album_choice), Names{"Family"});
    EXPECT_EQ(chosen(block->album_choice), "Family");

    // A name already taken is refused by the album controller, with its message.
    block->album_name_txt->ChangeValue("Trip");
    press(block->add_album_btn);
    dialogs.text_answers.push_back("Family");
    // Adding "Trip" made it the chosen album, so this asks to rename "Trip" to "Family". The block
    // holds back just empty and unchanged names; a duplicate goes on to the controller, and list
    // and choice must stay as they were.
    press(block->edit_album_btn);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Error");
    EXPECT_EQ(entries(block->album_choice), (Names{"Family", "Trip"}));
    EXPECT_EQ(chosen(block->album_choice), "Trip");
}

TEST_F(SidePanelTest, DeletingProtectsTheAlbumNamedDefaultAndAsksFirst) {
    AlbumBlock* block = panel->album_block;
    // The block refuses by itself: it shows the error and sends no "album.delete", so the
    // controller is not involved. The protection goes by name, not by position, as the rename
    // below shows.
    press(block->delete_album_btn);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].message, "The 'Default' album cannot be deleted.");
    EXPECT_EQ(dialogs.messages[0].caption, "Error");
    EXPECT_EQ(dialogs.messages[0].style, wxOK | wxICON_ERROR);
    EXPECT_TRUE(recorder->requests.empty());

    // Renamed, the former "Default" may go; No (the default answer) keeps it.
    dialogs.text_answers.push_back("Old");
    press(block->edit_album_btn);
    block->album_name_txt->ChangeValue("Trip");
    press(block->add_album_btn);
    // Adding "Trip" moved the choice to it, so "Old" at index 0 is chosen again. That publishes
    // requests of its own, which is why the recorder is cleared afterwards.
    choose_entry(block->album_choice, 0, wxEVT_CHOICE);
    ASSERT_EQ(chosen(block->album_choice), "Old");
    recorder->clear();

    dialogs.message_answers.push_back(wxNO);
    press(block->delete_album_btn);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].message, "Are you sure you want to delete the album 'Old'?");
    EXPECT_EQ(dialogs.messages[1].caption, "Confirm Delete");
    // With wxNO_DEFAULT a hasty Enter keeps the album.
    EXPECT_EQ(dialogs.messages[1].style, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    EXPECT_TRUE(recorder->requests.empty());
    EXPECT_EQ(entries(block->album_choice), (Names{"Old", "Trip"}));

    dialogs.message_answers.push_back(wxYES);
    press(block->delete_album_btn);
    EXPECT_EQ(recorder->requests, Names{"album.delete:Old"});
    EXPECT_EQ(entries(block->album_choice), Names{"Trip"});
    EXPECT_EQ(chosen(block->album_choice), "Trip");
    // The choice shown and the project's active album have to move on together; otherwise the next
    // selected photo would be meant for an album that is gone.
    EXPECT_EQ(project->active_album(), "Trip");

    // With the list empty, the same message as for "Default".
    dialogs.message_answers.push_back(wxYES);
    // "Trip" is the last album. Its deletion is allowed, which leaves the list empty and without a
    // choice for the next press.
    press(block->delete_album_btn);
    EXPECT_TRUE(block->album_choice->IsEmpty());
    press(block->delete_album_btn);
    EXPECT_EQ(dialogs.messages.back().message, "The 'Default' album cannot be deleted.");
}

TEST_F(SidePanelTest, RemovingThePhotoFromTheChosenAlbumNeedsACurrentPhoto) {
    AlbumBlock* block = panel->album_block;
    press(block->remove_photo_btn);
    EXPECT_TRUE(recorder->requests.empty());

    open_photos();
    const std::string photo = photo_manager->get_current_photo();
    // Puts the photo into the active album first, so that the removal has something to remove and
    // is_selected() turning false proves it was carried out.
    project->add_active_album_photo(photo);
    recorder->clear();
    press(block->remove_photo_btn);
    ASSERT_EQ(recorder->requests, Names{"album.remove_photo:Default|" + photo});
    EXPECT_FALSE(project->is_selected(photo));
}

TEST_F(SidePanelTest, TheAlbumListIsADropDownInTheThemesColours) {
    AlbumBlock* block = panel->album_block;
    // wx reads a single "&" in a label as a shortcut mark. The name has to be escaped in the
    // pop-up to come back whole as "Trip & Co" further down.
    project->add_album("Trip & Co");
    project->set_active_album("Trip & Co");
    AppEvents::album_list_updated();
    for (const std::string theme : {"light", "dark"}) {
        for (const std::string language : {"en", "ka"}) {
            SCOPED_TRACE(theme + " " + language);
            switch_theme(theme);
            switch_language(language);
            const ThemeSettings& record = get_theme_settings(theme);
            EXPECT_EQ(block->album_choice->GetBackgroundColour(), record.at("btn_bg"));
            EXPECT_EQ(block->album_choice->GetForegroundColour(), record.at("btn_fg"));
            EXPECT_EQ(block->album_choice->GetSize().y, AlbumBlock::BUTTON_HEIGHT);
            // As drawn: the face in "btn_bg" (not the desktop's own colours), the
            // chosen album's name readable on it.
            const wxImage shot(save_screenshot(frame, "album_dropdown_" + theme + "_" + language));
            wxRect face = area_in_shot(frame, block->album_choice);
            // Takes four pixels off each side so that the border does not enter the measured
            // colours.
            face.Deflate(4);
            const MeasuredText measured = measure_text(shot, face);
            EXPECT_EQ(measured.background, record.at("btn_bg"));
            // The same bound that the action buttons' text is held to.
            EXPECT_GE(measured.ratio, 4.5);
            std::cout << "album drop-down, " << theme << ", " << language << ": contrast " << measured.ratio
                      << ":1\n";
        }
    }

    // The pop-up lists the albums as they are named, the chosen one marked.
    const std::unique_ptr<wxMenu> popup = block->album_choice->create_popup();
    // The menu is built without being opened, so it can be read without a nested event loop. The
    // count is asserted because positions 0 and 1 are used next.
    ASSERT_EQ(popup->GetMenuItemCount(), 2u);
    EXPECT_EQ(utf8(popup->FindItemByPosition(1)->GetItemLabelText()), "Trip & Co");
    EXPECT_TRUE(popup->FindItemByPosition(1)->IsChecked());
    EXPECT_FALSE(popup->FindItemByPosition(0)->IsChecked());
}

TEST_F(SidePanelTest, ClickingTheAlbumListOpensItsEntriesAndAChoiceMakesTheAlbumActive) {
    AlbumBlock* block = panel->album_block;
    project->add_album("Trip");
    project->set_active_album("Default");
    AppEvents::album_list_updated();
    recorder->clear();
    // The pop-up runs its own event loop; the keys choose its second entry.
    wxTimer keys;
    int step = 0;
    // In screen coordinates, as the simulated mouse needs them.
    const wxRect list = block->album_choice->GetScreenRect();
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxUIActionSimulator sim;
        if (step == 0) save_screen_area(wxRect(list.x - 10, list.y - 10, 400, 140), "album_dropdown_open");
        // The first and second ticks send Down, which goes to entry one and then entry two,
        // "Trip". The third sends Return and stops the timer. The screenshot is taken on the first
        // tick, before a key has moved the mark.
        if (++step <= 2) {
            sim.Char(WXK_DOWN);
        } else {
            sim.Char(WXK_RETURN);
            keys.Stop();
        }
    });
    // Started before the click, because the open pop-up holds up the code that follows. The first
    // tick comes after 400 ms and 100 ms pass before the click, which leaves about 300 ms for the
    // pop-up to open.
    keys.Start(400);
    wxUIActionSimulator().MouseMove(list.GetLeft() + 20, list.GetTop() + list.height / 2);
    pump_for(std::chrono::milliseconds(100));
    wxUIActionSimulator().MouseClick();
    ASSERT_TRUE(pump_until([&] { return !recorder->requests.empty(); }, std::chrono::milliseconds(5000)))
        << "nothing was chosen from the pop-up";
    keys.Stop();
    // The album controller asks for the recompute from inside "album.set_active".
    EXPECT_EQ(recorder->requests, (Names{"photo.filter_changed:<none>", "album.set_active:Trip"}));
    EXPECT_EQ(chosen(block->album_choice), "Trip");
    EXPECT_EQ(project->active_album(), "Trip");
}

TEST_F(SidePanelTest, AlbumButtonsKeepTheirColoursInEveryTheme) {
    AlbumBlock* block = panel->album_block;
    for (const std::string theme : {"light", "dark"}) {
        switch_theme(theme);
        const ThemeSettings& record = get_theme_settings(theme);
        EXPECT_EQ(block->add_album_btn->GetBackgroundColour(), record.at("btn_primary")) << theme;
        EXPECT_EQ(block->add_album_btn->GetForegroundColour(), record.at("btn_fg")) << theme;
        for (ColourButton* b : {block->remove_photo_btn, block->edit_album_btn, block->delete_album_btn}) {
            EXPECT_EQ(b->GetBackgroundColour(), record.at("btn_bg")) << theme;
            EXPECT_EQ(b->GetForegroundColour(), record.at("btn_fg")) << theme;
            // A fixed size, so the three sign buttons neither grow nor shrink with the font or the
            // label.
            EXPECT_EQ(b->GetSize(), wxSize(32, 28));
        }
        EXPECT_EQ(block->add_album_btn->GetSize().y, 28);
        EXPECT_EQ(block->frame_box()->GetForegroundColour(), record.at("fg"));
    }
    // These labels are signs, not words, so they have no translation; the edit button is checked
    // again after the language switch below. U+FE0F asks for the emoji form of the character
    // before it.
    EXPECT_EQ(utf8(block->remove_photo_btn->GetLabel()), "\u2013");
    EXPECT_EQ(utf8(block->edit_album_btn->GetLabel()), "\u270F\uFE0F");
    EXPECT_EQ(utf8(block->delete_album_btn->GetLabel()), "\U0001F5D1\uFE0F");

    switch_language("ka");
    EXPECT_EQ(utf8(block->frame_box()->GetLabel()), get_text("ka", "album_management_title"));
    EXPECT_EQ(utf8(block->add_album_btn->GetLabel()), get_text("ka", "add_album"));
    EXPECT_EQ(utf8(block->edit_album_btn->GetLabel()), "\u270F\uFE0F");
}
