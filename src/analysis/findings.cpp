/*
 * Turns stored analysis results into review decisions, and into JSON and back. A stamp taken from
 * the file decides whether findings still fit the photo, while review_reasons alone judges them
 * against limits, so the counts and the flagged list cannot disagree. Only measurements are saved,
 * not verdicts. Loading checks each photo's entry by itself, so one damaged entry does not cost
 * the others.
 */
#include "analysis/findings.h"

#include <sys/stat.h>

#include <limits>

namespace orvanta {

namespace {

constexpr int FORMAT_VERSION = 1;

// The order inside each array is part of the file format: findings_from_json reads the numbers
// back by position, so both must change together.
OrderedJson face_to_json(const FaceFinding& face) {
    return OrderedJson{{"box", {face.x, face.y, face.width, face.height}},
                       {"eyes", {face.left_eye, face.right_eye}},
                       {"eye_centres", {face.left_eye_x, face.left_eye_y, face.right_eye_x, face.right_eye_y}}};
}

// Numbers only; null stands for a ratio that could not be measured (NaN, which
// JSON cannot hold). Anything else is a damaged entry.
std::optional<std::vector<double>> numbers(const OrderedJson& value, std::size_t count) {
    if (!value.is_array() || value.size() != count) return std::nullopt;
    std::vector<double> out;
    for (const auto& item : value) {
        if (item.is_null()) {
            out.push_back(std::numeric_limits<double>::quiet_NaN());
        } else if (item.is_number()) {
            out.push_back(item.get<double>());
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<PhotoFindings> findings_from_json(const OrderedJson& value) {
    if (!value.is_object()) return std::nullopt;
    const auto size = value.find("size");
    const auto modified = value.find("modified_ns");
    const auto sharpness = value.find("sharpness");
    const auto checked = value.find("eyes_checked");
    const auto faces = value.find("faces");
    // The end() tests come before each dereference. A null sharpness is refused, unlike a null eye
    // ratio, and modified_ns may be negative, as for a file dated before 1970.
    if (size == value.end() || !size->is_number_unsigned() || modified == value.end() ||
        !modified->is_number_integer() || sharpness == value.end() || !sharpness->is_number() ||
        checked == value.end() || !checked->is_boolean() || faces == value.end() || !faces->is_array()) {
        return std::nullopt;
    }
    PhotoFindings findings;
    findings.stamp = {size->get<std::uintmax_t>(), modified->get<std::int64_t>()};
    findings.sharpness = sharpness->get<double>();
    findings.eyes_checked = checked->get<bool>();
    for (const auto& face : *faces) {
        if (!face.is_object() || !face.contains("box") || !face.contains("eyes") || !face.contains("eye_centres")) {
            return std::nullopt;
        }
        const auto box = numbers(face["box"], 4);
        const auto eyes = numbers(face["eyes"], 2);
        const auto centres = numbers(face["eye_centres"], 4);
        if (!box || !eyes || !centres) return std::nullopt;
        findings.faces.push_back({(*box)[0], (*box)[1], (*box)[2], (*box)[3], (*eyes)[0], (*eyes)[1], (*centres)[0],
                                  (*centres)[1], (*centres)[2], (*centres)[3]});
    }
    return findings;
}

}  // namespace

std::optional<FileStamp> stamp_of(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // The seconds are widened before the multiplication, so it runs in 64 bits: 5 s and 20 ns give
    // 5000000020.
    return FileStamp{static_cast<std::uintmax_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

ReviewReasons review_reasons(const PhotoFindings& findings, const AnalysisLimits& limits) {
    ReviewReasons reasons;
    reasons.blurry = findings.sharpness < limits.blur;
    // Without an eye check both face counts stay 0, so only blur can flag the photo.
    if (!findings.eyes_checked) return reasons;
    reasons.faces = static_cast<int>(findings.faces.size());
    for (const FaceFinding& face : findings.faces) {
        // Ratios 0.18 and 0.24 average 0.21, which is not below a limit of 0.2, so that face
        // counts as open. A NaN in either eye makes the mean NaN, and the comparison is then
        // false: open as well.
        if (face.mean_eye() < limits.eye) ++reasons.closed_faces;
    }
    return reasons;
}

// The pointer leads into the map itself: putting other paths leaves it valid, putting the same
// path changes what it shows, and clear() or the end of the store invalidates it.
const PhotoFindings* FindingsStore::find(const std::string& path) const {
    const auto found = _entries.find(path);
    return found == _entries.end() ? nullptr : &found->second;
}

// Looks at the file on every call; one that is gone or no longer a regular file gives null,
// although its entry stays in the store.
const PhotoFindings* FindingsStore::find_current(const std::string& path) const {
    const PhotoFindings* findings = find(path);
    if (!findings) return nullptr;
    const auto now = stamp_of(path);
    return now && *now == findings->stamp ? findings : nullptr;
}

void FindingsStore::put(const std::string& path, PhotoFindings findings) { _entries[path] = std::move(findings); }

FindingsStore::Counts FindingsStore::count(const AnalysisLimits& limits) const {
    Counts counts;
    for (const auto& [path, findings] : _entries) {
        const ReviewReasons reasons = review_reasons(findings, limits);
        counts.blurry += reasons.blurry;
        counts.eyes_closed += reasons.closed_faces > 0;
        // A photo with both reasons adds 1 here, not 2: 3 blurry and 2 with closed eyes, one photo
        // being both, give 4 flagged.
        counts.flagged += reasons.any();
    }
    return counts;
}

std::vector<std::string> FindingsStore::flagged(const AnalysisLimits& limits) const {
    std::vector<std::string> photos;
    for (const auto& [path, findings] : _entries) {
        if (review_reasons(findings, limits).any()) photos.push_back(path);
    }
    return photos;
}

OrderedJson FindingsStore::to_json() const {
    OrderedJson photos = OrderedJson::object();
    for (const auto& [path, findings] : _entries) {
        OrderedJson faces = OrderedJson::array();
        for (const FaceFinding& face : findings.faces) faces.push_back(face_to_json(face));
        photos[path] = OrderedJson{{"size", findings.stamp.size},
                                   {"modified_ns", findings.stamp.modified_ns},
                                   {"sharpness", findings.sharpness},
                                   {"eyes_checked", findings.eyes_checked},
                                   {"faces", std::move(faces)}};
    }
    return OrderedJson{{"version", FORMAT_VERSION}, {"photos", std::move(photos)}};
}

// Input that is not an object, or has no "photos" object, gives an empty store with 0 skipped.
FindingsStore FindingsStore::from_json(const OrderedJson& json, int* skipped) {
    FindingsStore store;
    int left_out = 0;
    const auto photos = json.is_object() ? json.find("photos") : json.end();
    if (json.is_object() && photos != json.end() && photos->is_object()) {
        for (const auto& [path, value] : photos->items()) {
            if (auto findings = findings_from_json(value)) {
                store.put(path, std::move(*findings));
            } else {
                ++left_out;
            }
        }
    }
    if (skipped) *skipped = left_out;
    return store;
}

// The ending is added to the whole name, not exchanged: trip.json gives trip.json.analysis.json.
std::string findings_file_for(const std::string& project_path) { return project_path + ".analysis.json"; }

}  // namespace orvanta
