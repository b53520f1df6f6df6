// The status block's line of what a photo's XMP holds from other programs: the
// rating, label and keywords of the photo's own XMP or its sidecar, in both
// themes and both languages, on real photos marked with exiftool.

#include <gtest/gtest.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/app_config_manager.h"
#include "scanned_window.h"
#include "temp_home.h"
#include "widgets/right_panel.h"
#include "widgets/right_panel_components/photo_xmp_line.h"
#include "widgets/right_panel_components/status_block.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

// Photo a carries its XMP inside the file, b has both its own and a sidecar, and c has none, so
// stepping from a to c covers each source and ends on the empty line.
TEST(StatusXmp, TheStatusShowsTheRatingLabelAndKeywordsOfThePhotosXmp) {
    // The bus is one instance for the whole process, so handlers left by an earlier test would
    // still receive this test's events.
    EventBus::instance().clear();
    TempHome home;
    FakeDialogs dialogs;
    const fs::path folder = photos_folder(home.path(), {{"a.jpg", "images/orientation_1.jpg"},
                                                        {"b.png", "images/grey_gradient.png"},
                                                        {"c.jpg", "images/orientation_6.jpg"}});
    // In the JPEG itself; in the PNG's sidecar (which speaks over the PNG's own); nothing in c.
    const std::string a = (folder / "a.jpg").string();
    const std::string b = (folder / "b.png").string();
    ASSERT_EQ(std::system(("exiftool -q -q -overwrite_original -XMP:Rating=3 -XMP:Label=Red "
                           "-XMP:Subject=Family -XMP:Subject=Paris '" +
                           a + "'")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("exiftool -q -q -overwrite_original -XMP:Rating=1 '" + b + "'").c_str()), 0);
    // The PNG itself says 1 and its sidecar, b.png.xmp, says 4, so the rating shown later tells
    // which of the two was used.
    ASSERT_EQ(std::system(("exiftool -q -q -o '" + b + ".xmp' -XMP:Rating=4 -XMP:Label=Green").c_str()), 0);
    auto* window = open_window_on_folder(dialogs, folder, 3);
    wxStaticText* line = window->right_panel->status_block->xmp_info_label;
    // Pumps events until the label matches exactly, separators included, or five seconds have
    // passed; a late update still passes.
    const auto shows = [&](const std::string& text) {
        return pump_until([&] { return line->GetLabel().utf8_string() == text; }, 5s);
    };
    EXPECT_TRUE(shows("Rating: 3  \u00b7  Label: Red  \u00b7  Keywords: Family, Paris")) << line->GetLabel();
    for (const std::string theme : {"dark", "light"}) {
        for (const std::string language : {"en", "ka"}) {
            // Each setting is stored before its event goes out, so a handler that reads it back
            // finds the new value.
            window->settings().set_theme(theme);
            AppEvents::theme_changed({theme});
            window->translations().set_language(language);
            AppEvents::language_changed({language});
            if (language == "ka") {
                EXPECT_TRUE(shows("ರೇಟಿಂಗ್: 3  \u00b7  ಲೇಬಲ್: Red  \u00b7  ಕೀವರ್ಡ್\u200cಗಳು: Family, Paris"))
                    << line->GetLabel();
            }
            pump_for(300ms);
            save_screenshot(window, "status_xmp_" + theme + "_" + language);
        }
    }
    // The loop ends on "ka", and the texts expected below are English.
    window->translations().set_language("en");
    AppEvents::language_changed({"en"});
    AppEvents::photo_next();
    EXPECT_TRUE(shows("Rating: 4  \u00b7  Label: Green")) << line->GetLabel();
    AppEvents::photo_next();
    // With no XMP in c, the text left from b has to be cleared.
    EXPECT_TRUE(shows("")) << line->GetLabel();
    // Destroying a top-level window only schedules its deletion, which runs while events are
    // pumped. That has to happen while `home` and `dialogs` still exist.
    window->Destroy();
    pump_for(200ms);
    EventBus::instance().clear();
}
