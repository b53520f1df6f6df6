#pragma once
// Tools, Write Decisions to Sidecars: asks whether to write a sidecar beside
// each decided original (naming how many), writes them on a background thread
// (decision_sidecars.h) and tells how many were written and what failed.
//
// Owned by the main window and used on the user-interface thread; the writing
// runs on copied data. The report is posted back and dropped when this object
// is gone; destroying it waits briefly for a write under way
// (BackgroundThreads), which stops between two sidecars. Questions and reports
// go through the DialogService.

#include <cstddef>

#include "copying/decision_sidecars.h"
#include "utils/background_threads.h"
#include "utils/ui_thread.h"

class wxWindow;

namespace orvanta {

class DialogService;
class Languages;
class ProjectManager;

class SidecarCommand {
public:
    // `parent` is the parent of the message boxes; `reasons_of` gives a photo's
    // review reasons. Everything handed in outlives this object.
    SidecarCommand(wxWindow& parent, DialogService& dialogs, const Languages& languages,
                   const ProjectManager& project, ReasonsOf reasons_of);

    // Asks, then starts writing; ignored while a write is under way. With no
    // decided photo it only says so.
    void run();
    // Gives the RAW partner of a paired photo, whose own sidecar gets the pair's decision.
    void set_raw_partner_lookup(RawPartnerOf raw_partner) { _raw_partner = std::move(raw_partner); }
    bool is_running() const { return _running; }

private:
    void _on_written(const SidecarReport& report);

    wxWindow& _parent;
    DialogService& _dialogs;
    const Languages& _languages;
    const ProjectManager& _project;
    ReasonsOf _reasons_of;
    RawPartnerOf _raw_partner;
    bool _running = false;
    LifeToken _life;
    // Last, so that its threads are stopped before the members they report to go.
    BackgroundThreads _background;
};

}  // namespace orvanta
