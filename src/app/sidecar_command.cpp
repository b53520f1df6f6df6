/*
 * Gathers the decided photos, asks, then hands the list to a background thread that writes the
 * sidecars. The report comes back through post_to_ui, so _running changes only on the
 * user-interface thread. It stays set from the confirmed question until the report arrives.
 */
#include "app/sidecar_command.h"

#include <wx/defs.h>

#include <memory>

#include "config/languages.h"
#include "model/project_manager.h"
#include "ui/dialog_service.h"
#include "utils/logger.h"

namespace orvanta {

SidecarCommand::SidecarCommand(wxWindow& parent, DialogService& dialogs, const Languages& languages,
                               const ProjectManager& project, ReasonsOf reasons_of)
    : _parent(parent), _dialogs(dialogs), _languages(languages), _project(project),
      _reasons_of(std::move(reasons_of)) {}

void SidecarCommand::run() {
    if (_running) return;
    const std::string title = _languages.get_text("write_sidecars");
    // Gathered before the question, so the number asked about and the sidecars written come from
    // one list. Shared ownership keeps that list alive for the job after run() returns.
    auto photos = std::make_shared<std::vector<DecidedPhoto>>(
        decided_photos(_project.albums(), _project.rejected_photos(), _reasons_of, _raw_partner));
    if (photos->empty()) {
        _dialogs.message_box(&_parent, _languages.get_text("sidecars_nothing"), title, wxOK | wxICON_INFORMATION);
        return;
    }
    if (_dialogs.message_box(&_parent, _languages.get_text("sidecars_question", sidecar_count(*photos)), title,
                             wxYES_NO | wxICON_QUESTION) != wxYES) {
        return;
    }
    _running = true;
    // The thread uses `this` only inside the posted function, which is tied to the owner's life.
    _background.start([owner = _life.watch(), this, photos](const std::atomic<bool>& stop) {
        auto report = std::make_shared<SidecarReport>(write_decision_sidecars(*photos, [&stop] { return stop.load(); }));
        post_to_ui(owner, [this, report] { _on_written(*report); });
    });
}

void SidecarCommand::_on_written(const SidecarReport& report) {
    _running = false;
    log().info("Decision sidecars: " + std::to_string(report.written) + " written, " +
               std::to_string(report.failures.size()) + " failed.");
    const std::string title = _languages.get_text("write_sidecars");
    if (report.failures.empty()) {
        _dialogs.message_box(&_parent, _languages.get_text("sidecars_written", report.written), title,
                             wxOK | wxICON_INFORMATION);
        return;
    }
    // Only the first failure is named: 8 written and 2 failed fill the slots with 8, 2 and that
    // first entry. The return above guarantees that front() has one.
    _dialogs.message_box(&_parent,
                         _languages.get_text("sidecars_failed", report.written, report.failures.size(),
                                             report.failures.front()),
                         title, wxOK | wxICON_WARNING);
}

}  // namespace orvanta
