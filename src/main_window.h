#pragma once
// The one top-level window. It creates every long-lived object in a fixed order
// (that order is also the order in which subscribers of a topic are called),
// lays out the photo area and the side panel, turns project commands into calls
// and closes the program in order. Everything here runs on the user-interface
// thread.

#include <memory>

#include <wx/frame.h>

#include "events.h"
#include "model/state/ui_state.h"

class wxSplitterWindow;

namespace orvanta {

class DialogService;
class PhotoPanel;
class RightPanel;

class MainWindow : public wxFrame {
public:
    // `dialogs` shows every dialog and message box; it outlives the window.
    explicit MainWindow(DialogService& dialogs);
    ~MainWindow() override;

    PhotoPanel* photo_panel = nullptr;
    RightPanel* right_panel = nullptr;
    wxSplitterWindow* splitter() const { return _splitter; }

    void apply_language();
    void apply_theme();

    // The splitter's starting width of the side panel and the narrowest a pane may get.
    static constexpr int SIDE_PANEL_WIDTH = 350;
    static constexpr int MIN_PANE_WIDTH = 250;

private:
    void set_icon();
    void build_layout();
    void bind_events();
    void on_key_down(wxKeyEvent& event);
    void on_close(wxCloseEvent& event);
    void load_last_project();

    DialogService& _dialogs;
    std::unique_ptr<UIState> ui_state;
    wxSplitterWindow* _splitter = nullptr;
    EventSubscriptions _subscriptions;
};

}  // namespace orvanta
