// The directory block: folder labels with their tooltips, the folder choosers
// and what they publish, the language switch and long paths.

#include <algorithm>

#include <wx/image.h>
#include <wx/statbox.h>
#include <wx/uiaction.h>

#include "screen_colours.h"
#include "side_panel_fixture.h"
#include "widgets/colour_button.h"
#include "widgets/path_label.h"
#include "widgets/right_panel_components/action_block.h"
#include "widgets/right_panel_components/album_block.h"
#include "widgets/right_panel_components/directory_block.h"
#include "widgets/right_panel_components/stats_block.h"
#include "widgets/right_panel_components/status_block.h"
#include "widgets/right_panel_components/view_options_block.h"

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// One row describes one folder chooser. The button and label are pointers to members, so a row
// needs no panel to exist and is applied to a block later with block->*c.button.
struct FolderCase {
    const char* name;
    ColourButton* DirectoryBlock::*button;
    PathLabel* DirectoryBlock::*label;
    const char* dialog_title;
    // The recorder notes a request as topic, colon, folder, so this is the part before the colon.
    const char* topic;
    const char* not_set;
};

// The titles and not-set texts are the English ones, so the loop over these rows needs a panel in
// English. The name is more than a trace label: it also picks the project setter in the test
// below.
const FolderCase FOLDER_CASES[] = {
    {"source", &DirectoryBlock::source_btn, &DirectoryBlock::source_label, "Choose a source directory",
     "project.set_source", "Source: Not set"},
    {"destination", &DirectoryBlock::dest_btn, &DirectoryBlock::dest_label, "Choose a destination directory",
     "project.set_destination", "Destination: Not set"},
};

}  // namespace

// Each folder goes through the same steps: chooser cancelled, folder chosen and published, folder
// stored by the test in place of the main window, label updated.
TEST_F(SidePanelTest, DirectoryLabelsFollowTheProjectOnlyAfterTheFolderIsStored) {
    DirectoryBlock* block = panel->dir_block;
    EXPECT_EQ(utf8(block->frame_box()->GetLabel()), "Directories");
    for (const FolderCase& c : FOLDER_CASES) {
        SCOPED_TRACE(c.name);
        PathLabel* label = block->*c.label;
        EXPECT_EQ(utf8(label->GetLabel()), c.not_set);
        EXPECT_TRUE(label->GetToolTipText().empty());

        // Cancelled: nothing is published.
        recorder->clear();
        // The answer is queued before the press because the chooser is asked while the press is
        // being handled. An empty optional stands for a cancelled dialog.
        dialogs.directory_answers.push_back(std::nullopt);
        ASSERT_TRUE(press(block->*c.button));
        EXPECT_EQ(dialogs.titles.back(), c.dialog_title);
        EXPECT_TRUE(recorder->requests.empty());

        const std::string folder = (home.path() / (std::string(c.name) + "_folder")).string();
        dialogs.directory_answers.push_back(folder);
        ASSERT_TRUE(press(block->*c.button));
        // Exactly one, since the recorder was cleared at the top of the pass and the cancelled
        // chooser added nothing.
        ASSERT_EQ(recorder->requests.size(), 1u);
        EXPECT_EQ(recorder->requests[0], std::string(c.topic) + ":" + folder);
        // The block does not store the folder: the label waits for the main window.
        EXPECT_EQ(utf8(label->GetLabel()), c.not_set);

        if (std::string(c.name) == "source") {
            project->set_source_directory(folder);
        } else {
            project->set_destination_directory(folder);
        }
        // The event carries no path, so the block has to read the folder from the project; the
        // setter must therefore come first.
        AppEvents::project_paths_changed();
        EXPECT_EQ(utf8(label->GetLabel()), folder);
        EXPECT_EQ(utf8(label->GetToolTipText()), folder);
    }

    // A project load ("ui.refresh") shows the loaded folders; an empty one goes
    // back to the not-set text without a tooltip.
    project->set_source_directory("");
    AppEvents::ui_refresh();
    EXPECT_EQ(utf8(block->source_label->GetLabel()), "Source: Not set");
    EXPECT_TRUE(block->source_label->GetToolTipText().empty());
}

// Only the destination is set, so one switch covers both kinds of label: the not-set text is
// translated, while a shown path stays as it is.
TEST_F(SidePanelTest, DirectoryBlockSwitchesLanguageAndKeepsShownFolders) {
    DirectoryBlock* block = panel->dir_block;
    const std::string folder = source.string();
    project->set_destination_directory(folder);
    AppEvents::project_paths_changed();

    switch_language("ka");
    EXPECT_EQ(utf8(block->frame_box()->GetLabel()), get_text("ka", "directories"));
    EXPECT_EQ(utf8(block->source_btn->GetLabel()), "📁 ಮೂಲ");
    EXPECT_EQ(utf8(block->dest_btn->GetLabel()), get_text("ka", "destination"));
    EXPECT_EQ(utf8(block->source_label->GetLabel()), get_text("ka", "source_label"));
    EXPECT_EQ(utf8(block->dest_label->GetLabel()), folder);
    EXPECT_EQ(utf8(block->dest_label->GetToolTipText()), folder);

    // The chooser's title has to follow the switch too, although the block was built before it.
    dialogs.directory_answers.push_back(std::nullopt);
    press(block->source_btn);
    EXPECT_EQ(dialogs.titles.back(), get_text("ka", "choose_source_dir"));
}

TEST_F(SidePanelTest, ALongPathIsShortenedInsideThePanelWithItsEndInView) {
    DirectoryBlock* block = panel->dir_block;
    std::string folder = "/home";
    while (folder.size() < 300) folder += "/a_rather_long_folder_name";
    // The loop adds 26 characters at a time to "/home": 5 + 12 * 26 = 317 is the first length not
    // below 300, and this ending makes it 325.
    folder += "/the_end";
    project->set_source_directory(folder);
    AppEvents::project_paths_changed();
    pump_for(std::chrono::milliseconds(200));

    // GetLabel still gives the whole path; the shortening is in what is drawn, so the text cannot
    // show it and the checks below go by geometry.
    EXPECT_EQ(utf8(block->source_label->GetLabel()), folder);
    EXPECT_EQ(utf8(block->source_label->GetToolTipText()), folder);
    // The label stays inside the block and the panel does not scroll sideways.
    const wxRect label = block->source_label->GetScreenRect();
    const wxRect frame_box = block->frame_box()->GetScreenRect();
    // Label and frame are compared in screen coordinates, which hold whatever parent each of them
    // has.
    EXPECT_LE(label.GetRight(), frame_box.GetRight());
    int virtual_width = 0;
    panel->GetVirtualSize(&virtual_width, nullptr);
    // A virtual width above the client width would let the panel scroll sideways.
    EXPECT_LE(virtual_width, panel->GetClientSize().x);
    save_screenshot(frame, "directory_block_long_path");
}

TEST_F(SidePanelTest, TheWholePathShowsInATooltipOverItsShortenedLabel) {
    DirectoryBlock* block = panel->dir_block;
    std::string folder = "/home";
    while (folder.size() < 200) folder += "/a_rather_long_folder_name";
    // Here 5 + 8 * 26 = 213 ends the loop, and the path is 221 characters long.
    folder += "/the_end";
    project->set_source_directory(folder);
    AppEvents::project_paths_changed();
    pump_for(std::chrono::milliseconds(200));

    // The pointer resting on the label brings up the tooltip.
    const wxRect label = block->source_label->GetScreenRect();
    // The second point passed below lies outside the frame, 200 pixels to the right of it, where
    // the pointer is off the label.
    const wxRect frame_rect = frame->GetScreenRect();
    EXPECT_TRUE(
        tooltip_shows_at(wxPoint(label.GetLeft() + label.width / 2, label.GetTop() + label.height / 2),
                         wxPoint(frame_rect.GetRight() + 200, frame_rect.GetBottom() - 10)))
        << "no tooltip came up over the shortened path";
    save_screen_area(wxRect(frame_rect.x, frame_rect.y, 1500, 300), "directory_block_tooltip");
    // The pointer is shared by the whole desktop, so it is moved off the label again before the
    // test goes on.
    wxUIActionSimulator().MouseMove(frame_rect.GetRight() + 200, frame_rect.GetBottom() - 10);
    pump_for(std::chrono::milliseconds(300));

    // Every control of every block lies inside its block's frame, as the
    // frame's child: a sibling frame would lie over it and take the pointer.
    for (SidePanelBlock* b : std::initializer_list<SidePanelBlock*>{
             panel->dir_block, panel->actions, panel->status_block, panel->view_options_block,
             panel->stats_block, panel->album_block}) {
        const wxWindowList& children = b->GetChildren();
        EXPECT_EQ(children.size(), 1u) << b->frame_box()->GetLabel();
        EXPECT_EQ(children.front(), b->frame_box()) << b->frame_box()->GetLabel();
    }
    EXPECT_EQ(block->source_label->GetParent(), block->frame_box());
}

TEST_F(SidePanelTest, FolderLabelsLookTheSameInEnglishWhicheverLanguageThePanelWasBuiltIn) {
    project->set_destination_directory(source.string());
    AppEvents::project_paths_changed();
    // The two folder labels as drawn, and their sizes.
    auto labels = [&](const std::string& name) {
        // The lambda reads panel->dir_block at each call, so it also works on the panel that
        // replaces the first one further down.
        const wxImage image(save_screenshot(frame, name));
        std::vector<std::pair<wxImage, wxSize>> shown;
        for (PathLabel* label : {panel->dir_block->source_label, panel->dir_block->dest_label}) {
            shown.emplace_back(image.GetSubImage(area_in_shot(frame, label)), label->GetSize());
        }
        return shown;
    };
    // Sizes are compared before pixels because std::equal reads as many bytes from the second
    // image as the first one has. At three bytes a pixel, a label of 100 by 20 compares 6000
    // bytes. A failed ASSERT leaves only this lambda, not the test.
    auto expect_same = [](const std::vector<std::pair<wxImage, wxSize>>& expected,
                          const std::vector<std::pair<wxImage, wxSize>>& actual) {
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // The index follows the order in which labels() collects them: source first, then
            // destination.
            SCOPED_TRACE(i == 0 ? "source: not set" : "destination: a folder");
            EXPECT_EQ(actual[i].second, expected[i].second);
            const wxImage& a = expected[i].first;
            const wxImage& b = actual[i].first;
            ASSERT_EQ(a.GetSize(), b.GetSize());
            EXPECT_TRUE(std::equal(a.GetData(), a.GetData() + 3u * a.GetWidth() * a.GetHeight(), b.GetData()))
                << "the label is drawn elsewhere than in a panel built in English";
        }
    };
    const auto english = labels("directory_block_en");

    // Through Kannada and back.
    switch_language("ka");
    // Only the screenshot is wanted here; the Kannada labels are not compared with anything.
    labels("directory_block_ka");
    switch_language("en");
    expect_same(english, labels("directory_block_en_again"));

    // A panel built in Kannada (the language a user left it in), then English.
    panel->Destroy();
    // The language is set before the constructor runs, so the new panel builds its labels in
    // Kannada from the start instead of being switched to it.
    languages->set_language("ka");
    panel = new RightPanel(frame, *app_config, *project, *findings, *photo_manager, *album_controller, *languages,
                           ui_state, dialogs);
    // Adding a window to a sizer does not size it; Layout does, and the label sizes compared below
    // depend on it.
    frame->GetSizer()->Add(panel, 1, wxEXPAND);
    frame->Layout();
    pump_for(std::chrono::milliseconds(200));
    switch_language("en");
    expect_same(english, labels("directory_block_built_in_ka_en"));
}
