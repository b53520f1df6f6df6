#pragma once
// MediaPipe's face landmarker in single-image mode, at most 5 faces, run on
// OpenCV's DNN module: the short-range face detector finds faces, and the face
// mesh model places 468 points (478 with newer bundles) on each.
//
// Created once from a model bundle (zip with face_detector.tflite and
// face_landmarks_detector.tflite); the models are read and checked at creation,
// including a trial run of both networks. The object is an immutable handle and
// cheap to copy.
//
// Threads: `detect` may be called from any number of threads at once. An OpenCV
// network must not be shared between threads, so each calling thread builds its
// own pair of networks on its first call and keeps them for the thread's life
// (or until every copy of this landmarker is gone).

#include <memory>
#include <opencv2/core/mat.hpp>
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

class FaceLandmarker {
public:
    static constexpr size_t MAX_FACES = 5;
    static constexpr const char* DETECTOR_ENTRY = "face_detector.tflite";
    static constexpr const char* LANDMARKS_ENTRY = "face_landmarks_detector.tflite";

    // Reads the bundle. Throws ModelFormatError saying what is wrong with it.
    static FaceLandmarker from_bundle(const std::string& bundle_path);
    // From the bytes of the two models. Throws ModelFormatError.
    static FaceLandmarker from_models(const std::vector<uint8_t>& detector,
                                      const std::vector<uint8_t>& landmarks);

    // The faces in an upright 8-bit BGR photo, best detection first. Throws
    // cv::Exception when OpenCV fails on the photo (for instance out of memory).
    std::vector<FaceLandmarks> detect(const cv::Mat& bgr) const;

    // The detector stage alone: faces on the photo before landmarks, best first.
    std::vector<FaceDetection> detect_faces(const cv::Mat& bgr) const;

    // How many points the landmark model gives per face (468 or 478).
    int landmark_count() const;

    struct Models;
    struct Networks;

private:
    explicit FaceLandmarker(std::shared_ptr<const Models> models) : _models(std::move(models)) {}
    Networks& networks() const;
    std::vector<FaceDetection> detect_faces(const cv::Mat& bgr, Networks& nets) const;

    std::shared_ptr<const Models> _models;
};

}  // namespace orvanta
