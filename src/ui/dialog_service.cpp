#include "ui/dialog_service.h"

#include <wx/aboutdlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

namespace orvanta {

int WxDialogService::message_box(wxWindow* parent, const std::string& message, const std::string& caption,
                                 long style) {
    return wxMessageBox(wxString::FromUTF8(message), wxString::FromUTF8(caption), style, parent);
}

std::optional<std::string> WxDialogService::save_file(wxWindow* parent, const std::string& title,
                                                      const std::string& wildcard) {
    wxFileDialog dialog(parent, wxString::FromUTF8(title), wxEmptyString, wxEmptyString,
                        wxString::FromUTF8(wildcard), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return std::string(dialog.GetPath().utf8_str());
}

std::optional<std::string> WxDialogService::open_file(wxWindow* parent, const std::string& title,
                                                      const std::string& wildcard) {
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
    return std::string(dialog.GetValue().utf8_str());
}

void WxDialogService::about_box(wxWindow* parent, const AboutInfo& info) {
    wxAboutDialogInfo about;
    about.SetName(wxString::FromUTF8(info.name));
    about.SetVersion(wxString::FromUTF8(info.version));
    about.SetDescription(wxString::FromUTF8(info.description));
    about.SetCopyright(wxString::FromUTF8(info.copyright));
    wxAboutBox(about, parent);
}

}  // namespace orvanta
