#pragma once
// The modal dialogs that are up, so that a close nobody can answer (the program
// was told to end) can take them down instead of waiting for a click.
//
// Registered with the toolkit as a modal dialog hook for its lifetime: every
// dialog shown modally, the toolkit's message boxes included, passes through it.
// User-interface thread only.

#include <wx/modalhook.h>

#include <vector>

class wxDialog;

namespace orvanta {

class ModalDialogs : public wxModalDialogHook {
public:
    ModalDialogs() { Register(); }
    ModalDialogs(const ModalDialogs&) = delete;
    ModalDialogs& operator=(const ModalDialogs&) = delete;

    // Whether a modal dialog is up.
    bool any() const { return !_open.empty(); }
    // Answers every modal dialog with Cancel, the innermost first. Each goes
    // once the call that opened it has returned; until then any() says so.
    void cancel_all();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    std::vector<wxDialog*> _open;
};

}  // namespace orvanta
