#pragma once
// Photographs a modal window while it is up: the whole screen is saved once a
// window whose title begins with `caption` is up and has had a moment to draw,
// then `key` is pressed in it. Titles are read as UTF-8 (_NET_WM_NAME): GTK
// leaves the older WM_NAME unset for a title it cannot write in the C locale,
// such as a Kannada one.
// Gives up after about 20 seconds. Start it just before the call that shows
// the window; its timer fires inside the window's own event loop.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/timer.h>
#include <wx/uiaction.h>

namespace orvanta::testing {

class ModalShot : public wxTimer {
public:
    ModalShot(std::string name, std::string caption, int key)
        : _name(std::move(name)), _caption(std::move(caption)), _key(key) {
        StartOnce(STEP_MS);
    }
    void Notify() override {
        if (!_seen) {
            _seen =
                std::system(("for w in $(xwininfo -root -tree | grep -a '\"" + _caption +
                             "' | awk '{print $1}'); do xwininfo -id \"$w\" | grep -q IsViewable && exit 0; "
                             "done; exit 1")
                                .c_str()) == 0;
            if (++_tries < 100) StartOnce(_seen ? 700 : STEP_MS);
            return;
        }
        const std::filesystem::path dir =
            std::filesystem::path(ORVANTA_SOURCE_ROOT) / "build" / "screenshots";
        std::filesystem::create_directories(dir);
        path = (dir / (_name + ".png")).string();
        taken = std::system(("import -silent -window root '" + path + "'").c_str()) == 0;
        wxUIActionSimulator().Char(_key);
    }
    std::string path;
    bool taken = false;

private:
    static constexpr int STEP_MS = 200;
    std::string _name;
    std::string _caption;
    int _key;
    bool _seen = false;
    int _tries = 0;
};

}  // namespace orvanta::testing
