/*
 * Computes a centred window rectangle and applies it once the window first leaves the maximised
 * state.
 */
#include "ui/restored_geometry.h"

#include <memory>

#include <wx/toplevel.h>

namespace orvanta {

wxRect restored_geometry(const wxRect& work_area, int percent) {
    // For a 1920x1040 area at (0, 40) and 80 percent, the size is 1536x832; half of the remaining
    // 384x208 puts it at (192, 144).
    const wxSize size(work_area.width * percent / 100, work_area.height * percent / 100);
    return wxRect(work_area.GetPosition() + (work_area.GetSize() - size) / 2, size);
}

void set_restored_geometry(wxTopLevelWindow& window, const wxRect& geometry) {
    window.SetSize(geometry);
    enum class Stage { NOT_YET_MAXIMISED, MAXIMISED, DONE };
    auto stage = std::make_shared<Stage>(Stage::NOT_YET_MAXIMISED);
    wxTopLevelWindow* frame = &window;
    window.Bind(wxEVT_SIZE, [frame, geometry, stage](wxSizeEvent& event) {
        // Skip lets the window's other size handlers run, such as its layout.
        event.Skip();
        if (*stage == Stage::DONE || !frame->IsShown() || frame->IsIconized()) return;
        if (frame->IsMaximized()) {
            *stage = Stage::MAXIMISED;
            return;
        }
        if (*stage != Stage::MAXIMISED) return;
        *stage = Stage::DONE;
        const wxSize now = frame->GetSize();
        // The stage is already DONE here, so a size event caused by SetSize returns early.
        if (now.x < geometry.width || now.y < geometry.height) frame->SetSize(geometry);
    });
}

}  // namespace orvanta
