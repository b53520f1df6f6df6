#pragma once
// Photographs a modal box of the real program while it is up, then answers it by
// key: the box's own event loop runs while the test waits in the call that opened
// it, so the photograph is taken from a timer.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>

namespace orvanta::testing {

// The titles of the visible top-level windows, from the bottom of the stacking
// order to the top, as the window manager keeps it.
inline std::vector<std::string> stacking_titles() {
    std::vector<std::string> titles;
    std::unique_ptr<FILE, int (*)(FILE*)> ids(
        popen("xprop -root -notype _NET_CLIENT_LIST_STACKING | tr -d ',' | cut -d'#' -f2", "r"), pclose);
    if (!ids) return titles;
    char buffer[4096] = {};
    const std::string listing = std::fgets(buffer, sizeof buffer, ids.get()) ? buffer : "";
    std::size_t start = 0;
    while ((start = listing.find("0x", start)) != std::string::npos) {
        const std::size_t end = listing.find_first_of(" \n", start);
        const std::string id = listing.substr(start, end - start);
        start = end;
        std::unique_ptr<FILE, int (*)(FILE*)> name(popen(("xdotool getwindowname " + id).c_str(), "r"),
                                                   pclose);
        char title[512] = {};
        if (name && std::fgets(title, sizeof title, name.get())) {
            std::string text = title;
            if (!text.empty() && text.back() == '\n') text.pop_back();
            titles.push_back(text);
        }
    }
    return titles;
}

// Photographs the whole screen once a window whose title begins with `caption`
// is up (and has had a moment to draw), notes the stacking order, then presses
// `key` (an xdotool key name) in it. Titles are read as UTF-8 (_NET_WM_NAME): GTK
// leaves the older WM_NAME unset for a title it cannot write in the C locale,
// such as a Kannada one. Gives up after about 20 seconds. Start it just before
// the call that shows the window; its timer fires inside the window's own loop.
class ModalShot : public wxTimer {
public:
    ModalShot(std::string name, std::string caption, std::string key)
        : _name(std::move(name)), _caption(std::move(caption)), _key(key) {
        StartOnce(STEP_MS);
    }
    void Notify() override {
        if (!_seen) {
            _seen = std::system(("(" + _find_window() + ") >/dev/null").c_str()) == 0;
            if (++_tries < 100) StartOnce(_seen ? 700 : STEP_MS);
            return;
        }
        const std::filesystem::path dir =
            std::filesystem::path(ORVANTA_SOURCE_ROOT) / "build" / "screenshots";
        std::filesystem::create_directories(dir);
        path = (dir / (_name + ".png")).string();
        taken = std::system(("import -silent -window root '" + path + "'").c_str()) == 0;
        stacking = stacking_titles();
        // In the background: the box must be running its own loop when the key
        // arrives. A key chained to the search would be a synthetic event sent
        // to the window, which the toolkit ignores; a plain key is typed.
        pressed = std::system(("(sleep 0.3; w=$(" + _find_window() +
                               "); [ -n \"$w\" ] && xdotool windowactivate --sync \"$w\"; xdotool key " + _key + ") &")
                                  .c_str()) == 0;
    }
    std::string path;
    bool taken = false;
    bool pressed = false;
    // The windows' titles, bottom to top, when the photograph was taken.
    std::vector<std::string> stacking;

private:
    static constexpr int STEP_MS = 200;
    // A shell command printing the id of the first viewable window whose title
    // begins with the caption, failing when there is none.
    std::string _find_window() const {
        return "for w in $(xwininfo -root -tree | grep -a '\"" + _caption +
               "' | awk '{print $1}'); do xwininfo -id \"$w\" | grep -q IsViewable && echo \"$w\" && exit 0; "
               "done; exit 1";
    }
    std::string _name;
    std::string _caption;
    std::string _key;
    bool _seen = false;
    int _tries = 0;
};

}  // namespace orvanta::testing
