/*
 * Turns a finished run's result into its event payload and back. Both directions use the same
 * three member names, so a name changed in payload() must change in read() too. Reading starts
 * from a default result and overwrites only the members that pass their type check.
 */
#include "analysis/analysis_result.h"

namespace orvanta {

EventDataPayload AnalysisComplete::payload() const {
    return {EVENT, nlohmann::json{{"photos", marked}, {"cancelled", cancelled}, {"processed", processed}}};
}

std::optional<AnalysisComplete> AnalysisComplete::read(const EventDataPayload& payload) {
    if (payload.event != EVENT) return std::nullopt;
    AnalysisComplete result;
    if (!payload.data || !payload.data->is_object()) return result;
    const nlohmann::json& data = *payload.data;
    if (const auto it = data.find("cancelled"); it != data.end() && it->is_boolean()) {
        result.cancelled = it->get<bool>();
    }
    // Negative or fractional numbers fail this check: -3 or 2.0 leaves `processed` at 0.
    if (const auto it = data.find("processed"); it != data.end() && it->is_number_unsigned()) {
        result.processed = it->get<std::size_t>();
    }
    const auto listed = payload.data->find("photos");
    if (listed == payload.data->end() || !listed->is_array()) return result;
    for (const auto& photo : *listed) {
        if (photo.is_string()) result.marked.push_back(photo.get<std::string>());
    }
    return result;
}

}  // namespace orvanta
