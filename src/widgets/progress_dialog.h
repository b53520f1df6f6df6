#pragma once
// The small dialog shown while photos are copied: a message with the count so
// far, an activity bar and, when cancelling is allowed, a Cancel button.
//
// Lives on the user-interface thread. It is shown without being modal and is
// destroyed by its owner (the main window) when the copy ends; it never ends or
// destroys itself. Pressing Cancel (or the window's close box, or Escape) calls
// the cancel handler once and disables the button; the dialog stays up, showing
// the copy's last count, until its owner takes it down.
//
// Space and Return never press Cancel: a user who types on while the dialog has
// come up is not asking to stop the copy. The key handler, when set, sees every
// other key pressed in the dialog first, so that the owner's shortcuts work here
// as in the main window.

#include <wx/dialog.h>

#include <functional>
#include <string>

class wxButton;
class wxGauge;
class wxStaticText;

namespace orvanta {

class ProgressDialog : public wxDialog {
public:
    // `title` and `message` are UTF-8. The dialog is centred on `parent` and not shown.
    ProgressDialog(wxWindow* parent, const std::string& title, const std::string& message,
                   bool can_cancel = false);

    // Replaces the message and lays the dialog out again, widening it if the new
    // message needs more room.
    void update(const std::string& message);

    // Moves the activity bar one step.
    void pulse();

    // What Cancel does; the main window sets it to cancel the copy. Without a
    // handler Cancel only hides the dialog.
    void set_cancel_handler(std::function<void()> handler) { _cancel_handler = std::move(handler); }
    // Returns true when it took the key.
    void set_key_handler(std::function<bool(wxKeyEvent&)> handler) { _key_handler = std::move(handler); }

    void on_cancel(wxCommandEvent& event);

    wxStaticText* message_label = nullptr;
    wxGauge* gauge = nullptr;
    wxButton* cancel_button = nullptr;  // only when cancelling is allowed

    static constexpr int GAUGE_RANGE = 100;
    static constexpr int BORDER = 10;
    // Keeps the dialog from shrinking to the first message's width, so that the
    // growing count does not make it jump.
    static constexpr int MIN_CONTENT_WIDTH = 360;

private:
    void on_close(wxCloseEvent& event);
    void on_char_hook(wxKeyEvent& event);

    std::function<void()> _cancel_handler;
    std::function<bool(wxKeyEvent&)> _key_handler;
};

}  // namespace orvanta
