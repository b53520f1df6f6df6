#pragma once
// What the six blocks of the side panel have in common: a panel whose whole
// area is one framed group (a static box titled by a translation key), the
// settings and the translation accessor every block reads, and the block's bus
// subscriptions, which are withdrawn when the block is destroyed.
//
// The block's controls are children of the static box (frame_box()), not of the
// block: a control beside the box, under it in the stacking order, never gets
// the pointer, so its tooltip would never show. The theme walk goes into static
// boxes. User-interface thread only.

#include <optional>
#include <string>

#include <wx/panel.h>
#include <wx/statbox.h>

#include "events.h"
#include "utils/theme.h"

class wxStaticBoxSizer;

namespace orvanta {

class AppConfigManager;
class Languages;
class ProjectManager;

// Whether the photo is in the project's rejected list.
bool is_rejected(const ProjectManager& project_manager, const std::string& photo);
// Whether the photo is in "review_required".
bool is_flagged(const ProjectManager& project_manager, const std::string& photo);

class SidePanelBlock : public wxPanel {
public:
    // The framed group, parent of all the block's controls.
    wxStaticBox* frame_box() const { return _frame; }

protected:
    SidePanelBlock(wxWindow* parent, AppConfigManager& app_config, Languages& languages);

    // Builds the framed group titled with `title_key` and gives the block a
    // vertical sizer in which the group takes all space. Returns the group's
    // vertical sizer, for the block's content.
    wxStaticBoxSizer* create_frame(const std::string& title_key);
    // Retitles the frame in the current language.
    void retitle_frame();

    // The theme walk over the block, then the frame title in the theme's "fg".
    // `theme` defaults to the settings' theme. Returns the theme's record, for
    // the block's own colours that follow.
    const ThemeSettings& theme_walk(const std::optional<std::string>& theme = std::nullopt);

    // The text of `key` in the current language.
    wxString text(const std::string& key) const;

    AppConfigManager& _app_config;
    Languages& _languages;
    EventSubscriptions _subscriptions;

private:
    wxStaticBox* _frame = nullptr;
    std::string _frame_title_key;
};

}  // namespace orvanta
