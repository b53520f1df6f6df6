#pragma once
// What the analysis found in each photo it checked: the sharpness score and,
// for every face, its box and both eyes' ratios. Kept beside the project in a
// file of its own ("<project file>.analysis.json"), so that a review mark can
// say why it was made and the limits can be changed without analysing again.
//
// Each entry carries the photo file's size and modification time as the
// analysis saw them: a file changed since has no current findings and is
// analysed again. It also carries the FINDINGS_VERSION that made it: findings
// of another version were measured on another scale or by other face models,
// are never judged (as if there were none) and are stale, so the photo is
// analysed again. Plain values; a store is used on one thread at a time.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "utils/json_text.h"

namespace orvanta {

// Which sharpness measure and face models made a finding. Raised whenever
// either changes: 1 was the whole frame's Laplacian variance with the two-pass
// 468-point mesh; 2 is focus on the faces' eyes or the frame's sharpest part
// (focus_measure.h) with the one-pass attention mesh.
inline constexpr int FINDINGS_VERSION = 2;

// A photo file's size and last modification, as the analysis saw them.
struct FileStamp {
    std::uintmax_t size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// Nothing when the file cannot be looked at.
std::optional<FileStamp> stamp_of(const std::string& path);

// Positions are fractions of the upright photo's width (x) and height (y).
struct FaceFinding {
    // The face's box.
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    // The eye aspect ratio of each eye (the subject's left and right).
    double left_eye = 0;
    double right_eye = 0;
    // The middle of each eye.
    double left_eye_x = 0;
    double left_eye_y = 0;
    double right_eye_x = 0;
    double right_eye_y = 0;
    // The focus figure of the region around both eyes (focus_measure.h).
    double sharpness = 0;
    double mean_eye() const { return (left_eye + right_eye) / 2; }
    bool operator==(const FaceFinding&) const = default;
};

struct PhotoFindings {
    FileStamp stamp;
    // The focus figure where the photo is meant to be sharp: the sharpest of
    // its main faces' eyes, else the frame's sharpest part.
    double sharpness = 0;
    // Whether the faces were looked for: not without the face model.
    bool eyes_checked = false;
    std::vector<FaceFinding> faces;
    // Whether `sharpness` was measured on faces.
    bool focus_on_faces = false;
    int version = FINDINGS_VERSION;
    bool operator==(const PhotoFindings&) const = default;
};

// The limits a photo is judged by: blurry below `blur`, a face's eyes closed
// when the mean of its two ratios is below `eye`; exactly a limit passes.
struct AnalysisLimits {
    // Chosen on real photos (focus_measure.h): the eyes of 12 real portraits
    // score 69 to 152; the same faces defocused by a Gaussian of 1 pixel 54 to
    // 114, of 2 pixels 33 to 49, of 3 pixels 23 to 31. Below 35, focus is off
    // by more than about 2.5 pixels, which shows at any viewing size.
    double blur = 35.0;
    // Measured on real faces with the attention mesh: closed eyes read 0.05 to
    // 0.10, open ones (broad smiles included) from 0.15.
    double eye = 0.12;
    bool operator==(const AnalysisLimits&) const = default;
};

// The values a limit may take (the settings dialog's slider ranges).
inline constexpr std::pair<double, double> BLUR_LIMIT_RANGE{0.0, 200.0};
inline constexpr std::pair<double, double> EYE_LIMIT_RANGE{0.0, 0.5};

// Why a photo is up for review under some limits.
// Out of focus is one of two reasons: `blurry` when judged on the frame (no
// face), `focus_missed` when judged on the faces; never both.
struct ReviewReasons {
    bool blurry = false;
    bool focus_missed = false;
    int closed_faces = 0;
    int faces = 0;
    bool out_of_focus() const { return blurry || focus_missed; }
    bool any() const { return out_of_focus() || closed_faces > 0; }
    bool operator==(const ReviewReasons&) const = default;
};

ReviewReasons review_reasons(const PhotoFindings& findings, const AnalysisLimits& limits);

class FindingsStore {
public:
    // How many photos some limits flag: out of focus, closed eyes, and either.
    struct Counts {
        int blurry = 0;
        int eyes_closed = 0;
        int flagged = 0;
        bool operator==(const Counts&) const = default;
    };

    // The findings of `path` made by this FINDINGS_VERSION; nothing for older ones.
    const PhotoFindings* find(const std::string& path) const;
    // The findings of `path` when they were made on the file as it is now, by this version.
    const PhotoFindings* find_current(const std::string& path) const;
    // Whether `path` has findings, of any version, that are not current.
    bool is_stale(const std::string& path) const;
    void put(const std::string& path, PhotoFindings findings);
    void clear() { _entries.clear(); }
    std::size_t size() const { return _entries.size(); }

    Counts count(const AnalysisLimits& limits) const;
    // The photos the limits flag, in the order of their paths.
    std::vector<std::string> flagged(const AnalysisLimits& limits) const;

    OrderedJson to_json() const;
    // Entries that are not well formed are left out and counted in `skipped`.
    // An entry without a version of its own has the file's ("version"; 1 when
    // the file has none).
    static FindingsStore from_json(const OrderedJson& json, int* skipped = nullptr);

private:
    std::map<std::string, PhotoFindings> _entries;
};

// Where the findings of the project at `project_path` are kept.
std::string findings_file_for(const std::string& project_path);

}  // namespace orvanta
