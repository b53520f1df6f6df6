// The boxes that end a copy as the user sees them, photographed in the dark and
// the light theme and in English and Kannada: the refusal of a destination
// inside the source folder (a real copy request), and the end of a copy with
// photos already there, photos copied without their decision and failures.

#include <gtest/gtest.h>

#include <filesystem>

#include "config/languages.h"
#include "modal_shot.h"
#include "model/project_manager.h"
#include "reopened_project_fixture.h"
#include "ui/dialog_service.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

class CopyEndBoxes : public ReopenedProjectTest<WxDialogService> {
protected:
    void SetUp() override {
        fs::create_directories(source);
        fs::copy_file(fs::path(ORVANTA_TEST_DATA) / "astronaut.png", source / "astronaut.png");
        open_window("copy.json", OrderedJson{{"source_directory", source.string()},
                                             {"destination_directory", inside.string()}});
        window->project().add_selected_photos_2_album("Default", {(source / "astronaut.png").string()});
        pump_for(300ms);
    }
    // Shows the box of `event` and photographs it; false when it did not come up.
    bool shoot(const std::string& name, const std::string& caption, const std::function<void()>& show) {
        ModalShot shot(name, caption, "Escape");
        show();
        return pump_until([&] { return shot.taken; }, 20s);
    }

    fs::path source = home.path() / "Pictures" / "Wedding 2026" / "Card A";
    fs::path inside = source / "Selected";
};

const nlohmann::json ALREADY_THERE = {
    {"success", 40}, {"failed", 0}, {"total", 40}, {"already_there", 12}, {"without_decision", 0}};

nlohmann::json with_failures(const fs::path& source) {
    return {
        {"success", 37},
        {"failed", 2},
        {"total", 39},
        {"already_there", 5},
        {"without_decision", 1},
        {"undecided",
         {{{"src", (source / "IMG_0412.jpg").string()},
           {"reason",
            "cannot write XMP into /media/backup/Wedding/Default/IMG_0412.jpg: Failed to read input data"}}}},
        {"failures",
         {{{"src", (source / "IMG_0007.jpg").string()}, {"reason", "No space left on device"}},
          {{"src", (source / "IMG_0008.jpg").string()}, {"reason", "changed while copying"}}}}};
}

}  // namespace

TEST_F(CopyEndBoxes, TheRefusalAndTheEndBoxesInBothThemesAndLanguages) {
    for (const std::string theme : {"dark", "light"}) {
        for (const std::string language : {"en", "ka"}) {
            SCOPED_TRACE(theme + " " + language);
            const std::string suffix = "_" + theme + "_" + language;
            use(theme, language);
            EXPECT_TRUE(shoot("copy_refused_overlap" + suffix, get_text(language, "copy_error_title"),
                              [] { AppEvents::edit_copy(); }));
            EXPECT_FALSE(fs::exists(inside)) << "the refused copy wrote into the source";
            EXPECT_TRUE(
                shoot("copy_end_already_there" + suffix, get_text(language, "copy_finished_title"), [] {
                    AppEvents::copy_event({"copy_finished", ALREADY_THERE});
                }));
            EXPECT_TRUE(shoot("copy_end_failures" + suffix, get_text(language, "copy_failed_title"), [&] {
                AppEvents::copy_event({"copy_finished", with_failures(source)});
            }));
            pump_for(300ms);
        }
    }
}
