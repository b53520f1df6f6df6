#include "vision/face_landmarker.h"

#include <cmath>
#include <opencv2/core.hpp>

#include "vision/model_bundle.h"
#include "vision/tflite_net.h"

namespace orvanta {

struct FaceLandmarker::Models {
    TfliteModel detector;
    TfliteModel landmarks;
    size_t regressors_output = 0, scores_output = 0;
    size_t points_output = 0, flag_output = 0;
    int points = 0;
    int input_size = 0;
};

struct FaceLandmarker::Networks {
    std::weak_ptr<const Models> owner;
    TfliteNet detector;
    TfliteNet landmarks;
};

namespace {

bool is_rgb_square(const std::vector<int>& shape) {
    return shape.size() == 4 && shape[0] == 1 && shape[1] == shape[2] && shape[3] == 3;
}

// Finds the detector's two outputs by their shapes.
void pick_detector_outputs(FaceLandmarker::Models& m) {
    const auto& input = m.detector.tensor(m.detector.inputs()[0]).shape;
    if (!is_rgb_square(input) || input[1] != DETECTOR_SIZE) {
        throw ModelFormatError("the face detector's input is " + shape_text(input) + ", not [1,128,128,3]");
    }
    bool regressors = false, scores = false;
    for (size_t i = 0; i < m.detector.outputs().size(); ++i) {
        const auto& shape = m.detector.tensor(m.detector.outputs()[i]).shape;
        const size_t count = element_count(shape);
        if (!regressors && !shape.empty() && shape.back() == DETECTOR_VALUES &&
            count == size_t{DETECTOR_ANCHORS} * DETECTOR_VALUES) {
            m.regressors_output = i;
            regressors = true;
        } else if (!scores && count == DETECTOR_ANCHORS) {
            m.scores_output = i;
            scores = true;
        }
    }
    if (!regressors || !scores) {
        throw ModelFormatError("the face detector does not give 896 boxes of 16 values and 896 scores");
    }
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
}

float sigmoid(float logit) { return 1.0f / (1.0f + std::exp(-logit)); }

}  // namespace

FaceLandmarker FaceLandmarker::from_bundle(const std::string& bundle_path) {
    auto entries = read_model_bundle(bundle_path, {DETECTOR_ENTRY, LANDMARKS_ENTRY});
    return from_models(entries.at(DETECTOR_ENTRY), entries.at(LANDMARKS_ENTRY));
}

FaceLandmarker FaceLandmarker::from_models(const std::vector<uint8_t>& detector,
                                           const std::vector<uint8_t>& landmarks) {
    auto models = std::make_shared<Models>();
    try {
        models->detector = TfliteModel::read(detector);
    } catch (const ModelFormatError& e) {
        throw ModelFormatError(std::string(DETECTOR_ENTRY) + ": " + e.what());
    }
    try {
        models->landmarks = TfliteModel::read(landmarks);
    } catch (const ModelFormatError& e) {
        throw ModelFormatError(std::string(LANDMARKS_ENTRY) + ": " + e.what());
    }
    pick_detector_outputs(*models);
    pick_landmark_outputs(*models);
    // A trial run, so that a model OpenCV cannot run is refused now, not per photo.
    try {
        TfliteNet detector_net(models->detector);
        TfliteNet landmark_net(models->landmarks);
        detector_net.forward(
            cv::Mat(std::vector<int>{1, 3, DETECTOR_SIZE, DETECTOR_SIZE}, CV_32F, cv::Scalar(0)));
        const int n = models->input_size;
        landmark_net.forward(cv::Mat(std::vector<int>{1, 3, n, n}, CV_32F, cv::Scalar(0)));
    } catch (const cv::Exception& e) {
        throw ModelFormatError(std::string("OpenCV cannot run the face models: ") + e.what());
    }
    return FaceLandmarker(std::move(models));
}

int FaceLandmarker::landmark_count() const { return _models->points; }

FaceLandmarker::Networks& FaceLandmarker::networks() const {
    thread_local std::vector<std::unique_ptr<Networks>> cache;
    std::erase_if(cache, [](const auto& nets) { return nets->owner.expired(); });
    for (auto& nets : cache) {
        if (nets->owner.lock() == _models) return *nets;
    }
    cache.push_back(std::make_unique<Networks>(
        Networks{_models, TfliteNet(_models->detector), TfliteNet(_models->landmarks)}));
    return *cache.back();
}

std::vector<FaceDetection> FaceLandmarker::detect_faces(const cv::Mat& bgr) const {
    return detect_faces(bgr, networks());
}

std::vector<FaceDetection> FaceLandmarker::detect_faces(const cv::Mat& bgr, Networks& nets) const {
    if (bgr.empty()) return {};
    const auto outputs = nets.detector.forward(detector_input(bgr));
    auto detections = weighted_nms(decode_detections(outputs[_models->regressors_output].ptr<float>(),
                                                     outputs[_models->scores_output].ptr<float>()),
                                   MAX_FACES);
    const Letterbox box = letterbox_for(bgr.cols, bgr.rows);
    for (auto& d : detections) d = remove_letterbox(d, box);
    return detections;
}

std::vector<FaceLandmarks> FaceLandmarker::detect(const cv::Mat& bgr) const {
    Networks& nets = networks();
    std::vector<FaceLandmarks> faces;
    const float w = static_cast<float>(bgr.cols), h = static_cast<float>(bgr.rows);
    for (const auto& detection : detect_faces(bgr, nets)) {
        const FaceRect roi = face_roi(detection, bgr.cols, bgr.rows);
        const FaceRect roi_px{roi.x_center * w, roi.y_center * h, roi.width * w, roi.height * h,
                              roi.rotation};
        const int n = _models->input_size;
        const auto outputs =
            nets.landmarks.forward(sample_rect(bgr, roi_px, n, cv::BORDER_REPLICATE, 0.0, 1.0 / 255.0));
        if (sigmoid(outputs[_models->flag_output].ptr<float>()[0]) <= 0.5f) continue;
        faces.push_back(
            {project_landmarks(outputs[_models->points_output].ptr<float>(), _models->points, n, roi),
             detection});
    }
    return faces;
}

}  // namespace orvanta
