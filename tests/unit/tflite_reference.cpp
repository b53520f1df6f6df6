/*
 * Computes a TFLite model's outputs with plain loops over floats, one operator at a time, as a
 * reference for tests. run_reference keeps computed tensors in a map keyed by tensor index, seeded
 * with the model's first input, and hands them to a helper or handles simple operators in place.
 * Operators run in the model's order, so whatever one reads from the map must have been stored
 * before it. Weights, paddings and slice bounds come from the model's constant tensors, and output
 * shapes are taken from the model, not derived. Images are laid out as NHWC.
 */
#include "tflite_reference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

namespace orvanta::testing {
namespace {

// The data is row-major and must hold as many elements as the shape's product, since the helpers
// index it without bounds checks.
struct Value {
    std::vector<int> shape;
    std::vector<float> data;
};

// TFLite's SAME padding: the smaller half before, the odd pixel after.
int pad_before(const TfliteOperator& op, int in, int out, int kernel, int stride, int dilation) {
    if (op.padding == TflitePadding::VALID) return 0;
    // A dilated kernel spans more input than it has taps: 3 taps at dilation 2 reach over 5
    // pixels.
    const int reach = (kernel - 1) * dilation + 1;
    // For 224 pixels in, 112 out, kernel 3 and stride 2, the total is 111 * 2 + 3 - 224 = 1, and
    // halving gives 0 before, leaving the one pixel after. The total is negative when the stride
    // outruns the kernel, hence the floor at 0.
    return std::max((out - 1) * stride + reach - in, 0) / 2;
}

// NONE, like any value without a case here, passes v through unchanged.
float activate(float v, TfliteActivation a) {
    switch (a) {
        case TfliteActivation::RELU:
            return std::max(v, 0.0f);
        case TfliteActivation::RELU_N1_TO_1:
            return std::clamp(v, -1.0f, 1.0f);
        case TfliteActivation::RELU6:
            return std::clamp(v, 0.0f, 6.0f);
        case TfliteActivation::TANH:
            return std::tanh(v);
        case TfliteActivation::NONE:
            break;
    }
    return v;
}

// Convolution, depthwise convolution and max pooling share one walk over the windows and differ in
// the starting value and in what each step accumulates. The batch size is left out of the output's
// allocation, so the input must hold a single image.
Value window_op(const TfliteModel& m, const TfliteOperator& op, const Value& x) {
    const auto& os = m.tensor(op.outputs[0]).shape;
    const int H = x.shape[1], W = x.shape[2], C = x.shape[3], OH = os[1], OW = os[2], OC = os[3];
    const bool pool = op.op == TfliteOp::MAX_POOL_2D;
    const bool depthwise = op.op == TfliteOp::DEPTHWISE_CONV_2D;
    const TfliteTensor* w = pool ? nullptr : &m.tensor(op.inputs[1]);
    // Height and width sit at positions 1 and 2 in both weight layouts: output, height, width,
    // input for a convolution and 1, height, width, output for a depthwise one.
    const int KH = pool ? op.filter_h : w->shape[1], KW = pool ? op.filter_w : w->shape[2];
    const int dh = pool ? 1 : op.dilation_h, dw = pool ? 1 : op.dilation_w;
    const int top = pad_before(op, H, OH, KH, op.stride_h, dh),
              left = pad_before(op, W, OW, KW, op.stride_w, dw);
    // The bias input is optional: it may be missing from the list or be marked absent by a
    // negative index.
    const bool bias = !pool && op.inputs.size() > 2 && op.inputs[2] >= 0;
    Value out{os, std::vector<float>(static_cast<size_t>(OH) * OW * OC)};
    for (int oy = 0; oy < OH; ++oy)
        for (int ox = 0; ox < OW; ++ox)
            for (int oc = 0; oc < OC; ++oc) {
                // Pooling starts at minus infinity so that a window of negative values still
                // yields its own maximum instead of 0.
                float acc = pool ? -std::numeric_limits<float>::infinity()
                                 : (bias ? m.tensor(op.inputs[2]).values[static_cast<size_t>(oc)] : 0.0f);
                for (int ky = 0; ky < KH; ++ky)
                    for (int kx = 0; kx < KW; ++kx) {
                        const int iy = oy * op.stride_h - top + ky * dh,
                                  ix = ox * op.stride_w - left + kx * dw;
                        // Positions in the padding are skipped. For a convolution that equals
                        // adding zeros; for pooling it keeps the padding out of the maximum.
                        if (iy < 0 || iy >= H || ix < 0 || ix >= W) continue;
                        const float* px = &x.data[(static_cast<size_t>(iy) * W + ix) * C];
                        if (pool) {
                            acc = std::max(acc, px[oc]);
                        } else if (depthwise) {
                            // Each input channel feeds depth_multiplier consecutive outputs: with
                            // a multiplier of 2, outputs 4 and 5 both read input channel 2.
                            acc += px[oc / op.depth_multiplier] *
                                   w->values[(static_cast<size_t>(ky) * KW + kx) * OC + oc];
                        } else {
                            // The input channel is the innermost weight dimension, so wk points at
                            // C consecutive weights that line up with the C values at px.
                            const float* wk = &w->values[((static_cast<size_t>(oc) * KH + ky) * KW + kx) * C];
                            for (int ic = 0; ic < C; ++ic) acc += px[ic] * wk[ic];
                        }
                    }
                out.data[(static_cast<size_t>(oy) * OW + ox) * OC + oc] = activate(acc, op.activation);
            }
    return out;
}

// Row-major strides of a shape.
std::vector<size_t> strides_of(const std::vector<int>& shape) {
    std::vector<size_t> s(shape.size(), 1);
    // Runs from the last dimension to the first, since each stride builds on the one after it:
    // shape {1, 4, 4, 3} gives {48, 12, 3, 1}. Ranks 0 and 1 skip the loop.
    for (size_t d = shape.size(); d-- > 1;) s[d - 1] = s[d] * static_cast<size_t>(shape[d]);
    return s;
}

Value concatenation(const TfliteModel& m, const TfliteOperator& op, const std::map<int, Value>& values) {
    const auto& os = m.tensor(op.outputs[0]).shape;
    // A negative axis counts from the end, so -1 at rank 4 becomes 3.
    const int axis = op.axis < 0 ? op.axis + static_cast<int>(os.size()) : op.axis;
    size_t outer = 1, inner = 1;
    for (int d = 0; d < axis; ++d) outer *= static_cast<size_t>(os[d]);
    for (size_t d = static_cast<size_t>(axis) + 1; d < os.size(); ++d) inner *= static_cast<size_t>(os[d]);
    Value out{os, {}};
    for (size_t o = 0; o < outer; ++o)
        for (int input : op.inputs) {
            const Value& v = values.at(input);
            // Inputs may differ in length along the axis, so the chunk is worked out per input.
            // Joining {1, 2, 2, 3} and {1, 2, 2, 5} on axis 3 makes 4 rounds that append 3 and
            // then 5 values, which is already the output's row-major order.
            const size_t chunk = static_cast<size_t>(v.shape[static_cast<size_t>(axis)]) * inner;
            out.data.insert(out.data.end(), v.data.begin() + o * chunk, v.data.begin() + (o + 1) * chunk);
        }
    for (float& f : out.data) f = activate(f, op.activation);
    return out;
}

Value pad(const TfliteModel& m, const TfliteOperator& op, const Value& x) {
    const auto& os = m.tensor(op.outputs[0]).shape;
    // Holds a before and after pair per dimension. Just the before amounts are read below, as the
    // output shape already accounts for the after ones.
    const auto& pads = m.tensor(op.inputs[1]).ints;
    Value out{os, std::vector<float>(element_count(os), 0.0f)};
    const auto in_strides = strides_of(x.shape), out_strides = strides_of(os);
    for (size_t i = 0; i < x.data.size(); ++i) {
        size_t to = 0;
        for (size_t d = 0; d < x.shape.size(); ++d) {
            // Recovers one coordinate from the flat index. In shape {1, 4, 4, 3}, index 17 gives
            // 17 / 12 % 4 = 1, 17 / 3 % 4 = 1 and 17 % 3 = 2.
            const size_t coord = (i / in_strides[d]) % static_cast<size_t>(x.shape[d]);
            to += (coord + static_cast<size_t>(pads[2 * d])) * out_strides[d];
        }
        out.data[to] = x.data[i];
    }
    return out;
}

// TFLite's bilinear resize: legacy (corner-anchored), aligned corners, or
// half-pixel centres; neighbours clamped to the image.
Value resize_bilinear(const TfliteModel& m, const TfliteOperator& op, const Value& x) {
    const auto& os = m.tensor(op.outputs[0]).shape;
    const int H = x.shape[1], W = x.shape[2], C = x.shape[3], OH = os[1], OW = os[2];
    auto scale = [&](int in, int out) {
        // Aligned corners map the last output pixel onto the last input pixel: 4 to 7 gives 3 / 6
        // = 0.5, and 6 * 0.5 = 3. The out > 1 test avoids dividing by zero.
        return op.align_corners && out > 1 ? static_cast<float>(in - 1) / static_cast<float>(out - 1)
                                           : static_cast<float>(in) / static_cast<float>(out);
    };
    const float sy = scale(H, OH), sx = scale(W, OW);
    // The position is returned unclamped. Going from 2 to 4 pixels with half-pixel centres, output
    // 0 falls at 0.5 * 0.5 - 0.5 = -0.25, where low and high are both 0. The two weights add up to
    // 1, so the edge pixel comes out unchanged.
    auto source = [&](int o, float s, int size, int& low, int& high) {
        const float v =
            op.half_pixel_centers ? (static_cast<float>(o) + 0.5f) * s - 0.5f : static_cast<float>(o) * s;
        low = std::max(static_cast<int>(std::floor(v)), 0);
        high = std::min(static_cast<int>(std::ceil(v)), size - 1);
        return v;
    };
    Value out{os, std::vector<float>(element_count(os))};
    for (int oy = 0; oy < OH; ++oy)
        for (int ox = 0; ox < OW; ++ox) {
            int y0, y1, x0, x1;
            const float fy = source(oy, sy, H, y0, y1) - static_cast<float>(y0);
            const float fx = source(ox, sx, W, x0, x1) - static_cast<float>(x0);
            auto at = [&](int y, int xx, int c) { return x.data[(static_cast<size_t>(y) * W + xx) * C + c]; };
            for (int c = 0; c < C; ++c) {
                out.data[(static_cast<size_t>(oy) * OW + ox) * C + c] =
                    at(y0, x0, c) * (1 - fy) * (1 - fx) + at(y1, x0, c) * fy * (1 - fx) +
                    at(y0, x1, c) * (1 - fy) * fx + at(y1, x1, c) * fy * fx;
            }
        }
    return out;
}

using Mat4 = std::array<double, 16>;

// Matrices are row-major and act on column vectors, so product(a, b) applies b first and then a.
Mat4 product(const Mat4& a, const Mat4& b) {
    Mat4 c{};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j) c[r * 4 + j] += a[r * 4 + k] * b[k * 4 + j];
    return c;
}

// The offsets land in elements 3 and 7, where the code that applies a matrix reads them.
Mat4 shift(double x, double y) { return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, 0, 0, 0, 0, 1}; }
Mat4 turn(double r) {
    return {std::cos(r), -std::sin(r), 0, 0, std::sin(r), std::cos(r), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}
Mat4 scale(double x, double y) { return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Landmarks2TransformMatrix (version 2) as MediaPipe describes it: the crop's
// rotation from the two rotation points, its centre and size from the box of
// the chosen points turned by that rotation, composed as shift * turn * scale * shift.
Value landmarks_to_matrix(const TfliteOperator& op, const Value& points) {
    const LandmarkCropOptions& o = op.crop;
    // Points are packed as three values each, of which x and y are used here.
    auto p = [&](int i, int k) { return static_cast<double>(points.data[3 * static_cast<size_t>(i) + k]); };
    // Turning by this angle brings the line between the two points to the target angle. With left
    // (0, 0), right (10, 10) and target 0 it is -45 degrees, which lays the line along x.
    const double rotation =
        o.target_rotation_radians - std::atan2(p(o.right_rotation_idx, 1) - p(o.left_rotation_idx, 1),
                                               p(o.right_rotation_idx, 0) - p(o.left_rotation_idx, 0));
    // The bounds start inverted so that the first point replaces all four; the subset must
    // therefore hold at least one index.
    double lo_x = 1e30, lo_y = 1e30, hi_x = -1e30, hi_y = -1e30;
    for (int i : o.subset) {
        const Mat4 m = turn(rotation);
        const double x = m[0] * p(i, 0) + m[1] * p(i, 1), y = m[4] * p(i, 0) + m[5] * p(i, 1);
        lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x), lo_y = std::min(lo_y, y),
        hi_y = std::max(hi_y, y);
    }
    const Mat4 back = turn(-rotation);
    const double mx = (lo_x + hi_x) / 2, my = (lo_y + hi_y) / 2;
    // The box's centre was found among turned points, so it is turned back into image coordinates
    // before it serves as a shift.
    const double cx = back[0] * mx + back[1] * my, cy = back[4] * mx + back[5] * my;
    Mat4 t = shift(cx, cy);
    t = product(t, turn(-rotation));
    // Image pixels per crop pixel: a box 96 wide with scale_x 2 and an output width of 192 gives
    // 1. Read from right to left, the whole product centres the crop pixel on 0, scales it, turns
    // it and moves it to the box's centre.
    t = product(
        t, scale(o.scale_x * (hi_x - lo_x) / o.output_width, o.scale_y * (hi_y - lo_y) / o.output_height));
    t = product(t, shift(-o.output_width / 2.0, -o.output_height / 2.0));
    Value out{{1, 4, 4}, std::vector<float>(16)};
    for (size_t i = 0; i < 16; ++i) out.data[i] = static_cast<float>(t[i]);
    return out;
}

// TransformTensorBilinear (version 2): each crop pixel's centre through the
// matrix, sampled bilinearly in NHWC; 0 outside the image.
Value transform_tensor(const TfliteModel& m, const TfliteOperator& op, const Value& image,
                       const Value& matrix) {
    const auto& os = m.tensor(op.outputs[0]).shape;
    const int H = image.shape[1], W = image.shape[2], C = image.shape[3];
    // Centres: T * (x + 0.5, y + 0.5), less half a pixel of the image.
    const Mat4 t = product(shift(-0.5, -0.5), [&] {
        Mat4 given{};
        for (size_t i = 0; i < 16; ++i) given[i] = matrix.data[i];
        return product(given, shift(0.5, 0.5));
    }());
    Value out{os, std::vector<float>(element_count(os))};
    for (int y = 0; y < os[1]; ++y)
        for (int x = 0; x < os[2]; ++x) {
            const double sx = t[0] * x + t[1] * y + t[3], sy = t[4] * x + t[5] * y + t[7];
            if (sx < 0 || sy < 0 || sx > W - 1 || sy > H - 1) continue;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            auto at = [&](int yy, int xx, int c) -> double {
                // On the last column or row the neighbour lies outside and its weight is 0.
                // Without this test the index would run into the next row or past the data.
                if (yy >= H || xx >= W) return 0;
                return image.data[(static_cast<size_t>(yy) * W + xx) * C + c];
            };
            const double fx = sx - x0, fy = sy - y0;
            for (int c = 0; c < C; ++c) {
                const double top = (1 - fx) * at(y0, x0, c) + fx * at(y0, x0 + 1, c);
                const double bottom = (1 - fx) * at(y0 + 1, x0, c) + fx * at(y0 + 1, x0 + 1, c);
                out.data[(static_cast<size_t>(y) * os[2] + x) * C + c] =
                    static_cast<float>((1 - fy) * top + fy * bottom);
            }
        }
    return out;
}

// TransformLandmarks (version 2): (x, y, 0, 1) through the matrix's first two rows.
Value transform_points(const Value& points, const Value& matrix) {
    // Starting from a copy keeps the values after x and y in each point as they were.
    Value out = points;
    const size_t dims = static_cast<size_t>(points.shape[2]);
    const auto& t = matrix.data;
    for (size_t i = 0; i < points.data.size(); i += dims) {
        const float x = points.data[i], y = points.data[i + 1];
        out.data[i] = t[0] * x + t[1] * y + t[3];
        out.data[i + 1] = t[4] * x + t[5] * y + t[7];
    }
    return out;
}

// STRIDED_SLICE with steps of 1, by TFLite's index rules.
Value strided_slice(const TfliteModel& m, const TfliteOperator& op, const Value& x) {
    const auto& os = m.tensor(op.outputs[0]).shape;
    const auto& begin = m.tensor(op.inputs[1]).ints;
    const auto& end = m.tensor(op.inputs[2]).ints;
    std::vector<int> first;
    // Just the start of each range is needed, as the lengths come from the output shape.
    for (size_t d = 0; d < x.shape.size(); ++d)
        first.push_back(slice_range(op, x.shape, begin, end, d).first);
    Value out{os, std::vector<float>(element_count(os))};
    const auto in_strides = strides_of(x.shape), out_strides = strides_of(os);
    for (size_t i = 0; i < out.data.size(); ++i) {
        size_t from = 0;
        for (size_t d = 0; d < os.size(); ++d) {
            // Adds the slice's start to the output coordinate and applies the input's strides, so
            // both shapes must have the same rank. Taking {1, 3} out of {1, 10} from column 4,
            // output element 2 reads input element 6.
            from += ((i / out_strides[d]) % static_cast<size_t>(os[d]) + static_cast<size_t>(first[d])) *
                    in_strides[d];
        }
        out.data[i] = x.data[from];
    }
    return out;
}

}  // namespace

std::vector<std::vector<float>> run_reference(const TfliteModel& model,
                                              const std::vector<float>& input_nhwc) {
    std::map<int, Value> values;
    values[model.inputs()[0]] = Value{model.tensor(model.inputs()[0]).shape, input_nhwc};
    for (const auto& op : model.operators()) {
        const auto& os = model.tensor(op.outputs[0]).shape;
        // This reference stays valid while the map grows, because std::map does not move its
        // elements.
        const Value& x = values.at(op.inputs[0]);
        // Starting from the input's data under the output's shape lets the elementwise cases work
        // in place.
        Value out{os, x.data};
        switch (op.op) {
            case TfliteOp::CONV_2D:
            case TfliteOp::DEPTHWISE_CONV_2D:
            case TfliteOp::MAX_POOL_2D:
                out = window_op(model, op, x);
                break;
            case TfliteOp::ADD:
                for (size_t i = 0; i < out.data.size(); ++i) {
                    // There is no broadcasting, so the second operand must be a computed tensor
                    // with as many elements as the first.
                    out.data[i] = activate(x.data[i] + values.at(op.inputs[1]).data[i], op.activation);
                }
                break;
            case TfliteOp::RELU:
                for (float& f : out.data) f = std::max(f, 0.0f);
                break;
            case TfliteOp::PRELU: {
                const auto& alpha = model.tensor(op.inputs[1]).values;
                for (size_t i = 0; i < out.data.size(); ++i) {
                    // Channels come last, so the remainder picks the channel's slope: with 8
                    // slopes, element 19 uses slope 3. A single slope or one per element works
                    // too.
                    const float a = alpha[i % alpha.size()];
                    out.data[i] = out.data[i] >= 0 ? out.data[i] : a * out.data[i];
                }
                break;
            }
            case TfliteOp::CONCATENATION:
                out = concatenation(model, op, values);
                break;
            case TfliteOp::PAD:
                out = pad(model, op, x);
                break;
            case TfliteOp::RESIZE_BILINEAR:
                out = resize_bilinear(model, op, x);
                break;
            case TfliteOp::MUL: {
                const auto& factor = model.tensor(op.inputs[1]).values;
                for (size_t i = 0; i < out.data.size(); ++i) {
                    // The factor is a model constant, either one value for the whole tensor or one
                    // per element.
                    out.data[i] = activate(x.data[i] * factor[factor.size() == 1 ? 0 : i], op.activation);
                }
                break;
            }
            case TfliteOp::STRIDED_SLICE:
                out = strided_slice(model, op, x);
                break;
            case TfliteOp::CUSTOM:
                if (op.custom == CustomOp::LANDMARKS_TO_TRANSFORM_MATRIX) {
                    out = landmarks_to_matrix(op, x);
                } else if (op.custom == CustomOp::TRANSFORM_TENSOR_BILINEAR) {
                    out = transform_tensor(model, op, x, values.at(op.inputs[1]));
                } else {
                    out = transform_points(x, values.at(op.inputs[1]));
                }
                break;
            case TfliteOp::RESHAPE:
            // Values are already floats and the copy above has the new shape, so nothing is left
            // to do.
            case TfliteOp::DEQUANTIZE:
                break;
        }
        values[op.outputs[0]] = std::move(out);
    }
    std::vector<std::vector<float>> outputs;
    // Results follow the order of the model's output list; at() throws for an output that no
    // operator stored.
    for (int output : model.outputs()) outputs.push_back(values.at(output).data);
    return outputs;
}

}  // namespace orvanta::testing
