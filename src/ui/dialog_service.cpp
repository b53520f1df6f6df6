/*
 * Shows the wxWidgets dialogs behind the DialogService interface and translates between them and
 * the program. Text goes in and comes out as UTF-8 in std::string, and wxString stays inside these
 * methods. Each dialog is modal, so a method returns once the user has answered. The choosers and
 * the text question give nullopt for anything but OK, while the message boxes answer with wxYES,
 * wxNO and the like.
 */
#include "ui/dialog_service.h"

#include <wx/aboutdlg.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

namespace orvanta {
namespace {

// A single transparent pixel: without an icon of its own GTK's About box would
// show its "missing image" placeholder.
wxIcon no_picture() {
    wxImage pixel(1, 1);
    // The image starts without an alpha channel, and SetAlpha() needs one to write to.
    pixel.InitAlpha();
    pixel.SetAlpha(0, 0, wxIMAGE_ALPHA_TRANSPARENT);
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(pixel));
    return icon;
}

}  // namespace

int WxDialogService::message_box(wxWindow* parent, const std::string& message, const std::string& caption,
                                 long style) {
    return wxMessageBox(wxString::FromUTF8(message), wxString::FromUTF8(caption), style, parent);
}

// Only the number of labels is used here, not their text: three or more add a Cancel button. An
// implementation that overrides message_box alone thus answers these questions too.
int DialogService::choice_box(wxWindow* parent, const std::string& message, const std::string& caption,
                              const std::vector<std::string>& labels, long icon) {
    return message_box(parent, message, caption, (labels.size() > 2 ? wxYES_NO | wxCANCEL : wxYES_NO) | icon);
}

int WxDialogService::choice_box(wxWindow* parent, const std::string& message, const std::string& caption,
                                const std::vector<std::string>& labels, long icon) {
    const bool three = labels.size() > 2;
    // The style must match the labels set below, as SetYesNoCancelLabels() needs a dialog that has
    // a Cancel button.
    wxMessageDialog dialog(parent, wxString::FromUTF8(message), wxString::FromUTF8(caption),
                           (three ? wxYES_NO | wxCANCEL : wxYES_NO) | icon);
    const auto label = [&labels](std::size_t i) {
        // A list that is too short gives an empty string instead of a read past its end: with one
        // label, label(1) is empty.
        return i < labels.size() ? wxString::FromUTF8(labels[i]) : wxString();
    };
    if (three) {
        dialog.SetYesNoCancelLabels(label(0), label(1), label(2));
    } else {
        dialog.SetYesNoLabels(label(0), label(1));
    }
    // ShowModal() returns window identifiers such as wxID_YES, which are different numbers from
    // the wxYES flags callers expect from message_box(). Any other way of ending the dialog counts
    // as wxCANCEL, even when only two buttons were asked for.
    switch (dialog.ShowModal()) {
        case wxID_YES:
            return wxYES;
        case wxID_NO:
            return wxNO;
        default:
            return wxCANCEL;
    }
}

std::optional<std::string> WxDialogService::save_file(wxWindow* parent, const std::string& title,
                                                      const std::string& wildcard) {
    // The overwrite prompt belongs to the dialog, so when an existing file is chosen the user has
    // already been asked about replacing it.
    wxFileDialog dialog(parent, wxString::FromUTF8(title), wxEmptyString, wxEmptyString,
                        wxString::FromUTF8(wildcard), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return std::string(dialog.GetPath().utf8_str());
}

std::optional<std::string> WxDialogService::open_file(wxWindow* parent, const std::string& title,
                                                      const std::string& wildcard) {
    // wxFD_FILE_MUST_EXIST holds only while the dialog is open; the file can be gone by the time
    // the caller opens it.
    wxFileDialog dialog(parent, wxString::FromUTF8(title), wxEmptyString, wxEmptyString,
                        wxString::FromUTF8(wildcard), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return std::string(dialog.GetPath().utf8_str());
}

std::optional<std::string> WxDialogService::choose_directory(wxWindow* parent, const std::string& title) {
    wxDirDialog dialog(parent, wxString::FromUTF8(title));
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return std::string(dialog.GetPath().utf8_str());
}

std::optional<std::string> WxDialogService::text_entry(wxWindow* parent, const std::string& message,
                                                       const std::string& caption,
                                                       const std::string& initial_value) {
    wxTextEntryDialog dialog(parent, wxString::FromUTF8(message), wxString::FromUTF8(caption),
                             wxString::FromUTF8(initial_value));
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    // OK on an empty field gives an empty string, which callers can tell from the nullopt of a
    // cancelled dialog.
    return std::string(dialog.GetValue().utf8_str());
}

void WxDialogService::about_box(wxWindow* parent, const AboutInfo& info) {
    wxAboutDialogInfo about;
    about.SetName(wxString::FromUTF8(info.name));
    about.SetVersion(wxString::FromUTF8(info.version));
    about.SetDescription(wxString::FromUTF8(info.description));
    about.SetCopyright(wxString::FromUTF8(info.copyright));
    // An icon is set in either case, because leaving it out is what brings up GTK's placeholder.
    about.SetIcon(info.icon.IsOk() ? info.icon : no_picture());
    wxAboutBox(about, parent);
}

}  // namespace orvanta
