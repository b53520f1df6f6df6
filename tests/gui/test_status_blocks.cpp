// The status and statistics blocks: status texts and colours, the info and
// folder lines, the mode line for every filter, and the five counts.

#include <filesystem>

#include <wx/statbox.h>
#include <wx/stattext.h>

#include "side_panel_fixture.h"
#include "widgets/right_panel_components/stats_block.h"
#include "widgets/right_panel_components/status_block.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Turns a label's text into a std::string, so the expectations below can compare it with literals
// and with get_text results.
std::string line(const wxStaticText* label) { return utf8(label->GetLabel()); }

}  // namespace

// The unit is 1024 * 1024 bytes and the result is rounded, not cut off: 4781506 / 1048576 is just
// under 4.56 and 5242879 / 1048576 just under 5, yet they print as 4.56 and 5.00. 1000000 bytes
// give 0.95 rather than 1.00, which tells this unit from the decimal megabyte.
TEST(PhotoInfoLine, TwoDecimalsOfMegabytesOf1048576Bytes) {
    struct Case {
        int width, height;
        std::uintmax_t bytes;
        const char* expected;
    };
    for (const Case& c : {Case{2000, 1333, 4781506, "2000x1333 - 4.56 MB"}, Case{10, 20, 1048576, "10x20 - 1.00 MB"},
                          Case{1, 1, 1000000, "1x1 - 0.95 MB"}, Case{0, 0, 0, "0x0 - 0.00 MB"},
                          Case{512, 512, 5242879, "512x512 - 5.00 MB"}}) {
        EXPECT_EQ(format_photo_info(c.width, c.height, c.bytes), c.expected);
    }
}

// Follows one photo from the empty panel through its decisions, the grid and the loss of its file.
// The parts build on each other, so their order matters.
TEST_F(SidePanelTest, StatusShowsThePhotoItsSizeAndFolder) {
    StatusBlock* block = panel->status_block;
    const ThemeSettings& dark = get_theme_settings("dark");
    EXPECT_EQ(utf8(block->frame_box()->GetLabel()), "Status");
    // Nothing is open yet: the status line keeps its caption with a dash, while the other three
    // lines are empty.
    EXPECT_EQ(line(block->photo_status_label), "Photo: -");
    EXPECT_EQ(line(block->view_mode_label), "");
    EXPECT_EQ(line(block->photo_info_label), "");
    EXPECT_EQ(line(block->folder_info_label), "");
    EXPECT_EQ(block->photo_status_label->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);

    open_photos();
    const std::string photo = photo_manager->get_current_photo();
    // An assertion, because the cases below change the project through this path and only make
    // sense if it is the photo on show.
    ASSERT_EQ(photo, photo_paths[0]);
    EXPECT_EQ(line(block->view_mode_label), "Mode: Selection");
    EXPECT_EQ(line(block->photo_status_label), "Photo: Pending");
    EXPECT_EQ(block->photo_status_label->GetForegroundColour(), dark.at("fg"));
    const wxSize shown = photo_manager->current_photo_size();
    EXPECT_EQ(shown, wxSize(512, 512));
    // The expected size is read from the file on disk, so the line must combine the loaded
    // picture's dimensions with the real byte count.
    EXPECT_EQ(line(block->photo_info_label), "Info: " + format_photo_info(512, 512, fs::file_size(photo)));
    EXPECT_EQ(line(block->folder_info_label), "Folder: Holidays");
    EXPECT_EQ(block->photo_info_label->GetForegroundColour(), dark.at("grey"));
    EXPECT_EQ(block->folder_info_label->GetForegroundColour(), dark.at("grey"));

    struct StatusCase {
        const char* what;
        std::function<void()> change;
        const char* text;
        const char* colour;
    };
    // The cases run in order and each starts from the lists the one before left. "Rejected" is set
    // on a photo that is still selected, "marked for review" first takes it off the rejected list,
    // and "pending" removes the last entry, which leaves the photo in no list.
    const StatusCase cases[] = {
        {"selected", [&] { project->add_active_album_photo(photo); }, "Photo: Selected", "green"},
        {"rejected", [&] { project->add_rejected_photo(photo); }, "Photo: Rejected", "red"},
        {"marked for review",
         [&] {
             project->remove_from_list("rejected", photo);
             project->add_to_list("review_required", photo);
         },
         // Not pending (the statistics do not count it so): up for review, in the
         // review colour; without findings there is no reason to give.
         "Photo: Review", "review_text"},
        {"pending", [&] { project->remove_from_list("review_required", photo); }, "Photo: Pending", "fg"},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // The cases change the project directly, so the topic is published by hand before the
        // label is read.
        AppEvents::photo_status_changed();
        EXPECT_EQ(line(block->photo_status_label), c.text);
        EXPECT_EQ(block->photo_status_label->GetForegroundColour(), dark.at(c.colour));
    }

    // The grid view shows no single photo.
    AppEvents::view_grid_toggle({true});
    EXPECT_EQ(line(block->photo_status_label), "Photo: -");
    EXPECT_EQ(line(block->photo_info_label), "");
    EXPECT_EQ(line(block->folder_info_label), "");
    // The photo is still the current one, so leaving the grid brings its folder back without
    // opening it again.
    AppEvents::view_grid_toggle({false});
    EXPECT_EQ(line(block->folder_info_label), "Folder: Holidays");

    // The file is gone: no info at all, not "Invalid image".
    fs::remove(photo);
    // Publishing the load topic again makes the block look at the path anew, now that the file no
    // longer exists.
    AppEvents::photo_loaded();
    EXPECT_EQ(line(block->photo_info_label), "");
    EXPECT_EQ(line(block->folder_info_label), "");
}

// Counterpart of the missing file above: a path that exists but yields no size gets a message,
// where a vanished one gets an empty line.
TEST_F(SidePanelTest, StatusSaysInvalidImageWhenTheFileSizeCannotBeRead) {
    StatusBlock* block = panel->status_block;
    // An album entry that names a folder: it exists, but has no file size.
    const fs::path odd = source / "Holidays" / "not_a_file.jpg";
    // Creates a directory despite the .jpg ending; std::filesystem::file_size reports an error for
    // it instead of a size.
    fs::create_directories(odd);
    project->add_active_album_photo(odd.string());
    // No photos are opened in this test. The Selected filter lists the album's entries, which
    // makes the odd path the current photo.
    and_wait_for_load([] { AppEvents::photo_filter_changed({PhotoViewOptions::SELECTED}); });
    ASSERT_EQ(photo_manager->get_current_photo(), odd.string());
    EXPECT_EQ(line(block->photo_info_label), "Invalid image");
    EXPECT_EQ(line(block->folder_info_label), "");
}

// The block must rename the mode on every filter change, and take the text from the language in
// use at that moment.
TEST_F(SidePanelTest, ModeLineNamesEveryFilterInEitherLanguage) {
    StatusBlock* block = panel->status_block;
    // ALL stands last, so the line has to return from a preview text to the plain selection text.
    // In the second language the first filter then differs from the one left behind.
    const std::pair<PhotoViewOptions, const char*> modes[] = {
        {PhotoViewOptions::SELECTED, "mode_preview_selected"},
        {PhotoViewOptions::REJECTED, "mode_preview_rejected"},
        {PhotoViewOptions::PENDING, "mode_preview_pending"},
        {PhotoViewOptions::REVIEW_REQUIRED, "mode_preview_review"},
        {PhotoViewOptions::ALL, "mode_selection"},
    };
    for (const std::string lang : {"en", "ka"}) {
        // Switches only when the language really changes. The loop ends in "ka", and the last two
        // expectations of this test rely on that.
        if (lang != languages->current()) switch_language(lang);
        for (const auto& [filter, key] : modes) {
            AppEvents::photo_filter_changed({filter});
            EXPECT_EQ(line(block->view_mode_label), get_text(lang, key)) << lang << " " << to_string(filter);
        }
    }
    // The loop compares the label with get_text, so a wrong text in the table would pass there.
    // This literal pins one of them.
    EXPECT_EQ(get_text("en", "mode_preview_review"), "Mode: Previewing Review Required");
    EXPECT_EQ(utf8(block->frame_box()->GetLabel()), get_text("ka", "status_title"));
    EXPECT_EQ(line(block->photo_status_label), get_text("ka", "photo_status_none"));
}

// A rejected photo is used because its status colour, "red", is a different key from the "fg" of
// the other texts. No status topic follows the switches, so the theme change alone must recolour
// the line for the current status.
TEST_F(SidePanelTest, StatusColoursStandInEveryTheme) {
    StatusBlock* block = panel->status_block;
    open_photos();
    project->add_rejected_photo(photo_manager->get_current_photo());
    AppEvents::photo_status_changed();
    for (const std::string theme : {"light", "dark"}) {
        switch_theme(theme);
        const ThemeSettings& record = get_theme_settings(theme);
        EXPECT_EQ(block->frame_box()->GetForegroundColour(), record.at("fg")) << theme;
        EXPECT_EQ(block->view_mode_label->GetForegroundColour(), record.at("fg")) << theme;
        EXPECT_EQ(block->photo_status_label->GetForegroundColour(), record.at("red")) << theme;
        EXPECT_EQ(block->photo_info_label->GetForegroundColour(), record.at("grey")) << theme;
        EXPECT_EQ(block->folder_info_label->GetForegroundColour(), record.at("grey")) << theme;
    }
}

// The counts are checked step by step on the same project, so each expected row follows from the
// row above it.
TEST_F(SidePanelTest, StatisticsCountTheWholeProject) {
    StatsBlock* block = panel->stats_block;
    // Joins the values in the order of stat_keys, each followed by a space, so one string shows
    // all five and a failure prints the whole row.
    auto counts = [&] {
        std::string text;
        for (const std::string& key : block->stat_keys) text += utf8(block->values.at(key)->GetLabel()) + " ";
        return text;  // total, selected, rejected, reviewed, pending
    };
    EXPECT_EQ(counts(), "0 0 0 0 0 ");
    EXPECT_EQ(utf8(block->labels.at("stats_reviewed")->GetLabel()), "Reviewed");

    open_photos();
    EXPECT_EQ(counts(), "3 0 0 0 3 ");

    project->add_active_album_photo(photo_paths[0]);
    project->add_album("Trip");
    project->add_selected_photo_2_album("Trip", photo_paths[1]);
    AppEvents::photo_status_changed();
    // One photo is in the active album and one in "Trip": Selected counts across albums, giving 2.
    // Reviewed is selected plus rejected, 2 + 0, and Pending is 3 - 2 = 1.
    EXPECT_EQ(counts(), "3 2 0 2 1 ");

    // Rejecting an album photo moves one count to the other; Reviewed stays.
    project->add_rejected_photo(photo_paths[1]);
    AppEvents::photo_status_changed();
    EXPECT_EQ(counts(), "3 1 1 2 1 ");

    // Marked for review: no longer pending, not reviewed either.
    project->add_to_list("review_required", photo_paths[2]);
    AppEvents::photo_status_changed();
    // The third photo leaves Pending, 1 to 0, and no other count moves.
    EXPECT_EQ(counts(), "3 1 1 2 0 ");

    // Photos the scan did not find still count: Reviewed above Total.
    for (int i = 0; i < 3; ++i) project->add_active_album_photo("/elsewhere/kept_" + std::to_string(i) + ".jpg");
    project->add_rejected_photo("/elsewhere/dropped.jpg");
    AppEvents::photo_list_updated();
    // Selected is 1 + 3 = 4, Rejected 1 + 1 = 2 and Reviewed 4 + 2 = 6, while Total stays at the 3
    // scanned photos. Pending shows 0, although 3 - 6 would be negative.
    EXPECT_EQ(counts(), "3 4 2 6 0 ");
}

TEST_F(SidePanelTest, StatisticsColoursAndCaptionsFollowThemeAndLanguage) {
    StatsBlock* block = panel->stats_block;
    for (const std::string theme : {"light", "dark"}) {
        switch_theme(theme);
        const ThemeSettings& record = get_theme_settings(theme);
        for (const std::string& key : block->stat_keys) {
            EXPECT_EQ(block->labels.at(key)->GetForegroundColour(), record.at("fg")) << theme << key;
            EXPECT_EQ(block->values.at(key)->GetForegroundColour(), record.at("grey")) << theme << key;
        }
    }
    switch_language("ka");
    EXPECT_EQ(utf8(block->frame_box()->GetLabel()), get_text("ka", "stats_title"));
    for (const std::string& key : block->stat_keys) {
        // A statistic's key is also the key of its caption in the language table, so the same
        // string looks up both.
        EXPECT_EQ(utf8(block->labels.at(key)->GetLabel()), get_text("ka", key));
    }
}
