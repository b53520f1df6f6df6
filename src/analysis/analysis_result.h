#pragma once
// What a finished analysis run tells the views: the photos it marked for review,
// whether it was cancelled and how many photos it processed.
//
// It travels on "task.event" as the event "analysis_complete" with the data
// {"photos": [...], "cancelled": bool, "processed": n}; the publisher and every reader go through this type,
// so the event's name and the shape of its data are written down in one place. Plain values; any thread.

#include <cstddef>
#include <optional>

#include "events.h"

namespace orvanta {

// The task named by the analysis's progress topics: its progress is shown
// inside the main window, not in the modal progress dialog.
inline constexpr const char* ANALYSIS_TASK = "analysis";

struct AnalysisComplete {
    static constexpr const char* EVENT = "analysis_complete";

    // The photos marked in the run, in the order they were checked.
    PhotoList marked;
    bool cancelled = false;
    // Photos whose check ended normally, whatever its outcome.
    std::size_t processed = 0;

    EventDataPayload payload() const;
    // The result carried by a "task.event" payload; nothing for any other event.
    // Data that is missing or not an object, or "photos" that is not a list,
    // reads as no marked photos; entries that are not texts are skipped. A
    // missing or mistyped "cancelled" or "processed" reads as false or 0.
    static std::optional<AnalysisComplete> read(const EventDataPayload& payload);
};

}  // namespace orvanta
