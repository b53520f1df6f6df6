#pragma once
// The Tools menu: start the photo analysis on the photos the current filter
// shows, in their list order, reset the analysis data, ask for the analysis
// settings ("tools.analysis_settings", which the main window answers with its
// dialog), or ask for the decisions to be written to sidecars beside the
// originals ("tools.write_sidecars"). User-interface thread only.

#include "ui/menus/menu_photo_sources.h"
#include "ui/menus/translated_menu.h"

namespace orvanta {

class ToolsMenu : public TranslatedMenu {
public:
    // `viewable_photos` gives the photo list controller's viewable photos.
    ToolsMenu(wxFrame& main_window, Languages& languages, std::function<PhotoList()> viewable_photos);

    void on_analyze_photos(wxCommandEvent& event);
    void on_reset_analysis(wxCommandEvent& event);
    void on_analysis_settings(wxCommandEvent& event);
    void on_write_sidecars(wxCommandEvent& event);

private:
    void bind_events();

    std::function<PhotoList()> _viewable_photos;
};

}  // namespace orvanta
