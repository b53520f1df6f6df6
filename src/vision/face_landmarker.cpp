#include "vision/face_landmarker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <opencv2/core.hpp>
#include <optional>

#include "vision/model_bundle.h"
#include "vision/refined_mesh.h"
#include "vision/tflite_net.h"

namespace orvanta {

namespace {

// One face detector: its model, its spec, and which outputs hold what.
struct DetectorModel {
    const DetectorSpec* spec = nullptr;
    TfliteModel model;
    size_t regressors_output = 0, scores_output = 0;
};

}  // namespace

// Which outputs of the attention mesh hold its refined regions.
struct AttentionOutputIndices {
    size_t lips = 0, left_eye = 0, right_eye = 0, left_iris = 0, right_iris = 0;
};

struct FaceLandmarker::Models {
    std::vector<DetectorModel> detectors;  // the short-range one first
    TfliteModel landmarks;
    size_t points_output = 0, flag_output = 0;
    std::optional<AttentionOutputIndices> attention;  // for the attention mesh
    int points = 0;
    int input_size = 0;
    size_t max_faces = DEFAULT_MAX_FACES;
    bool second_pass = false;
};

struct FaceLandmarker::Networks {
    std::weak_ptr<const Models> owner;
    std::vector<TfliteNet> detectors;
    std::vector<std::optional<TfliteNet>> wide;    // per detector: for its wide run, if it has one
    std::vector<std::optional<TfliteNet>> second;  // and for its second looks, kept at their one size
    TfliteNet landmarks;
};

namespace {

bool is_rgb_square(const std::vector<int>& shape) {
    return shape.size() == 4 && shape[0] == 1 && shape[1] == shape[2] && shape[3] == 3;
}

// Checks the detector's input against its spec and finds its two outputs by
// their shapes: a box of 16 values and a score for each of the spec's anchors.
void pick_detector_outputs(DetectorModel& d, const std::string& name) {
    const int size = d.spec->input_size;
    const size_t anchors = d.spec->anchors.size();
    const auto& input = d.model.tensor(d.model.inputs()[0]).shape;
    if (!is_rgb_square(input) || input[1] != size) {
        throw ModelFormatError("the " + name + "'s input is " + shape_text(input) + ", not " +
                               shape_text({1, size, size, 3}));
    }
    bool regressors = false, scores = false;
    for (size_t i = 0; i < d.model.outputs().size(); ++i) {
        const auto& shape = d.model.tensor(d.model.outputs()[i]).shape;
        const size_t count = element_count(shape);
        if (!regressors && !shape.empty() && shape.back() == DETECTOR_VALUES &&
            count == anchors * DETECTOR_VALUES) {
            d.regressors_output = i;
            regressors = true;
        } else if (!scores && count == anchors) {
            d.scores_output = i;
            scores = true;
        }
    }
    if (!regressors || !scores) {
        const std::string n = std::to_string(anchors);
        throw ModelFormatError("the " + name + " does not give " + n + " boxes of 16 values and " + n +
                               " scores");
    }
}

TfliteModel read_model(const std::vector<uint8_t>& bytes, const std::string& name) {
    try {
        return TfliteModel::read(bytes);
    } catch (const ModelFormatError& e) {
        throw ModelFormatError(name + ": " + e.what());
    }
}

// The attention mesh names its refined regions' outputs; a model with none of
// them is a plain mesh, one with some of them is refused.
void pick_attention_outputs(FaceLandmarker::Models& m) {
    const struct {
        const char* name;
        size_t values;
        size_t AttentionOutputIndices::*index;
    } regions[] = {
        {"lips", 2 * LIP_POINTS, &AttentionOutputIndices::lips},
        {"left_eye", 2 * EYE_REGION_POINTS, &AttentionOutputIndices::left_eye},
        {"right_eye", 2 * EYE_REGION_POINTS, &AttentionOutputIndices::right_eye},
        {"left_iris", 2 * IRIS_POINTS, &AttentionOutputIndices::left_iris},
        {"right_iris", 2 * IRIS_POINTS, &AttentionOutputIndices::right_iris},
    };
    AttentionOutputIndices found;
    int named = 0;
    for (const auto& region : regions) {
        for (size_t i = 0; i < m.landmarks.outputs().size(); ++i) {
            const TfliteTensor& t = m.landmarks.tensor(m.landmarks.outputs()[i]);
            if (t.name.size() < std::strlen(region.name) || !t.name.ends_with(region.name)) continue;
            if (t.element_count() != region.values) {
                throw ModelFormatError("the landmark model's " + t.name + " output has " +
                                       std::to_string(t.element_count()) + " values, not " +
                                       std::to_string(region.values));
            }
            found.*region.index = i;
            ++named;
            break;
        }
    }
    if (named == 0) return;
    if (named != static_cast<int>(std::size(regions)) || m.points != MESH_POINTS) {
        throw ModelFormatError("the landmark model gives some refined regions but not all of them");
    }
    m.attention = found;
    m.points = REFINED_POINTS;
}

// Finds the landmark model's points (3 values per point) and face flag by their sizes.
void pick_landmark_outputs(FaceLandmarker::Models& m) {
    const auto& input = m.landmarks.tensor(m.landmarks.inputs()[0]).shape;
    if (!is_rgb_square(input) || input[1] < 32 || input[1] > 1024) {
        throw ModelFormatError("the landmark model's input is " + shape_text(input) + ", not [1,S,S,3]");
    }
    m.input_size = input[1];
    bool flag = false;
    for (size_t i = 0; i < m.landmarks.outputs().size(); ++i) {
        const size_t count = element_count(m.landmarks.tensor(m.landmarks.outputs()[i]).shape);
        if (count % 3 == 0 && count / 3 >= 468 && count / 3 > static_cast<size_t>(m.points)) {
            m.points_output = i;
            m.points = static_cast<int>(count / 3);
        } else if (count == 1 && !flag) {
            m.flag_output = i;
            flag = true;
        }
    }
    if (m.points == 0 || !flag) {
        throw ModelFormatError(
            "the landmark model does not give 3 values for each of at least 468 points "
            "and one face flag");
    }
    pick_attention_outputs(m);
}

// One wide run of a detector on an input of `size`: its boxes scoring at least
// WIDE_CANDIDATE_SCORE, normalised to that input.
std::vector<FaceDetection> run_wide(const DetectorModel& d, TfliteNet& net, const cv::Mat& input,
                                    cv::Size size) {
    const auto anchors = grid_anchors(size, d.spec->wide_stride);
    const auto outputs = net.forward(input);
    const cv::Mat& regressors = outputs[d.regressors_output];
    const cv::Mat& scores = outputs[d.scores_output];
    if (regressors.total() != anchors.size() * DETECTOR_VALUES || scores.total() != anchors.size()) {
        CV_Error(cv::Error::StsUnmatchedSizes, "the wide detector's outputs do not match its anchors");
    }
    return decode_detections(anchors, size, WIDE_CANDIDATE_SCORE, regressors.ptr<float>(),
                             scores.ptr<float>());
}

// A trial wide run on an input that is not square, so that a detector that
// cannot run wide is refused at creation.
void check_wide_run(const DetectorModel& d) {
    const cv::Size size(7 * WIDE_INPUT_MULTIPLE, 4 * WIDE_INPUT_MULTIPLE);
    TfliteNet net(d.model, TfliteNet::AnySize{});
    run_wide(d, net, cv::Mat(std::vector<int>{1, 3, size.height, size.width}, CV_32F, cv::Scalar(0)), size);
}

}  // namespace

FaceLandmarker FaceLandmarker::from_bundle(const std::string& bundle_path,
                                           const FaceLandmarkerOptions& options) {
    const char* mesh = options.plain_mesh ? LANDMARKS_ENTRY : ATTENTION_LANDMARKS_ENTRY;
    auto entries = read_model_bundle(bundle_path, {DETECTOR_ENTRY, mesh}, {FULL_RANGE_DETECTOR_ENTRY});
    std::optional<std::vector<uint8_t>> full_range;
    if (auto found = entries.find(FULL_RANGE_DETECTOR_ENTRY); found != entries.end()) {
        full_range = std::move(found->second);
    }
    return from_models(entries.at(DETECTOR_ENTRY), entries.at(mesh), full_range, options);
}

FaceLandmarker FaceLandmarker::from_models(const std::vector<uint8_t>& detector,
                                           const std::vector<uint8_t>& landmarks,
                                           const std::optional<std::vector<uint8_t>>& full_range,
                                           const FaceLandmarkerOptions& options) {
    auto models = std::make_shared<Models>();
    models->max_faces = options.max_faces;
    models->second_pass = options.second_pass;
    models->detectors.push_back({&short_range_detector(), read_model(detector, DETECTOR_ENTRY)});
    if (full_range && options.full_range) {
        models->detectors.push_back(
            {&full_range_detector(), read_model(*full_range, FULL_RANGE_DETECTOR_ENTRY)});
    }
    models->landmarks =
        read_model(landmarks, options.plain_mesh ? LANDMARKS_ENTRY : ATTENTION_LANDMARKS_ENTRY);
    pick_detector_outputs(models->detectors[0], "face detector");
    if (models->detectors.size() > 1) pick_detector_outputs(models->detectors[1], "full-range face detector");
    pick_landmark_outputs(*models);
    // A trial run, so that a model OpenCV cannot run is refused now, not per photo.
    try {
        for (const DetectorModel& d : models->detectors) {
            const int n = d.spec->input_size;
            TfliteNet(d.model).forward(cv::Mat(std::vector<int>{1, 3, n, n}, CV_32F, cv::Scalar(0)));
            if (d.spec->wide_stride > 0) check_wide_run(d);
        }
        const int n = models->input_size;
        TfliteNet(models->landmarks).forward(cv::Mat(std::vector<int>{1, 3, n, n}, CV_32F, cv::Scalar(0)));
    } catch (const cv::Exception& e) {
        throw ModelFormatError(std::string("OpenCV cannot run the face models: ") + e.what());
    }
    return FaceLandmarker(std::move(models));
}

int FaceLandmarker::landmark_count() const { return _models->points; }

bool FaceLandmarker::uses_full_range() const { return _models->detectors.size() > 1; }

size_t FaceLandmarker::max_faces() const { return _models->max_faces; }

namespace {

// The networks the calling thread has built, one set per landmarker in use.
std::vector<std::unique_ptr<FaceLandmarker::Networks>>& thread_networks() {
    thread_local std::vector<std::unique_ptr<FaceLandmarker::Networks>> cache;
    return cache;
}

}  // namespace

void FaceLandmarker::release_networks() const {
    std::erase_if(thread_networks(),
                  [&](const auto& nets) { return nets->owner.expired() || nets->owner.lock() == _models; });
}

FaceLandmarker::Networks& FaceLandmarker::networks() const {
    auto& cache = thread_networks();
    std::erase_if(cache, [](const auto& nets) { return nets->owner.expired(); });
    for (auto& nets : cache) {
        if (nets->owner.lock() == _models) return *nets;
    }
    std::vector<TfliteNet> detectors;
    std::vector<std::optional<TfliteNet>> wide, second;
    for (const DetectorModel& d : _models->detectors) {
        detectors.emplace_back(d.model);
        auto any_size = [&]() -> std::optional<TfliteNet> {
            if (d.spec->wide_stride == 0) return std::nullopt;
            return std::optional<TfliteNet>(std::in_place, d.model, TfliteNet::AnySize{});
        };
        wide.push_back(any_size());
        second.push_back(any_size());
    }
    cache.push_back(std::make_unique<Networks>(Networks{_models, std::move(detectors), std::move(wide),
                                                        std::move(second), TfliteNet(_models->landmarks)}));
    return *cache.back();
}

std::vector<FaceDetection> FaceLandmarker::detect_faces(const cv::Mat& bgr) const {
    return detect_faces(bgr, networks(), nullptr);
}

std::vector<FaceDetection> FaceLandmarker::detect_faces(const cv::Mat& bgr, Networks& nets,
                                                        std::vector<FaceDetection>* short_range) const {
    if (bgr.empty()) return {};
    // Each detector's boxes, from the whole photo at its input size or, for one
    // that runs wide on a photo larger than that, from its wide run and second
    // looks, mapped onto the photo and pooled for one suppression: a face found
    // more than once becomes one face.
    std::vector<FaceDetection> pooled;
    // One run of detector i at its own input size; its boxes mapped onto the photo.
    auto look = [&](size_t i, const cv::Mat& input, const Letterbox& box) {
        const DetectorModel& d = _models->detectors[i];
        const auto outputs = nets.detectors[i].forward(input);
        std::vector<FaceDetection> found;
        for (const auto& f : decode_detections(*d.spec, outputs[d.regressors_output].ptr<float>(),
                                               outputs[d.scores_output].ptr<float>())) {
            found.push_back(remove_letterbox(f, box));
        }
        return found;
    };
    for (size_t i = 0; i < _models->detectors.size(); ++i) {
        const DetectorModel& d = _models->detectors[i];
        const int size = d.spec->input_size;
        const WidePass pass = nets.wide[i] ? wide_pass(bgr.cols, bgr.rows, size) : WidePass{};
        const size_t before = pooled.size();
        if (pass.empty()) {
            for (const auto& found : look(i, detector_input(bgr, size), letterbox_for(bgr.cols, bgr.rows))) {
                pooled.push_back(found);
            }
        } else {
            look_wide(i, bgr, pass, nets, pooled);
        }
        if (i == 0 && short_range != nullptr) {
            *short_range = weighted_nms({pooled.begin() + static_cast<std::ptrdiff_t>(before), pooled.end()},
                                        _models->max_faces);
        }
    }
    return weighted_nms(std::move(pooled), _models->max_faces);
}

void FaceLandmarker::look_wide(size_t i, const cv::Mat& bgr, const WidePass& pass, Networks& nets,
                               std::vector<FaceDetection>& pooled) const {
    const DetectorModel& d = _models->detectors[i];
    const cv::Mat reduced = pass.reduced == bgr.size() ? bgr : shrink(bgr, pass.reduced);
    std::vector<FaceDetection> candidates;
    for (const auto& found : run_wide(d, *nets.wide[i], detector_input(reduced, pass), pass.input)) {
        const FaceDetection on_photo = remove_letterbox(found, wide_letterbox(pass));
        if (found.score >= d.spec->score_threshold) {
            pooled.push_back(on_photo);
        } else if (is_second_look_candidate(on_photo, pass)) {
            candidates.push_back(on_photo);
        }
    }
    // Candidates that are one face get one look, the best of them, unless
    // that face is found already.
    candidates = weighted_nms(std::move(candidates), MOST_SECOND_LOOKS);
    std::erase_if(candidates, [&](const FaceDetection& c) {
        return std::any_of(pooled.begin(), pooled.end(),
                           [&](const FaceDetection& p) { return same_face(p, c); });
    });
    const cv::Size second_input(SECOND_LOOK_INPUT, SECOND_LOOK_INPUT);
    for (const auto& candidate : candidates) {
        const cv::Rect window = second_look_window(candidate, bgr.cols, bgr.rows, SECOND_LOOK_INPUT);
        const cv::Mat input = detector_input(bgr, window, SECOND_LOOK_INPUT);
        for (const auto& f : run_wide(d, *nets.second[i], input, second_input)) {
            if (f.score < d.spec->score_threshold) continue;
            const FaceDetection found = remove_letterbox(f, window_letterbox(window, bgr.cols, bgr.rows));
            if (same_face(found, candidate)) pooled.push_back(found);
        }
    }
}

std::vector<FaceLandmarks> FaceLandmarker::detect(const cv::Mat& bgr) const {
    Networks& nets = networks();
    std::vector<FaceLandmarks> faces;
    const float w = static_cast<float>(bgr.cols), h = static_cast<float>(bgr.rows);
    const int n = _models->input_size;
    // The mesh on one region of the photo; nothing when it sees no face there.
    auto mesh = [&](const FaceRect& roi) -> std::optional<std::vector<cv::Point3f>> {
        const FaceRect roi_px{roi.x_center * w, roi.y_center * h, roi.width * w, roi.height * h,
                              roi.rotation};
        const auto outputs =
            nets.landmarks.forward(sample_rect(bgr, roi_px, n, cv::BORDER_REPLICATE, 0.0, 1.0 / 255.0));
        if (sigmoid(outputs[_models->flag_output].ptr<float>()[0]) <= 0.5f) return std::nullopt;
        if (!_models->attention) {
            return project_landmarks(outputs[_models->points_output].ptr<float>(), _models->points, n, roi);
        }
        auto values = [&](size_t output) {
            const cv::Mat& m = outputs[output];
            return std::span<const float>(m.ptr<float>(), m.total());
        };
        const AttentionOutputIndices& a = *_models->attention;
        const std::vector<float> points =
            refined_mesh({values(_models->points_output), values(a.lips), values(a.left_eye),
                          values(a.right_eye), values(a.left_iris), values(a.right_iris)});
        return project_landmarks(points.data(), REFINED_POINTS, n, roi);
    };
    std::vector<FaceDetection> short_range;
    for (const auto& detection : detect_faces(bgr, nets, &short_range)) {
        // MediaPipe places the mesh through the short-range detector's box; a
        // face only the full-range detector found goes through its own.
        const FaceDetection* box = &detection;
        for (const FaceDetection& candidate : short_range) {
            if (same_face(candidate, detection) && (box == &detection || candidate.score > box->score)) {
                box = &candidate;
            }
        }
        auto points = mesh(face_roi(*box, bgr.cols, bgr.rows));
        if (!points) continue;
        // A second look through the region the first look's points give is
        // how MediaPipe follows a face from one video frame to the next; on a
        // single photo it runs once.
        if (_models->second_pass) {
            if (auto again = mesh(landmarks_roi(*points, bgr.cols, bgr.rows))) points = std::move(again);
        }
        faces.push_back({std::move(*points), detection});
    }
    return faces;
}

}  // namespace orvanta
