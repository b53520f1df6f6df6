/*
 * Computes each output pixel as the weighted sum of the input channels at that pixel, plus a bias
 * and an optional shortcut, with negative results optionally set to 0. forward describes one image
 * as a Planes, cuts its pixels into blocks and hands each to the runner that block_runner chose
 * for the processor. run_block then covers a block with step, 16 pixels at a time, and finishes
 * the remainder with single. The two must compute the same formula, or a plane's last pixels would
 * differ from the rest.
 */
#include "vision/pointwise_conv_layer.h"

#include <algorithm>
#include <mutex>
#include <opencv2/dnn/layer.details.hpp>

namespace orvanta {

namespace {

// Pixels per block: the input's channels for them stay in the cache while
// every output channel is computed.
constexpr int BLOCK_PIXELS = 64;

// Vectors live only inside the always-inlined helpers below, never at a call
// boundary, so GCC's note that passing them by value depends on the target
// does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// Eight floats; GCC lowers them to the widest registers the function's
// target has (two SSE registers, or one AVX register).
typedef float Floats __attribute__((vector_size(32)));
// Must equal the number of floats in Floats: 32 bytes / 4 = 8. The pointer offsets in step and the
// step width in run_block are built on it.
constexpr int LANES = 8;

// Borrowed pointers to one image's data and the layer's weights; nothing here is owned. The value
// of channel c at pixel p lies at c * pixels + p, with rows joined end to end, because a 1x1
// convolution has no use for height and width.
struct Planes {
    const float* input;     // in_channels x pixels
    const float* shortcut;  // out_channels x pixels, or null
    float* output;          // out_channels x pixels
    const float* weights;   // out_channels x in_channels
    const float* bias;      // out_channels
    int in_channels, out_channels, pixels;
    bool relu;
};

[[gnu::always_inline]] inline Floats load(const float* p) {
    Floats v;
    // Copying through memcpy permits any float address. A plain Floats pointer would promise
    // 32-byte alignment, which a channel's start plus p does not guarantee.
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void store(float* p, Floats v, bool relu) {
    // The comparison and the choice work lane by lane, so each of the eight values is clamped on
    // its own.
    if (relu) v = v > 0.0f ? v : Floats{};
    __builtin_memcpy(p, &v, sizeof v);
}

// Output channels [o, o + NO) at the 2 * LANES pixels from p, in registers.
template <int NO>
[[gnu::always_inline]] inline void step(const Planes& a, int o, int p) {
    // acc has room for four channels, and run_block uses only these two sizes.
    static_assert(NO == 1 || NO == 4);
    const size_t n = static_cast<size_t>(a.pixels);
    Floats acc[4][2];
    for (int k = 0; k < NO; ++k) {
        // Adding a scalar to a zero vector spreads the bias over all eight lanes.
        acc[k][0] = Floats{} + a.bias[o + k];
        acc[k][1] = acc[k][0];
        if (a.shortcut != nullptr) {
            const float* s = a.shortcut + (o + k) * n + p;
            acc[k][0] += load(s);
            acc[k][1] += load(s + LANES);
        }
    }
    const float* w = a.weights + static_cast<size_t>(o) * a.in_channels;
    for (int c = 0; c < a.in_channels; ++c) {
        // Each input channel is loaded once and used for all NO output channels, which is the gain
        // of step<4> over four calls of step<1>.
        const Floats x0 = load(a.input + c * n + p), x1 = load(a.input + c * n + p + LANES);
        for (int k = 0; k < NO; ++k) {
            // Weights are stored row by row per output channel, so the row for o + k starts k *
            // in_channels after w.
            const float wk = w[static_cast<size_t>(k) * a.in_channels + c];
            acc[k][0] += wk * x0;
            acc[k][1] += wk * x1;
        }
    }
    for (int k = 0; k < NO; ++k) {
        float* y = a.output + (o + k) * n + p;
        store(y, acc[k][0], a.relu);
        store(y + LANES, acc[k][1], a.relu);
    }
}

// One output value, for the pixels left over at the end of a plane.
inline void single(const Planes& a, int o, int p) {
    // The scalar counterpart of step; it touches just one pixel, so it can run where 16 more
    // floats would pass the end of the block.
    const size_t n = static_cast<size_t>(a.pixels);
    float sum = a.bias[o] + (a.shortcut != nullptr ? a.shortcut[o * n + p] : 0.0f);
    for (int c = 0; c < a.in_channels; ++c) sum += a.weights[static_cast<size_t>(o) * a.in_channels + c] * a.input[c * n + p];
    a.output[o * n + p] = a.relu ? std::max(sum, 0.0f) : sum;
}

// The pixels [begin, end): full steps where they fit.
[[gnu::always_inline]] inline void run_block(const Planes& a, int begin, int end) {
    // Rounds the block down to whole steps of 16 pixels. For begin = 64 and end = 100, 36 / 16 *
    // 16 = 32, so steps cover 64 to 95 and single takes 96 to 99. A full block of 64 is exactly
    // four steps, so only the last block of a plane can leave a remainder.
    const int steps_end = begin + (end - begin) / (2 * LANES) * (2 * LANES);
    int o = 0;
    // With 10 output channels, step<4> takes 0 to 3 and 4 to 7, and step<1> takes 8 and 9.
    for (; o + 4 <= a.out_channels; o += 4) {
        for (int p = begin; p < steps_end; p += 2 * LANES) step<4>(a, o, p);
    }
    for (; o < a.out_channels; ++o) {
        for (int p = begin; p < steps_end; p += 2 * LANES) step<1>(a, o, p);
    }
    for (o = 0; o < a.out_channels; ++o) {
        for (int p = steps_end; p < end; ++p) single(a, o, p);
    }
}

// The always-inlined helpers are compiled anew inside this function with AVX2 and FMA enabled. It
// may be called only on a processor that has both, which block_runner tests.
[[gnu::target("avx2,fma")]] void run_block_avx2(const Planes& a, int begin, int end) { run_block(a, begin, end); }

void run_block_default(const Planes& a, int begin, int end) { run_block(a, begin, end); }

using BlockRunner = void (*)(const Planes&, int, int);

BlockRunner block_runner() {
    // The static is initialised once, even under concurrent first calls, so the processor is
    // queried a single time.
    static const BlockRunner runner = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? &run_block_avx2
                                                                                : &run_block_default;
    }();
    return runner;
}

}  // namespace

void PointwiseConvLayer::register_type() {
    static std::once_flag once;
    std::call_once(once, [] {
        cv::dnn::LayerFactory::registerLayer(TYPE, [](cv::dnn::LayerParams& params) -> cv::Ptr<cv::dnn::Layer> {
            return cv::makePtr<PointwiseConvLayer>(params);
        });
    });
}

PointwiseConvLayer::PointwiseConvLayer(const cv::dnn::LayerParams& params) {
    // Has to come first, since it fills the blobs checked below.
    setParamsFrom(params);
    _relu = params.get<bool>("relu", false);
    if (blobs.size() != 2 || blobs[0].type() != CV_32F || blobs[1].type() != CV_32F ||
        blobs[0].size[0] != static_cast<int>(blobs[1].total())) {
        CV_Error(cv::Error::StsBadArg, "a pointwise convolution needs O x I weights and O biases");
    }
}

bool PointwiseConvLayer::getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, int,
                                        std::vector<cv::dnn::MatShape>& outputs,
                                        std::vector<cv::dnn::MatShape>&) const {
    // The weights may carry trailing dimensions of 1: 32 x 16 x 1 x 1 has 512 values, and 512 / 32
    // gives 16 input channels.
    const int out_channels = blobs[0].size[0], in_channels = static_cast<int>(blobs[0].total()) / out_channels;
    cv::dnn::MatShape out = inputs.empty() ? cv::dnn::MatShape{} : inputs[0];
    // Guarded because the shape is not validated until the next statement; writing the channel
    // count into a shorter shape would go out of bounds.
    if (out.size() == 4) out[1] = out_channels;
    // The emptiness test stands before the tests that read inputs[0]. A shortcut must match the
    // output shape exactly, as it is added without broadcasting.
    if (inputs.empty() || inputs.size() > 2 || inputs[0].size() != 4 || inputs[0][1] != in_channels ||
        (inputs.size() == 2 && inputs[1] != out)) {
        CV_Error(cv::Error::StsUnmatchedSizes, "a pointwise convolution's inputs do not match its weights");
    }
    outputs.assign(1, out);
    return false;
}

void PointwiseConvLayer::forward(cv::InputArrayOfArrays inputs_arr, cv::OutputArrayOfArrays outputs_arr,
                                cv::OutputArrayOfArrays) {
    std::vector<cv::Mat> inputs, outputs;
    inputs_arr.getMatVector(inputs);
    outputs_arr.getMatVector(outputs);
    const cv::Mat& x = inputs[0];
    const cv::Mat* shortcut = inputs.size() > 1 ? &inputs[1] : nullptr;
    cv::Mat& y = outputs[0];
    const int batch = x.size[0], in_channels = x.size[1], out_channels = y.size[1];
    const int pixels = x.size[2] * x.size[3];
    // Rounds up so a partial block is counted: 100 pixels give (100 + 63) / 64 = 2 blocks, and the
    // min in the loop ends the second at 100.
    const int blocks = (pixels + BLOCK_PIXELS - 1) / BLOCK_PIXELS;
    const BlockRunner run = block_runner();
    for (int n = 0; n < batch; ++n) {
        // Stays null without a second input, which step and single take to mean that nothing is
        // added.
        const float* shortcut_plane = shortcut != nullptr ? shortcut->ptr<float>(n) : nullptr;
        const Planes planes{x.ptr<float>(n), shortcut_plane, y.ptr<float>(n), blobs[0].ptr<float>(),
                            blobs[1].ptr<float>(), in_channels, out_channels, pixels, _relu};
        for (int b = 0; b < blocks; ++b) run(planes, b * BLOCK_PIXELS, std::min(pixels, (b + 1) * BLOCK_PIXELS));
    }
}

}  // namespace orvanta
