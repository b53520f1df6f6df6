// The entry point and the application object.

#include <wx/app.h>
#include <wx/image.h>

#include "main_window.h"
#include "ui/dialog_service.h"
#include "utils/logger.h"

namespace orvanta {

class OrvantaApp : public wxApp {
public:
    bool OnInit() override {
        setup_logger();
        wxInitAllImageHandlers();
        frame = new MainWindow(_dialogs);
        frame->Show();
        return true;
    }

    MainWindow* frame = nullptr;

private:
    WxDialogService _dialogs;
};

}  // namespace orvanta

wxIMPLEMENT_APP(orvanta::OrvantaApp);
