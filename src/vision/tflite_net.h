#pragma once
// An OpenCV DNN network built from a TfliteModel with Net::addLayer/connect.
//
// TFLite keeps images as NHWC, OpenCV as NCHW: 4-D tensors live in the network
// as NCHW (weights converted once, from OHWI and 1HWC), and ops that depend on
// the memory order (RESHAPE) see NHWC data through a permutation around them.
// SAME padding follows TFLite: an odd extra pixel goes at the bottom and right.
//
// A network built for any input size runs on inputs other than the model's
// declared one (its spatial layers scaled, see TfliteNet::AnySize).
//
// Not thread-safe: an OpenCV Net keeps per-run buffers, so each thread builds
// and uses its own TfliteNet. Building one from a shared TfliteModel is safe.

#include <algorithm>
#include <cmath>
#include <opencv2/core/mat.hpp>
#include <opencv2/dnn/dnn.hpp>
#include <string>
#include <vector>

#include "vision/tflite_model.h"

namespace orvanta {

class TfliteNet {
public:
    // For a fully convolutional model (a face detector): each resize scales by
    // its declared factor rather than to its declared size, and each reshape
    // takes whatever its input holds along axis 1 (the list of anchors), so the
    // network runs on any input whose sides are multiples of its largest stride.
    struct AnySize {};

    // Builds the network. The model must have one 4-D input [1,H,W,C].
    // Throws ModelFormatError when OpenCV refuses a layer.
    explicit TfliteNet(const TfliteModel& model);
    // The same for inputs of any size; throws ModelFormatError when a resize
    // does not scale by a whole factor.
    TfliteNet(const TfliteModel& model, AnySize);

    // The model's input shape, TFLite order [1,H,W,C].
    const std::vector<int>& input_shape() const { return _input_shape; }

    // Runs the network on an NCHW float blob of the input's size (of any size
    // for an AnySize network) and returns the outputs in the model's order, each
    // in TFLite memory order (NHWC for 4-D) with the model's declared shape
    // (axis 1 scaled with the input for an AnySize network). Throws cv::Exception when OpenCV fails and
    // ModelFormatError when an output does not have its declared size.
    std::vector<cv::Mat> forward(const cv::Mat& input_nchw);

private:
    TfliteNet(const TfliteModel& model, bool any_size);

    cv::dnn::Net _net;
    bool _any_size = false;
    std::vector<int> _input_shape;
    std::vector<std::string> _output_layers;
    std::vector<std::vector<int>> _output_shapes;
};

// A score from a network's raw output; the clamp keeps exp() finite.
inline float sigmoid(float logit) { return 1.0f / (1.0f + std::exp(-std::clamp(logit, -100.0f, 100.0f))); }

}  // namespace orvanta
