#include "main_window.h"

#include <filesystem>

#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include "ui/dialog_service.h"
#include "utils/paths.h"
#include "widgets/photo_panel.h"
#include "widgets/right_panel.h"

namespace orvanta {

MainWindow::MainWindow(DialogService& dialogs)
    : wxFrame(nullptr, wxID_ANY, wxEmptyString), _dialogs(dialogs) {
    Maximize(true);
    set_icon();

    ui_state = std::make_unique<UIState>();
    // Settings, translations, the project document, the controllers and the
    // shortcut table follow here, in that order, as they are built.

    build_layout();
    bind_events();
    apply_language();
    apply_theme();
    CallAfter(&MainWindow::load_last_project);
}

MainWindow::~MainWindow() = default;

void MainWindow::set_icon() {
    const std::string path = resource_path("assets/logos/orvanta_logo64x64.ico");
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    wxIcon icon;
    if (icon.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_ICO) && icon.IsOk()) SetIcon(icon);
}

void MainWindow::build_layout() {
    // The menu bar is created first here once it exists.
    _splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxSP_LIVE_UPDATE | wxSP_3D);
    photo_panel = new PhotoPanel(_splitter);
    right_panel = new RightPanel(_splitter);
    // A negative sash position counts from the right edge and includes the sash
    // itself; the side panel proper is to be SIDE_PANEL_WIDTH wide.
    _splitter->SplitVertically(photo_panel, right_panel, -(SIDE_PANEL_WIDTH + _splitter->GetSashSize()));
    _splitter->SetMinimumPaneSize(MIN_PANE_WIDTH);
    // The photo area takes every change of the frame's width; the side panel
    // keeps the width the user gave it.
    _splitter->SetSashGravity(1.0);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(_splitter, 1, wxEXPAND);
    SetSizer(sizer);
}

void MainWindow::bind_events() {
    Bind(wxEVT_CLOSE_WINDOW, &MainWindow::on_close, this);
    Bind(wxEVT_CHAR_HOOK, &MainWindow::on_key_down, this);
}

void MainWindow::apply_language() { SetTitle("Orvanta"); }

void MainWindow::apply_theme() { Refresh(); }

void MainWindow::on_key_down(wxKeyEvent& event) { event.Skip(); }

void MainWindow::on_close(wxCloseEvent& /*event*/) { Destroy(); }

void MainWindow::load_last_project() {}

}  // namespace orvanta
