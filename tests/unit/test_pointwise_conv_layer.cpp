/*
 * Compares PointwiseConvLayer with a plain loop over seeded random blobs, and feeds it shapes and
 * weights that it must refuse. Each size case passes weights and bias in through LayerParams, asks
 * getMemoryShapes for the output shape, and only then lets forward fill a blob allocated with that
 * shape. The reference is computed from the same blobs, and the two results may differ only by a
 * small rounding error. The refusal cases stop at getMemoryShapes or the constructor, so their
 * inputs are bare shapes without pixel data.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/dnn/shape_utils.hpp>

#include "vision/pointwise_conv_layer.h"

using namespace orvanta;

namespace {

// The fixed seed makes a failing case repeatable. The range covers both signs, so that sums can
// fall below zero and the ReLU has something to cut off.
cv::Mat random_blob(const std::vector<int>& shape, int seed) {
    cv::Mat m(shape, CV_32F);
    cv::RNG(static_cast<uint64_t>(seed)).fill(m, cv::RNG::UNIFORM, -1.0f, 1.0f);
    return m;
}

// The layer's result by its definition, one value at a time.
cv::Mat pointwise_reference(const cv::Mat& x, const cv::Mat* shortcut, const cv::Mat& weights, const cv::Mat& bias,
                            bool relu) {
    // A 1x1 kernel never looks at neighbouring pixels, so height and width collapse into one
    // index. At 13 x 19 there are 247 pixels, and channel 2 of an image starts at value 494.
    const int n = x.size[0], in = x.size[1], out = weights.size[0], pixels = x.size[2] * x.size[3];
    cv::Mat y(std::vector<int>{n, out, x.size[2], x.size[3]}, CV_32F);
    for (int b = 0; b < n; ++b)
        for (int o = 0; o < out; ++o)
            for (int p = 0; p < pixels; ++p) {
                // Summed in double, so that the reference adds next to no rounding error of its
                // own to the comparison.
                double sum = bias.ptr<float>()[o];
                if (shortcut != nullptr) sum += shortcut->ptr<float>(b)[o * pixels + p];
                for (int c = 0; c < in; ++c) sum += weights.ptr<float>()[o * in + c] * x.ptr<float>(b)[c * pixels + p];
                // The ReLU comes last, after bias and shortcut: a negative convolution sum can
                // still be lifted above zero by the shortcut.
                y.ptr<float>(b)[o * pixels + p] = static_cast<float>(relu && sum < 0 ? 0.0 : sum);
            }
    return y;
}

}  // namespace

// Sizes that leave output channels beyond the groups of four and pixels beyond
// the steps of sixteen and the blocks of sixty-four, with and without the
// shortcut and the ReLU, and a batch of two.
TEST(PointwiseConvLayer, GivesTheConvolutionPlusShortcutAtEverySize) {
    struct Case {
        int batch, in, out, height, width;
        bool shortcut, relu;
    };
    const Case cases[] = {
        {1, 8, 32, 13, 19, true, true},   // 247 pixels: blocks, steps and single pixels
        {1, 32, 6, 4, 4, false, true},    // one step; two channels after the group of four
        {2, 3, 5, 3, 5, true, false},     // fewer pixels than a step
        {1, 48, 12, 16, 8, false, false}, // whole blocks only
        {1, 1, 1, 1, 1, true, true},
    };
    int seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.batch << "x" << c.in << "->" << c.out << " at " << c.height << "x"
                                        << c.width << (c.shortcut ? " +shortcut" : "") << (c.relu ? " relu" : ""));
        const cv::Mat weights = random_blob({c.out, c.in, 1, 1}, seed++);
        const cv::Mat bias = random_blob({c.out}, seed++);
        const cv::Mat x = random_blob({c.batch, c.in, c.height, c.width}, seed++);
        // Drawn even when the case leaves it out, so each case uses four seeds.
        const cv::Mat shortcut = random_blob({c.batch, c.out, c.height, c.width}, seed++);

        cv::dnn::LayerParams params;
        params.blobs = {weights, bias};
        params.set("relu", c.relu);
        PointwiseConvLayer layer(params);
        std::vector<cv::Mat> inputs{x};
        if (c.shortcut) inputs.push_back(shortcut);
        std::vector<cv::dnn::MatShape> shapes, internals;
        for (const auto& m : inputs) shapes.push_back(cv::dnn::shape(m));
        std::vector<cv::dnn::MatShape> out_shapes;
        layer.getMemoryShapes(shapes, 1, out_shapes, internals);
        ASSERT_EQ(out_shapes.size(), 1u);
        // The filler lies far outside any possible result, so a value that forward skips, or adds
        // to instead of overwriting, fails the comparison.
        std::vector<cv::Mat> outputs{cv::Mat(out_shapes[0], CV_32F, cv::Scalar(12345))};
        layer.forward(inputs, outputs, std::vector<cv::Mat>{});

        const cv::Mat expected = pointwise_reference(x, c.shortcut ? &shortcut : nullptr, weights, bias, c.relu);
        EXPECT_EQ(cv::dnn::shape(outputs[0]), cv::dnn::shape(expected));
        EXPECT_LT(cv::norm(outputs[0], expected, cv::NORM_INF), 1e-4);
    }
}

TEST(PointwiseConvLayer, RefusesInputsThatDoNotMatchItsWeights) {
    cv::dnn::LayerParams params;
    params.blobs = {random_blob({4, 3, 1, 1}, 1), random_blob({4}, 2)};
    PointwiseConvLayer layer(params);
    std::vector<cv::dnn::MatShape> outputs, internals;
    // The weights take 3 channels and give 4, so a fitting input is {1, 3, h, w} with a shortcut
    // of {1, 4, h, w}.
    const std::vector<std::vector<cv::dnn::MatShape>> wrong = {
        {{1, 5, 8, 8}},                // input channels
        {{1, 3, 8, 8}, {1, 3, 8, 8}},  // shortcut channels
        {{1, 3, 8, 8}, {1, 4, 8, 9}},  // shortcut size
        {},
    };
    for (const auto& inputs : wrong) EXPECT_THROW(layer.getMemoryShapes(inputs, 1, outputs, internals), cv::Exception);

    // Three bias values for four output channels: refused by the constructor, before any shape is
    // known.
    params.blobs = {random_blob({4, 3, 1, 1}, 1), random_blob({3}, 2)};
    EXPECT_THROW(PointwiseConvLayer{params}, cv::Exception);
}
