/*
 * Builds a drop-down list on top of ColourButton: the button's own click event opens a menu of the
 * entries, and the menu identifier picked is turned back into an index. The selection is either
 * wxNOT_FOUND or a valid index, which SetSelection() ensures and the other methods rely on. Both
 * program and user choices pass through it, but only the user's path sends wxEVT_CHOICE.
 */
#include "widgets/colour_choice.h"

#include <algorithm>

#include <wx/dc.h>

namespace orvanta {
namespace {

constexpr int TEXT_PADDING = 8;
constexpr int ARROW_WIDTH = 9;

// A menu label shows its text as it is: no mnemonic, no accelerator part.
wxString menu_label(const wxString& entry) {
    // Doubling the ampersand makes the menu show it, and a tab would start the accelerator part:
    // "R&D\tnew" becomes "R&&D new".
    wxString label = entry;
    label.Replace("&", "&&");
    label.Replace("\t", " ");
    return label;
}

}  // namespace

ColourChoice::ColourChoice(wxWindow* parent, wxWindowID id, const wxSize& size)
    : ColourButton(parent, id, wxEmptyString, size) {
    // on_clicked() does not skip the event, so the wxEVT_BUTTON goes no further and the parent
    // hears of a choice through wxEVT_CHOICE.
    Bind(wxEVT_BUTTON, &ColourChoice::on_clicked, this);
}

void ColourChoice::Append(const wxString& entry) { _entries.push_back(entry); }

void ColourChoice::Clear() {
    // The entries go first, then the selection is reset in the same call, so no old index remains
    // to point into the empty list.
    _entries.clear();
    SetSelection(wxNOT_FOUND);
}

wxString ColourChoice::GetString(unsigned index) const {
    return index < _entries.size() ? _entries[index] : wxString();
}

wxString ColourChoice::GetStringSelection() const {
    return _selection == wxNOT_FOUND ? wxString() : _entries[static_cast<std::size_t>(_selection)];
}

void ColourChoice::SetSelection(int index) {
    _selection = index >= 0 && index < static_cast<int>(_entries.size()) ? index : wxNOT_FOUND;
    // The label sizes the control; the text itself is drawn by draw_label.
    SetLabel(EscapeMnemonics(GetStringSelection()));
}

std::unique_ptr<wxMenu> ColourChoice::create_popup() const {
    auto menu = std::make_unique<wxMenu>();
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        wxMenuItem* item =
            menu->AppendRadioItem(first_popup_id() + static_cast<int>(i), menu_label(_entries[i]));
        item->Check(static_cast<int>(i) == _selection);
    }
    return menu;
}

wxSize ColourChoice::DoGetBestSize() const {
    wxSize best = ColourButton::DoGetBestSize();
    best.x += FromDIP(ARROW_WIDTH + TEXT_PADDING);
    return best;
}

void ColourChoice::draw_label(wxDC& dc, const wxRect& area) {
    const int padding = FromDIP(TEXT_PADDING);
    const int arrow = FromDIP(ARROW_WIDTH);
    // The three paddings lie left of the text, between text and arrow, and right of the arrow. At
    // normal scale a width of 200 leaves 200 - 24 - 9 = 167 for the text; a very narrow control
    // gives a negative number, hence the max() below.
    const int text_width = area.width - 3 * padding - arrow;
    const wxString shown = Ellipsize(GetStringSelection(), dc, wxELLIPSIZE_END, std::max(text_width, 0));
    const int text_height = dc.GetTextExtent(shown.empty() ? wxString("M") : shown).y;
    const int middle = area.y + area.height / 2;
    dc.DrawText(shown, area.x + padding, middle - text_height / 2);

    const int right = area.GetRight() - padding;
    // For an arrow width of 9, the flat top lies 2 pixels above the middle and the tip 3 below it.
    const wxPoint triangle[] = {{right - arrow, middle - arrow / 4},
                                {right, middle - arrow / 4},
                                {right - arrow / 2, middle + arrow / 4 + 1}};
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(dc.GetTextForeground()));
    dc.DrawPolygon(3, triangle);
}

void ColourChoice::on_clicked(wxCommandEvent&) {
    if (_entries.empty()) return;
    const std::unique_ptr<wxMenu> menu = create_popup();
    // This call waits until the menu closes, so `menu` must live through it. The menu opens at the
    // button's lower left corner, and wxID_NONE means it was dismissed.
    const int chosen = GetPopupMenuSelectionFromUser(*menu, wxPoint(0, GetSize().y));
    if (chosen != wxID_NONE) choose_by_user(chosen - first_popup_id());
}

void ColourChoice::choose_by_user(int index) {
    if (index < 0 || index >= static_cast<int>(_entries.size())) return;
    // The selection changes before the event is sent, so a handler that calls GetSelection() sees
    // the new entry. Picking the current entry again also sends the event.
    SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, GetId());
    event.SetEventObject(this);
    event.SetInt(index);
    event.SetString(_entries[static_cast<std::size_t>(index)]);
    ProcessWindowEvent(event);
}

}  // namespace orvanta
