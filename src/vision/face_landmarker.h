#pragma once
// MediaPipe's face landmarker in single-image mode, run on OpenCV's DNN module:
// the short-range face detector, and the full-range one when the bundle has it
// (on the photo shrunk only so far that faces down to 3 % of its long side are
// large enough for it, with a second look at faces it is unsure of), find faces
// (their boxes pooled by one weighted non-maximum suppression, at most 20 faces
// by default), and the attention face mesh places 478 points on each (the 468
// of the mesh with refined eyes and lips, and both irises), cropped from the
// full-resolution photo through the short-range detector's box where it found
// the face, the full-range one's otherwise, once: as MediaPipe does on a
// single image.
//
// Created once from a model bundle (zip with face_detector.tflite,
// face_landmarks_with_attention.tflite and, optionally,
// face_detector_full_range.tflite and the plain mesh face_landmarks_detector.tflite); the models are read and
// checked at creation, including a trial run of every network. The object is an immutable handle and cheap to
// copy.
//
// Threads: `detect` may be called from any number of threads at once. An OpenCV
// network must not be shared between threads, so each calling thread builds its
// own set of networks on its first call and keeps them for the thread's life
// (or until every copy of this landmarker is gone, or the thread releases them).

#include <memory>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <string>
#include <vector>

#include "vision/face_pipeline.h"

namespace orvanta {

// One face: its points, normalised to the photo (x across the width, y down the
// height, z at the scale of x), in the face mesh's numbering.
struct FaceLandmarks {
    std::vector<cv::Point3f> points;
    FaceDetection detection;  // the detector's box and keypoints, normalised
};

// How many faces a landmarker reports unless told otherwise.
inline constexpr size_t DEFAULT_MAX_FACES = 20;

struct FaceLandmarkerOptions {
    // Run the full-range detector beside the short-range one, when there is one.
    bool full_range = true;
    // The most faces reported, the best detections first.
    size_t max_faces = DEFAULT_MAX_FACES;
    // The plain 468-point mesh instead of the attention mesh, and a second
    // mesh pass through the first pass's points: the way faces were measured
    // before, kept for comparison.
    bool plain_mesh = false;
    bool second_pass = false;
};

class FaceLandmarker {
public:
    static constexpr const char* DETECTOR_ENTRY = "face_detector.tflite";
    static constexpr const char* LANDMARKS_ENTRY = "face_landmarks_detector.tflite";
    static constexpr const char* ATTENTION_LANDMARKS_ENTRY = "face_landmarks_with_attention.tflite";
    static constexpr const char* FULL_RANGE_DETECTOR_ENTRY = "face_detector_full_range.tflite";

    // Reads the bundle; the full-range detector is optional in it. Throws
    // ModelFormatError saying what is wrong with it.
    static FaceLandmarker from_bundle(const std::string& bundle_path,
                                      const FaceLandmarkerOptions& options = {});
    // From the bytes of the models. Throws ModelFormatError.
    static FaceLandmarker from_models(const std::vector<uint8_t>& detector,
                                      const std::vector<uint8_t>& landmarks,
                                      const std::optional<std::vector<uint8_t>>& full_range = std::nullopt,
                                      const FaceLandmarkerOptions& options = {});

    // The faces in an upright 8-bit BGR photo, best detection first. Throws
    // cv::Exception when OpenCV fails on the photo (for instance out of memory).
    std::vector<FaceLandmarks> detect(const cv::Mat& bgr) const;

    // The detector stage alone: faces on the photo before landmarks, best first.
    std::vector<FaceDetection> detect_faces(const cv::Mat& bgr) const;

    // Frees the networks the calling thread built for this landmarker (megabytes
    // with their buffers, more after a large photo); a later call on the thread
    // builds them again. For a thread that is done with the landmarker.
    void release_networks() const;

    // How many points the landmark model gives per face (468 or 478).
    int landmark_count() const;

    // True when the full-range detector runs beside the short-range one.
    bool uses_full_range() const;
    size_t max_faces() const;

    struct Models;
    struct Networks;

private:
    explicit FaceLandmarker(std::shared_ptr<const Models> models) : _models(std::move(models)) {}
    Networks& networks() const;
    // Also gives the short-range detector's own faces, when asked for.
    std::vector<FaceDetection> detect_faces(const cv::Mat& bgr, Networks& nets,
                                            std::vector<FaceDetection>* short_range) const;
    // The wide run of detector i and its second looks, into `pooled`.
    void look_wide(size_t i, const cv::Mat& bgr, const WidePass& pass, Networks& nets,
                   std::vector<FaceDetection>& pooled) const;

    std::shared_ptr<const Models> _models;
};

}  // namespace orvanta
