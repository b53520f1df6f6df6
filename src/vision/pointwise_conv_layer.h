#pragma once
// A 1x1 convolution as an OpenCV DNN layer, optionally adding a second input
// (a residual block's shortcut) and applying a ReLU to the result.
//
// The face detectors spend most of their time in 1x1 convolutions with few
// channels at their high-resolution stages, each followed by an addition.
// OpenCV's CPU backend runs those as separate layers with kernels made for
// many channels, and its addition reads two tensors of megabytes and writes a
// third. Here each block of pixels is computed while its input and shortcut
// are in the cache, the sum is written once, and the kernel keeps eight
// pixels of four output channels in each register.
//
// Weights: blobs[0] is the convolution's O x I (x 1 x 1), blobs[1] its O biases.
// Inputs are NCHW floats: input 0 of I channels and, when given, input 1 of O
// channels with the same N, H and W. Safe to run in several networks at once;
// each network has its own layer. It runs on the calling thread alone: the
// analysis already keeps every core busy with one photo per worker.

#include <opencv2/dnn.hpp>

namespace orvanta {

class PointwiseConvLayer : public cv::dnn::Layer {
public:
    static constexpr const char* TYPE = "OrvantaPointwiseConv";

    // Makes the type known to OpenCV's layer factory; safe to call often and
    // from any thread.
    static void register_type();

    // params: blobs as above; "relu" (bool) for a ReLU at the end.
    explicit PointwiseConvLayer(const cv::dnn::LayerParams& params);

    bool getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, int required_outputs,
                         std::vector<cv::dnn::MatShape>& outputs,
                         std::vector<cv::dnn::MatShape>& internals) const override;

    void forward(cv::InputArrayOfArrays inputs, cv::OutputArrayOfArrays outputs,
                 cv::OutputArrayOfArrays internals) override;

private:
    bool _relu = false;
};

}  // namespace orvanta
