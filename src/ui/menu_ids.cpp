#include "ui/menu_ids.h"

#include <deque>

#include <wx/window.h>

namespace orvanta {
namespace {

// Each identifier is held here for the whole run. Menu items count references to
// their identifiers, so without a reference of our own an identifier would be
// released with the last item carrying it and could be handed out again.
wxWindowID reserve() {
    static std::deque<wxWindowIDRef> held;
    held.emplace_back(wxWindow::NewControlId());
    return held.back().GetValue();
}

}  // namespace

const wxWindowID MenuIDs::reset = reserve();
const wxWindowID MenuIDs::undo = reserve();
const wxWindowID MenuIDs::redo = reserve();
const wxWindowID MenuIDs::select_checked = reserve();
const wxWindowID MenuIDs::reject_checked = reserve();
const wxWindowID MenuIDs::remove_from_album = reserve();
const wxWindowID MenuIDs::clean_missing = reserve();
const wxWindowID MenuIDs::analyze_photos = reserve();
const wxWindowID MenuIDs::reset_analysis = reserve();
const wxWindowID MenuIDs::analysis_settings = reserve();
const wxWindowID MenuIDs::write_sidecars = reserve();
const wxWindowID MenuIDs::loupe = reserve();
const wxWindowID MenuIDs::compare = reserve();
const wxWindowID MenuIDs::mouse_select_reject = reserve();
const wxWindowID MenuIDs::mouse_navigation = reserve();
const wxWindowID MenuIDs::mouse_zoom = reserve();
const wxWindowID MenuIDs::lang_en = reserve();
const wxWindowID MenuIDs::lang_ka = reserve();
const wxWindowID MenuIDs::theme_system = reserve();
const wxWindowID MenuIDs::theme_dark = reserve();
const wxWindowID MenuIDs::theme_light = reserve();

}  // namespace orvanta
