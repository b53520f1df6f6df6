/*
 * Judges stored measurements against limits, and keeps them by photo path in a store that converts
 * to and from JSON. Lookups pass two gates: find() drops entries of another FINDINGS_VERSION, and
 * find_current() also compares the entry's stamp with the file on disk. Counting and listing
 * flagged photos go through review_reasons(), which applies the version gate but never looks at
 * the disk. Loading checks each entry separately, so a damaged one does not cost the rest.
 */
#include "analysis/findings.h"

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace orvanta {

namespace {

// The version of files written before findings carried one.
constexpr int FIRST_VERSION = 1;

// A number kept as JSON holds it: NaN and infinities (which JSON cannot) as null.
OrderedJson number_or_null(double value) { return std::isfinite(value) ? OrderedJson(value) : OrderedJson(); }

// The order inside each array is the format: findings_from_json() reads the values back by
// position, so the two must change together.
OrderedJson face_to_json(const FaceFinding& face) {
    return OrderedJson{
        {"box", {face.x, face.y, face.width, face.height}},
        {"eyes", {face.left_eye, face.right_eye}},
        {"eye_centres", {face.left_eye_x, face.left_eye_y, face.right_eye_x, face.right_eye_y}},
        {"sharpness", number_or_null(face.sharpness)}};
}

// Numbers only; null stands for a ratio that could not be measured (NaN, which
// JSON cannot hold). Anything else is a damaged entry.
std::optional<std::vector<double>> numbers(const OrderedJson& value, std::size_t count) {
    // The exact length is what lets the caller index the result without further checks.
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

// An optional member: absent gives `fallback`, a value of another kind fails.
template <typename T>
std::optional<T> member_or(const OrderedJson& object, const char* key, T fallback) {
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    if constexpr (std::is_same_v<T, bool>) {
        if (!found->is_boolean()) return std::nullopt;
    } else if constexpr (std::is_integral_v<T>) {
        if (!found->is_number_integer()) return std::nullopt;
    } else {
        // Null passes only for a floating-point member, where it reads as NaN; for a bool or an
        // integer it fails like any other wrong kind.
        if (found->is_null()) return std::numeric_limits<double>::quiet_NaN();
        if (!found->is_number()) return std::nullopt;
    }
    return found->get<T>();
}

// Builds one photo's findings, or nothing if any part is malformed: a single bad face rejects the
// whole photo, so no entry is loaded with some of its faces missing. `file_version` stands in for
// an entry that has no version of its own.
std::optional<PhotoFindings> findings_from_json(const OrderedJson& value, int file_version) {
    if (!value.is_object()) return std::nullopt;
    const auto size = value.find("size");
    const auto modified = value.find("modified_ns");
    const auto sharpness = value.find("sharpness");
    const auto checked = value.find("eyes_checked");
    const auto faces = value.find("faces");
    // Each end() test must come before the use of its iterator. A negative size is refused, while
    // `modified_ns` may be negative, as for a file dated before 1970.
    if (size == value.end() || !size->is_number_unsigned() || modified == value.end() ||
        !modified->is_number_integer() || sharpness == value.end() || !sharpness->is_number() ||
        checked == value.end() || !checked->is_boolean() || faces == value.end() || !faces->is_array()) {
        return std::nullopt;
    }
    PhotoFindings findings;
    findings.stamp = {size->get<std::uintmax_t>(), modified->get<std::int64_t>()};
    findings.sharpness = sharpness->get<double>();
    findings.eyes_checked = checked->get<bool>();
    const auto version = member_or(value, "version", file_version);
    const auto on_faces = member_or(value, "focus_on_faces", false);
    if (!version || !on_faces) return std::nullopt;
    findings.version = *version;
    findings.focus_on_faces = *on_faces;
    for (const auto& face : *faces) {
        if (!face.is_object() || !face.contains("box") || !face.contains("eyes") || !face.contains("eye_centres")) {
            return std::nullopt;
        }
        const auto box = numbers(face["box"], 4);
        const auto eyes = numbers(face["eyes"], 2);
        const auto centres = numbers(face["eye_centres"], 4);
        // A face without this member loads with 0, whereas one holding null loads with NaN.
        const auto sharpness_of_face = member_or(face, "sharpness", 0.0);
        if (!box || !eyes || !centres || !sharpness_of_face) return std::nullopt;
        // Filled by position, so this follows the declaration order of FaceFinding's fields.
        findings.faces.push_back({(*box)[0], (*box)[1], (*box)[2], (*box)[3], (*eyes)[0], (*eyes)[1],
                                  (*centres)[0], (*centres)[1], (*centres)[2], (*centres)[3],
                                  *sharpness_of_face});
    }
    return findings;
}

}  // namespace

std::optional<FileStamp> stamp_of(const std::string& path) {
    struct stat info {};
    // stat() follows symbolic links, so a link to a photo gets the photo's stamp; a directory,
    // FIFO or device gets none.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // The seconds are widened to 64 bits before multiplying. For example, 2 s and 5 ns give
    // 2'000'000'005.
    return FileStamp{static_cast<std::uintmax_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

ReviewReasons review_reasons(const PhotoFindings& findings, const AnalysisLimits& limits) {
    ReviewReasons reasons;
    // A figure of another measure's scale says nothing under these limits.
    if (findings.version != FINDINGS_VERSION) return reasons;
    const bool out_of_focus = findings.sharpness < limits.blur;
    reasons.blurry = out_of_focus && !findings.focus_on_faces;
    reasons.focus_missed = out_of_focus && findings.focus_on_faces;
    // Leaves `faces` at 0 when no eye check was made, but keeps the focus reason already set.
    if (!findings.eyes_checked) return reasons;
    reasons.faces = static_cast<int>(findings.faces.size());
    for (const FaceFinding& face : findings.faces) {
        // With the default limit of 0.12, ratios of 0.10 and 0.13 average 0.115 and count as
        // closed. A NaN ratio makes the mean NaN, which compares false, so that face counts in
        // `faces` but never as closed.
        if (face.mean_eye() < limits.eye) ++reasons.closed_faces;
    }
    return reasons;
}

// The pointer leads into the map: it survives put() for other paths, shows the new values after
// put() for the same path, and dangles after clear().
const PhotoFindings* FindingsStore::find(const std::string& path) const {
    const auto found = _entries.find(path);
    return found == _entries.end() || found->second.version != FINDINGS_VERSION ? nullptr : &found->second;
}

// A path with no entry is not stale, merely unknown. An entry of another version is stale, and so
// is one whose file has changed or can no longer be looked at.
bool FindingsStore::is_stale(const std::string& path) const {
    return _entries.contains(path) && find_current(path) == nullptr;
}

const PhotoFindings* FindingsStore::find_current(const std::string& path) const {
    const PhotoFindings* findings = find(path);
    if (!findings) return nullptr;
    const auto now = stamp_of(path);
    return now && *now == findings->stamp ? findings : nullptr;
}

void FindingsStore::put(const std::string& path, PhotoFindings findings) { _entries[path] = std::move(findings); }

// A photo with both reasons is counted once in `flagged`: 3 out of focus and 2 with closed eyes,
// one of them in both groups, give 4.
FindingsStore::Counts FindingsStore::count(const AnalysisLimits& limits) const {
    Counts counts;
    for (const auto& [path, findings] : _entries) {
        const ReviewReasons reasons = review_reasons(findings, limits);
        counts.blurry += reasons.out_of_focus();
        counts.eyes_closed += reasons.closed_faces > 0;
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
                                   {"version", findings.version},
                                   {"sharpness", findings.sharpness},
                                   {"focus_on_faces", findings.focus_on_faces},
                                   {"eyes_checked", findings.eyes_checked},
                                   {"faces", std::move(faces)}};
    }
    return OrderedJson{{"version", FINDINGS_VERSION}, {"photos", std::move(photos)}};
}

FindingsStore FindingsStore::from_json(const OrderedJson& json, int* skipped) {
    FindingsStore store;
    int left_out = 0;
    const auto photos = json.is_object() ? json.find("photos") : json.end();
    if (json.is_object() && photos != json.end() && photos->is_object()) {
        const auto file_version = member_or(json, "version", FIRST_VERSION);
        for (const auto& [path, value] : photos->items()) {
            // A "version" of the wrong kind in the file leaves `file_version` empty, and then
            // every entry is counted as left out, even those with a version of their own.
            if (auto findings = file_version ? findings_from_json(value, *file_version) : std::nullopt) {
                store.put(path, std::move(*findings));
            } else {
                ++left_out;
            }
        }
    }
    // Written even when nothing was left out. JSON without a "photos" object gives an empty store
    // and 0 here.
    if (skipped) *skipped = left_out;
    return store;
}

std::string findings_file_for(const std::string& project_path) { return project_path + ".analysis.json"; }

}  // namespace orvanta
