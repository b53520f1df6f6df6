#pragma once
// OpenCV DNN layers for the ops of the attention face mesh that OpenCV has no
// layer for: its three custom operators (landmark_crop.h) and TFLite's MUL by
// a constant. TfliteNet builds them; 4-D tensors are NCHW in the network,
// others keep TFLite's order.
//
// Params: "kind" (one of the KIND_* names); for the matrix, the crop options
// ("left", "right", "target", "subset", "scale_x", "scale_y", "width",
// "height"); for the bilinear crop, "height" and "width"; for the
// multiplication, blobs[0] the factor (one value, or one per element).
// Safe to run in several networks at once; each network has its own layers.

#include <opencv2/dnn.hpp>

#include "vision/tflite_model.h"

namespace orvanta {

class LandmarkCropLayer : public cv::dnn::Layer {
public:
    static constexpr const char* TYPE = "OrvantaLandmarkCrop";
    static constexpr const char* KIND_MATRIX = "matrix";
    static constexpr const char* KIND_CROP = "crop";
    static constexpr const char* KIND_POINTS = "points";
    static constexpr const char* KIND_MULTIPLY = "multiply";

    // Makes the type known to OpenCV's layer factory; safe to call often and
    // from any thread.
    static void register_type();

    // The params of a Landmarks2TransformMatrix layer.
    static cv::dnn::LayerParams matrix_params(const LandmarkCropOptions& options);

    explicit LandmarkCropLayer(const cv::dnn::LayerParams& params);

    bool getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, int required_outputs,
                         std::vector<cv::dnn::MatShape>& outputs,
                         std::vector<cv::dnn::MatShape>& internals) const override;

    void forward(cv::InputArrayOfArrays inputs, cv::OutputArrayOfArrays outputs,
                 cv::OutputArrayOfArrays internals) override;

private:
    enum class Kind { matrix, crop, points, multiply };
    Kind _kind = Kind::matrix;
    LandmarkCropOptions _crop;
    int _height = 0, _width = 0;
};

}  // namespace orvanta
