#pragma once
// Every dialog and message box the program shows goes through this interface, so
// that tests can answer them. WxDialogService shows the real wxWidgets dialogs.
// Used on the user-interface thread only.

#include <optional>
#include <string>
#include <vector>

#include <wx/icon.h>

class wxWindow;

namespace orvanta {

// What the About box shows.
struct AboutInfo {
    std::string name;
    std::string version;
    std::string description;
    std::string copyright;
    // The program's icon; when it is not IsOk() the box shows no picture.
    wxIcon icon;
};

class DialogService {
public:
    virtual ~DialogService() = default;

    // A modal message box. `style` takes wxWidgets' message box flags (wxOK,
    // wxYES_NO, wxNO_DEFAULT, wxICON_*); the result is wxOK, wxYES, wxNO or wxCANCEL.
    virtual int message_box(wxWindow* parent, const std::string& message, const std::string& caption,
                            long style) = 0;

    // A modal question whose buttons carry labels of their own: two (for Yes and
    // No) or three (Yes, No, Cancel); `icon` is a wxICON_* flag. The result is
    // wxYES, wxNO or wxCANCEL. Unless overridden it asks through message_box.
    virtual int choice_box(wxWindow* parent, const std::string& message, const std::string& caption,
                           const std::vector<std::string>& labels, long icon);

    // File and folder choosers; nothing when cancelled.
    virtual std::optional<std::string> save_file(wxWindow* parent, const std::string& title,
                                                 const std::string& wildcard) = 0;
    virtual std::optional<std::string> open_file(wxWindow* parent, const std::string& title,
                                                 const std::string& wildcard) = 0;
    virtual std::optional<std::string> choose_directory(wxWindow* parent, const std::string& title) = 0;

    // A single-line text question; nothing when cancelled.
    virtual std::optional<std::string> text_entry(wxWindow* parent, const std::string& message,
                                                  const std::string& caption,
                                                  const std::string& initial_value) = 0;

    // The standard About box.
    virtual void about_box(wxWindow* parent, const AboutInfo& info) = 0;
};

class WxDialogService : public DialogService {
public:
    int message_box(wxWindow* parent, const std::string& message, const std::string& caption,
                    long style) override;
    int choice_box(wxWindow* parent, const std::string& message, const std::string& caption,
                   const std::vector<std::string>& labels, long icon) override;
    std::optional<std::string> save_file(wxWindow* parent, const std::string& title,
                                         const std::string& wildcard) override;
    std::optional<std::string> open_file(wxWindow* parent, const std::string& title,
                                         const std::string& wildcard) override;
    std::optional<std::string> choose_directory(wxWindow* parent, const std::string& title) override;
    std::optional<std::string> text_entry(wxWindow* parent, const std::string& message,
                                          const std::string& caption,
                                          const std::string& initial_value) override;
    void about_box(wxWindow* parent, const AboutInfo& info) override;
};

}  // namespace orvanta
