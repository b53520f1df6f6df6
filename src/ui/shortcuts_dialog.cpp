#include "ui/shortcuts_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/utils.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "config/languages.h"
#include "controllers/shortcut_file.h"
#include "ui/shortcut_names.h"

namespace orvanta {

ShortcutsDialog::ShortcutsDialog(wxWindow* parent, const std::string& shortcuts_path, const Languages& languages)
    : wxDialog(parent, wxID_ANY,
               // A title bar shows no access keys, so the menu label's ampersand would show as one.
               wxStripMenuCodes(wxString::FromUTF8(languages.get_text("show_shortcuts")), wxStrip_Mnemonics),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      _languages(languages) {
    auto* scrolled = new wxScrolledWindow(this, wxID_ANY);
    scrolled->SetScrollRate(10, 10);
    _grid = new wxGrid(scrolled, wxID_ANY);
    fill_grid(shortcuts_path);
    auto* grid_sizer = new wxBoxSizer(wxVERTICAL);
    grid_sizer->Add(_grid, 1, wxEXPAND);
    scrolled->SetSizer(grid_sizer);

    auto* ok = new wxButton(this, wxID_OK, wxString::FromUTF8(_languages.get_text("ok")));
    ok->SetDefault();
    // The grid would take Enter for itself; with the button focused, Enter and Escape both close.
    ok->SetFocus();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(scrolled, 1, wxEXPAND | wxALL, 5);
    sizer->Add(ok, 0, wxALIGN_CENTER | wxALL, 5);
    SetSizer(sizer);
    size_to_contents();
}

void ShortcutsDialog::fill_grid(const std::string& shortcuts_path) {
    const std::vector<ShortcutSection> sections = read_shortcut_file(shortcuts_path);
    int rows = 0;
    for (const ShortcutSection& section : sections) rows += static_cast<int>(section.shortcuts.size());

    _grid->CreateGrid(rows, 3);
    _grid->EnableEditing(false);
    // A list to read: no cell cursor.
    _grid->SetCellHighlightROPenWidth(0);
    _grid->SetCellHighlightPenWidth(0);
    // Row numbers mean nothing here; the section column says where a row belongs.
    _grid->SetRowLabelSize(0);
    _grid->SetColLabelValue(0, wxString::FromUTF8(_languages.get_text("section")));
    _grid->SetColLabelValue(1, wxString::FromUTF8(_languages.get_text("shortcut")));
    _grid->SetColLabelValue(2, wxString::FromUTF8(_languages.get_text("action")));

    int row = 0;
    for (const ShortcutSection& section : sections) {
        const wxString section_name = wxString::FromUTF8(shortcut_display_name(_languages, section.name));
        for (const ShortcutEntry& shortcut : section.shortcuts) {
            _grid->SetCellValue(row, 0, section_name);
            _grid->SetCellValue(row, 1, wxString::FromUTF8(shortcut.key_text));
            _grid->SetCellValue(row, 2, wxString::FromUTF8(shortcut_display_name(_languages, shortcut.action)));
            ++row;
        }
    }
    _grid->AutoSizeColumns(false);
    _action_width = _grid->GetColSize(2);
    _grid->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        stretch_action_column();
        event.Skip();
    });
}

void ShortcutsDialog::stretch_action_column() {
    // The action column takes what width the dialog has to spare, so the grid
    // has no empty band at its right.
    const int spare = _grid->GetClientSize().x - _grid->GetRowLabelSize() - _grid->GetColSize(0) - _grid->GetColSize(1);
    _grid->SetColSize(2, std::max(_action_width, spare));
}

void ShortcutsDialog::size_to_contents() {
    SetMinSize(wxSize(MIN_WIDTH, MIN_HEIGHT));
    // A scrolled window asks for no particular size; ask for the whole grid so
    // that a short list needs no scrolling, then let it shrink again.
    wxWindow* scrolled = _grid->GetParent();
    scrolled->SetMinSize(_grid->GetBestSize());
    wxSize size = GetBestSize();
    scrolled->SetMinSize(wxDefaultSize);
    InvalidateBestSize();
    size.IncTo(wxSize(MIN_WIDTH, MIN_HEIGHT));
    // A long file scrolls inside the dialog rather than pushing it off the screen.
    const int display = wxDisplay::GetFromWindow(GetParent() ? GetParent() : this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0 : display).GetClientArea();
    size.DecTo(wxSize(std::max(MIN_WIDTH, area.width * 9 / 10), std::max(MIN_HEIGHT, area.height * 9 / 10)));
    SetSize(size);
    CentreOnParent();
}

}  // namespace orvanta
