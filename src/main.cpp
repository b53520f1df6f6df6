// The entry point and the application object.

#include <memory>

#include <wx/app.h>
#include <wx/image.h>

#include "analysis/image_analysis.h"
#include "app/main_window.h"
#include "ui/dialog_service.h"
#include "utils/logger.h"
#include "utils/standard_streams.h"

namespace orvanta {

class OrvantaApp : public wxApp {
public:
    bool OnInit() override {
        setup_logger();
        // Once, before the window: a missing or unusable model is logged here and
        // turns the eye check off for the whole run.
        _eye_check = std::make_unique<const EyeCheck>();
        wxInitAllImageHandlers();
        frame = new MainWindow(_dialogs, *_eye_check);
        frame->Show();
        return true;
    }

    MainWindow* frame = nullptr;

private:
    WxDialogService _dialogs;
    std::unique_ptr<const EyeCheck> _eye_check;
};

}  // namespace orvanta

wxIMPLEMENT_APP_NO_MAIN(orvanta::OrvantaApp);

int main(int argc, char** argv) {
    orvanta::reopen_closed_standard_streams();
    return wxEntry(argc, argv);
}
