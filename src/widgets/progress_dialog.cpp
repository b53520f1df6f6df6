#include "widgets/progress_dialog.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace orvanta {

ProgressDialog::ProgressDialog(wxWindow* parent, const std::string& title, const std::string& message,
                               bool can_cancel)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    message_label = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(message));
    sizer->Add(message_label, 0, wxEXPAND | wxALL, BORDER);
    gauge = new wxGauge(this, wxID_ANY, GAUGE_RANGE, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    gauge->SetMinSize(wxSize(FromDIP(MIN_CONTENT_WIDTH), -1));
    sizer->Add(gauge, 0, wxEXPAND | wxALL, BORDER);
    if (can_cancel) {
        cancel_button = new wxButton(this, wxID_CANCEL, "Cancel");
        sizer->Add(cancel_button, 0, wxALIGN_CENTER | wxALL, BORDER);
        cancel_button->Bind(wxEVT_BUTTON, &ProgressDialog::on_cancel, this);
    }
    SetSizerAndFit(sizer);
    Bind(wxEVT_CLOSE_WINDOW, &ProgressDialog::on_close, this);
    Bind(wxEVT_CHAR_HOOK, &ProgressDialog::on_char_hook, this);
    CentreOnParent();
}

void ProgressDialog::update(const std::string& message) {
    message_label->SetLabel(wxString::FromUTF8(message));
    wxSize size = GetSize();
    size.IncTo(GetSizer()->ComputeFittingWindowSize(this));
    if (size != GetSize()) SetSize(size);
    Layout();
}

void ProgressDialog::pulse() { gauge->Pulse(); }

void ProgressDialog::on_cancel(wxCommandEvent&) {
    // A second press would only ask again for what is already under way.
    if (!cancel_button || !cancel_button->IsEnabled()) return;
    cancel_button->Disable();
    if (_cancel_handler) {
        _cancel_handler();
    } else {
        Hide();
    }
}

void ProgressDialog::on_close(wxCloseEvent& event) {
    if (!event.CanVeto()) {
        event.Skip();
        return;
    }
    // The owner destroys the dialog when the copy ends; the close box asks for a
    // cancel where one is allowed and is otherwise refused.
    event.Veto();
    if (cancel_button && cancel_button->IsEnabled()) {
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        on_cancel(click);
    }
}

void ProgressDialog::on_char_hook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (!event.HasAnyModifiers() && (key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER))
        return;
    if (_key_handler && _key_handler(event)) return;
    // Escape goes on to the dialog, which turns it into Cancel.
    event.Skip();
}

}  // namespace orvanta
