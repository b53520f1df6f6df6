#pragma once
// A drop-down list whose colours can be set freely. GTK's native combo box
// draws its button in the desktop theme's colours whatever is asked of it, so a
// dark side panel would show a light box; this one is drawn like a
// ColourButton, with the chosen entry's text on the left and an arrow on the
// right. A click, Space or Enter opens the entries as a pop-up menu; choosing
// one sends wxEVT_CHOICE (with the entry's index and text), as wxChoice does.
// Setting the selection from the program sends nothing. User-interface thread
// only.

#include <memory>
#include <vector>

#include <wx/menu.h>

#include "widgets/colour_button.h"

namespace orvanta {

class ColourChoice : public ColourButton {
public:
    ColourChoice(wxWindow* parent, wxWindowID id, const wxSize& size = wxDefaultSize);

    void Append(const wxString& entry);
    void Clear();
    unsigned GetCount() const { return static_cast<unsigned>(_entries.size()); }
    bool IsEmpty() const { return _entries.empty(); }
    wxString GetString(unsigned index) const;
    // wxNOT_FOUND when nothing is chosen.
    int GetSelection() const { return _selection; }
    wxString GetStringSelection() const;
    // Chooses entry `index`, or nothing for wxNOT_FOUND or an index outside the list.
    void SetSelection(int index);

    // The pop-up menu of the entries, the chosen one marked; entry i has the
    // identifier first_popup_id() + i.
    std::unique_ptr<wxMenu> create_popup() const;
    static int first_popup_id() { return wxID_HIGHEST + 1; }

protected:
    wxSize DoGetBestSize() const override;
    void draw_label(wxDC& dc, const wxRect& area) override;

private:
    void on_clicked(wxCommandEvent& event);
    // Chooses `index` as the user did and tells the parent.
    void choose_by_user(int index);

    std::vector<wxString> _entries;
    int _selection = wxNOT_FOUND;
};

}  // namespace orvanta
