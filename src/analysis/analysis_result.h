#pragma once
// What a finished analysis run tells the views: the photos it marked for review.
//
// It travels on "task.event" as the event "analysis_complete" with the data
// {"photos": [...]}; the publisher and every reader go through this type, so the
// event's name and the shape of its data are written down in one place. Plain
// values; any thread.

#include <optional>

#include "events.h"

namespace orvanta {

struct AnalysisComplete {
    static constexpr const char* EVENT = "analysis_complete";

    // The photos marked in the run, in the order they were checked.
    PhotoList marked;

    EventDataPayload payload() const;
    // The result carried by a "task.event" payload; nothing for any other event.
    // Data that is missing or not an object, or "photos" that is not a list,
    // reads as no marked photos; entries that are not texts are skipped.
    static std::optional<AnalysisComplete> read(const EventDataPayload& payload);
};

}  // namespace orvanta
