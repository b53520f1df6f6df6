/*
 * Both overloads end in CallAfter; the one with an owner wraps the call in a check made on the
 * user-interface thread, just before running it.
 */
#include "utils/ui_thread.h"

#include <wx/app.h>

namespace orvanta {

void post_to_ui(std::function<void()> call) {
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (app == nullptr) return;
    app->CallAfter([call = std::move(call)] { call(); });
}

void post_to_ui(std::weak_ptr<void> owner, std::function<void()> call) {
    post_to_ui([owner = std::move(owner), call = std::move(call)] {
        if (!owner.expired()) call();
    });
}

}  // namespace orvanta
