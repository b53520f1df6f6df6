#pragma once
// The identifiers of the menu items, shared by all menus. Items with a standard
// meaning use the toolkit's stock identifiers; the others get an identifier
// reserved from the toolkit once, when the program starts, and keep it for the
// whole run. Read-only after start-up.

#include <wx/defs.h>

namespace orvanta {

struct MenuIDs {
    static constexpr wxWindowID new_project = wxID_NEW;
    static constexpr wxWindowID open_project = wxID_OPEN;
    static constexpr wxWindowID save = wxID_SAVE;
    static constexpr wxWindowID save_as = wxID_SAVEAS;
    static constexpr wxWindowID exit = wxID_EXIT;
    static const wxWindowID reset;
    static const wxWindowID undo;
    static const wxWindowID redo;
    static const wxWindowID select_checked;
    static const wxWindowID reject_checked;
    static const wxWindowID remove_from_album;
    static const wxWindowID clean_missing;
    static const wxWindowID analyze_photos;
    static const wxWindowID reset_analysis;
    static const wxWindowID analysis_settings;
    static const wxWindowID write_sidecars;
    static const wxWindowID loupe;
    static const wxWindowID compare;
    static const wxWindowID mouse_select_reject;
    static const wxWindowID mouse_navigation;
    static const wxWindowID mouse_zoom;
    static const wxWindowID lang_en;
    static const wxWindowID lang_ka;
    static const wxWindowID theme_system;
    static const wxWindowID theme_dark;
    static const wxWindowID theme_light;
    static constexpr wxWindowID shortcuts = wxID_HELP_CONTENTS;
    static constexpr wxWindowID about = wxID_ABOUT;
};

}  // namespace orvanta
