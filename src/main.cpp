// The entry point and the application object.

#include <wx/app.h>
#include <wx/image.h>
#include <wx/weakref.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis/image_analysis.h"
#include "app/command_line.h"
#include "app/main_window.h"
#include "ui/dialog_service.h"
#include "utils/logger.h"
#include "utils/standard_streams.h"
#include "utils/termination_signals.h"

namespace orvanta {

class OrvantaApp : public wxApp {
public:
    // `start_path`: the folder or project file given on the command line, or empty.
    explicit OrvantaApp(std::string start_path = "") : _start_path(std::move(start_path)) {}

    bool OnInit() override {
        setup_logger();
        // Once, before the window: a missing or unusable model is logged here and
        // turns the eye check off for the whole run.
        _eye_check = std::make_unique<const EyeCheck>();
        wxInitAllImageHandlers();
        frame = new MainWindow(_dialogs, *_eye_check, _start_path);
        frame->Show();
        // Logout, shutdown, `kill` and Ctrl+C close the window in order; once it
        // is gone the program is ending anyway.
        _signals = std::make_unique<TerminationSignals>([this](int signal) {
            if (frame) frame->close_on_signal(TerminationSignals::name_of(signal));
        });
        return true;
    }

    int OnExit() override {
        _signals.reset();
        return wxApp::OnExit();
    }

    wxWeakRef<MainWindow> frame;

private:
    std::string _start_path;
    WxDialogService _dialogs;
    std::unique_ptr<const EyeCheck> _eye_check;
    std::unique_ptr<TerminationSignals> _signals;
};

}  // namespace orvanta

wxIMPLEMENT_APP_NO_MAIN(orvanta::OrvantaApp);

int main(int argc, char** argv) {
    orvanta::reopen_closed_standard_streams();
    // Decided before the toolkit starts: help, the version and a refusal need no display.
    const orvanta::CommandLine command =
        orvanta::parse_command_line(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (command.action) {
        case orvanta::CommandLine::Action::print_help:
        case orvanta::CommandLine::Action::print_version:
            std::fputs(command.text.c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case orvanta::CommandLine::Action::refuse:
            std::fputs(command.text.c_str(), stderr);
            return orvanta::EXIT_USAGE;
        case orvanta::CommandLine::Action::run:
            break;
    }
    // The toolkit deletes the application object when it ends.
    wxApp::SetInstance(new orvanta::OrvantaApp(command.path));
    // The toolkit sees the program's name alone: GTK would take a path given
    // after "--" that looks like one of its own options (--display=...) for one.
    int toolkit_argc = argc > 0 ? 1 : 0;
    return wxEntry(toolkit_argc, argv);
}
