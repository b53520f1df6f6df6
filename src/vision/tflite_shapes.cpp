// The shape rules of the supported ops. A network builder hands these shapes to
// OpenCV, which trusts them; so a model whose declared shapes disagree with its
// weights or with what its ops compute is refused here, with its tensor named.

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "vision/tflite_model.h"

namespace orvanta {
namespace {

// Works out the output shape of a single operator from its inputs, constant weights and options,
// then compares it with the shape the model declares. check_operator_shapes builds a short-lived
// checker and calls run(), which picks one rule by op code. A rule first calls inputs(), so that
// later reads by position stay within the input list, then fetches tensors through variable(),
// constant() or image(), and usually ends in expect_output(). The first broken rule throws
// ModelFormatError through fail(). Nothing in the model is changed: rules that need to alter a
// shape work on a copy.
class ShapeCheck {
public:
    ShapeCheck(const TfliteModel& model, const TfliteOperator& op)
        : _model(model), _op(op), _name(operator_name(op)) {}

    // There is no default case, so a newly added op code passes unchecked until it gets a case
    // here.
    void run() {
        switch (_op.op) {
            case TfliteOp::CONV_2D:
            case TfliteOp::DEPTHWISE_CONV_2D:
                return convolution();
            case TfliteOp::MAX_POOL_2D:
                return max_pool();
            case TfliteOp::ADD:
                return add();
            case TfliteOp::CONCATENATION:
                return concatenation();
            case TfliteOp::RELU:
                inputs(1, 1);
                return expect_output(variable(0).shape);
            case TfliteOp::RESHAPE:
                return reshape();
            case TfliteOp::RESIZE_BILINEAR:
                return resize();
            case TfliteOp::PAD:
                return pad();
            case TfliteOp::PRELU:
                return prelu();
            case TfliteOp::MUL:
                return mul();
            case TfliteOp::STRIDED_SLICE:
                return strided_slice();
            case TfliteOp::CUSTOM:
                return custom();
            case TfliteOp::DEQUANTIZE:
                return;
        }
    }

private:
    // Reads output() for the message, so the operator must have at least one output even when it
    // is being refused.
    [[noreturn]] void fail(const std::string& what) const {
        throw ModelFormatError(_name + " writing \"" + output().name + "\": " + what);
    }
    // The message is built before the condition is tested, also when it holds. Expressions inside
    // it must therefore be valid for any input that gets this far, such as an in[3] whose rank was
    // checked earlier.
    void require(bool condition, const std::string& what) const {
        if (!condition) fail(what);
    }
    const TfliteTensor& output() const { return _model.tensor(_op.outputs[0]); }
    // An optional input can be left out in two ways: by a shorter list or by a negative index.
    bool has_input(size_t i) const { return i < _op.inputs.size() && _op.inputs[i] >= 0; }

    // Only the first `least` inputs are tested for presence; rules test the later ones themselves
    // with has_input().
    void inputs(size_t least, size_t most) const {
        require(_op.inputs.size() >= least && _op.inputs.size() <= most, "wrong number of inputs");
        for (size_t i = 0; i < least; ++i) require(has_input(i), "a required input is missing");
    }
    const TfliteTensor& variable(size_t i) const {
        const TfliteTensor& t = _model.tensor(_op.inputs[i]);
        require(!t.is_constant, "input \"" + t.name + "\" must be computed, not constant");
        return t;
    }
    // A float request also accepts a tensor of another declared type as long as its float values
    // are filled in. An int32 request needs the exact type.
    const TfliteTensor& constant(size_t i, TfliteTensorType type) const {
        const TfliteTensor& t = _model.tensor(_op.inputs[i]);
        require(t.is_constant && (t.type == type || (type == TfliteTensorType::FLOAT32 && !t.values.empty())),
                "input \"" + t.name + "\" must be a constant " +
                    (type == TfliteTensorType::INT32 ? "int32" : "float"));
        return t;
    }
    const std::vector<int>& image(size_t i) const {
        const auto& shape = variable(i).shape;
        require(shape.size() == 4 && shape[0] == 1, "input shape " + shape_text(shape) + " is not [1,H,W,C]");
        return shape;
    }
    // Ranks must agree too: [1,10] and [1,10,1] hold the same number of elements but are refused
    // as different.
    void expect_output(const std::vector<int>& shape) const {
        require(output().shape == shape,
                "declared shape " + shape_text(output().shape) + ", the op computes " + shape_text(shape));
    }

    // Output length along one side. For in=128, kernel 3, stride 2, dilation 1, SAME rounds 128/2
    // up to 64, while the other padding gives (128-3)/2+1 = 63. Dilation 2 widens the reach to 5,
    // giving (128-5)/2+1 = 62.
    int window_out(int in, int kernel, int stride, int dilation) const {
        const int reach = (kernel - 1) * dilation + 1;
        const int out =
            _op.padding == TflitePadding::SAME ? (in + stride - 1) / stride : (in - reach) / stride + 1;
        // Testing out alone is not enough, because integer division truncates towards zero: in=2,
        // reach=3, stride=2 gives -1/2+1 = 1, which looks valid.
        require(out >= 1 && (_op.padding == TflitePadding::SAME || in >= reach),
                "the window does not fit its input");
        return out;
    }

    void convolution() {
        inputs(2, 3);
        const bool depthwise = _op.op == TfliteOp::DEPTHWISE_CONV_2D;
        const auto& in = image(0);
        const auto& w = constant(1, TfliteTensorType::FLOAT32).shape;
        // The limit of 64 on the kernel sides is reported with the same message as a wrong rank.
        require(w.size() == 4 && w[1] <= 64 && w[2] <= 64, "weights " + shape_text(w) + " are not 4-D");
        // Depthwise weights are 1HWC, so the output channels come last; ordinary weights are OHWI,
        // so they come first. Height and width sit at 1 and 2 in both.
        const int out_channels = depthwise ? w[3] : w[0];
        if (depthwise) {
            require(
                // In 64 bits: the multiplier is the file's, and may be as large as an int goes.
                w[0] == 1 && _op.depth_multiplier >= 1 &&
                    w[3] == static_cast<int64_t>(in[3]) * _op.depth_multiplier,
                "depthwise weights " + shape_text(w) + " do not fit " + std::to_string(in[3]) + " channels");
        } else {
            // Each filter must span all input channels, so a grouped convolution, say 16-deep
            // filters on 32 channels, is refused.
            require(w[3] == in[3],
                    "weights " + shape_text(w) + " do not fit " + std::to_string(in[3]) + " channels");
        }
        // The bias is compared by element count, not shape, so [32] and [1,1,1,32] both fit 32
        // output channels.
        if (has_input(2)) {
            const auto& bias = constant(2, TfliteTensorType::FLOAT32);
            require(bias.element_count() == static_cast<size_t>(out_channels),
                    "bias does not fit the weights");
        }
        expect_output({1, window_out(in[1], w[1], _op.stride_h, _op.dilation_h),
                       window_out(in[2], w[2], _op.stride_w, _op.dilation_w), out_channels});
    }

    void max_pool() {
        inputs(1, 1);
        const auto& in = image(0);
        require(_op.filter_w >= 1 && _op.filter_h >= 1 && _op.filter_w <= 64 && _op.filter_h <= 64,
                "unusable filter size");
        expect_output({1, window_out(in[1], _op.filter_h, _op.stride_h, 1),
                       window_out(in[2], _op.filter_w, _op.stride_w, 1), in[3]});
    }

    void add() {
        inputs(2, 2);
        // No broadcasting: even a one-element operand is refused unless the other has the same
        // shape. variable() also rules out a constant operand.
        require(variable(0).shape == variable(1).shape, "inputs of different shapes " +
                                                            shape_text(variable(0).shape) + " and " +
                                                            shape_text(variable(1).shape));
        expect_output(variable(0).shape);
    }

    void concatenation() {
        inputs(1, 64);
        std::vector<int> shape = variable(0).shape;
        const int rank = static_cast<int>(shape.size());
        // A negative axis counts from the end: -1 at rank 4 becomes 3. The range check has to
        // precede the indexing in the loop.
        const int axis = _op.axis < 0 ? _op.axis + rank : _op.axis;
        require(axis >= 0 && axis < rank, "axis " + std::to_string(_op.axis) + " out of range");
        for (size_t i = 1; i < _op.inputs.size(); ++i) {
            require(has_input(i), "a required input is missing");
            std::vector<int> other = variable(i).shape;
            require(static_cast<int>(other.size()) == rank, "inputs of different ranks");
            // The running total is written into both shapes so that one comparison covers just the
            // remaining axes. Joining [1,512,16] and [1,384,16] on axis 1 makes both [1,896,16]; a
            // second input of [1,384,1] would still differ and be refused.
            shape[static_cast<size_t>(axis)] += other[static_cast<size_t>(axis)];
            other[static_cast<size_t>(axis)] = shape[static_cast<size_t>(axis)];
            require(other == shape, "inputs differ outside the axis");
        }
        expect_output(shape);
    }

    void reshape() {
        inputs(1, 2);
        const auto& in = variable(0);
        // The target comes from the operator's option first, then from a constant second input,
        // and finally from the declared output shape. In that last case expect_output() cannot
        // fail, and the element counts carry the check.
        std::vector<int> shape = _op.new_shape;
        if (shape.empty() && has_input(1)) shape = constant(1, TfliteTensorType::INT32).ints;
        if (shape.empty()) shape = output().shape;
        const auto unknown = std::count(shape.begin(), shape.end(), -1);
        require(
            unknown <= 1 && std::all_of(shape.begin(), shape.end(), [](int d) { return d == -1 || d >= 1; }),
            "unusable new shape " + shape_text(shape));
        const size_t known = std::accumulate(
            shape.begin(), shape.end(), size_t{1},
            [](size_t product, int d) { return d == -1 ? product : product * static_cast<size_t>(d); });
        // Every known dimension is at least 1, so the product is 0 only if it wrapped around, as
        // 65536 four times does in 64 bits. Testing it first keeps the remainder from dividing by
        // zero.
        require(known > 0 && in.element_count() % known == 0,
                "new shape " + shape_text(shape) + " does not fit " + shape_text(in.shape));
        // The -1 takes whatever is left: [1,16,16,32] holds 8192 elements, so [1,-1,16] becomes
        // [1,512,16].
        for (int& d : shape)
            if (d == -1) d = static_cast<int>(in.element_count() / known);
        // Divisibility alone would let 8192 elements go into a declared [1,16]; this comparison
        // refuses that.
        require(in.element_count() == output().element_count(),
                "new shape " + shape_text(shape) + " does not fit " + shape_text(in.shape));
        expect_output(shape);
    }

    void resize() {
        inputs(2, 2);
        const auto& in = image(0);
        const auto& size = constant(1, TfliteTensorType::INT32);
        // Must come before the two reads below, which rely on there being two values, height
        // first.
        require(size.shape == std::vector<int>{2}, "the size " + shape_text(size.shape) + " is not [2]");
        const int height = size.ints[0], width = size.ints[1];
        require(height >= 1 && width >= 1 && height <= 4096 && width <= 4096, "unusable size");
        require(!(_op.align_corners && _op.half_pixel_centers),
                "aligned corners and half-pixel centres together");
        expect_output({1, height, width, in[3]});
    }

    void pad() {
        inputs(2, 2);
        std::vector<int> shape = variable(0).shape;
        const auto& pads = constant(1, TfliteTensorType::INT32);
        // One row per axis, holding the padding before and after it. Values 0,0, 0,1, 0,1, 0,0
        // turn [1,128,128,3] into [1,129,129,3].
        require(pads.shape == std::vector<int>{static_cast<int>(shape.size()), 2} && shape.size() <= 4,
                "paddings " + shape_text(pads.shape) + " do not fit " + shape_text(shape));
        for (size_t d = 0; d < shape.size(); ++d) {
            const int before = pads.ints[2 * d], after = pads.ints[2 * d + 1];
            require(before >= 0 && after >= 0 && before <= 4096 && after <= 4096, "unusable padding");
            shape[d] += before + after;
        }
        // Tested after the sums, so it refuses both a padded batch axis and an input batch other
        // than 1.
        require(shape.size() != 4 || shape[0] == 1, "padding the batch is not supported");
        expect_output(shape);
    }

    void prelu() {
        inputs(2, 2);
        const auto& in = variable(0).shape;
        const auto& alpha = constant(1, TfliteTensorType::FLOAT32).shape;
        const int channels = in.empty() ? 0 : in.back();
        // The empty test goes first because back() and end() - 1 need an element. For 32 channels,
        // [32] and [1,1,32] pass; slopes that also vary by position do not.
        const bool per_channel = !alpha.empty() && alpha.back() == channels &&
                                 std::all_of(alpha.begin(), alpha.end() - 1, [](int d) { return d == 1; });
        require(in.size() == 4 && in[0] == 1 && per_channel,
                "slopes " + shape_text(alpha) + " are not one per channel of " + shape_text(in));
        expect_output(in);
    }

    // A computed tensor times a constant of one value or of the same shape.
    void mul() {
        inputs(2, 2);
        const auto& in = variable(0).shape;
        const auto& factor = constant(1, TfliteTensorType::FLOAT32);
        // Counting elements lets any shape that holds one value pass, such as [1] or [1,1,1,1].
        // One factor per channel is refused unless that is the full input shape.
        require(factor.element_count() == 1 || factor.shape == in,
                "factor " + shape_text(factor.shape) + " is neither one value nor of the shape " +
                    shape_text(in));
        expect_output(in);
    }

    // A slice with steps of one; begin and end counted from the end when negative.
    void strided_slice() {
        inputs(4, 4);
        const auto& in = variable(0).shape;
        const size_t rank = in.size();
        const auto& begin = constant(1, TfliteTensorType::INT32);
        const auto& end = constant(2, TfliteTensorType::INT32);
        const auto& strides = constant(3, TfliteTensorType::INT32);
        const std::vector<int> axes{static_cast<int>(rank)};
        // Guards the per-axis reads in the loop below.
        require(begin.shape == axes && end.shape == axes && strides.shape == axes && rank <= 4,
                "begin, end and strides must each hold one value per axis of " + shape_text(in));
        std::vector<int> shape;
        for (size_t d = 0; d < rank; ++d) {
            require(strides.ints[d] == 1, "steps other than 1 are not supported");
            const auto [from, to] = slice_range(_op, in, begin.ints, end.ints, d);
            // slice_range() never returns an end before its start, so an empty slice shows up as
            // two equal bounds. Each axis is kept, even at length 1, so the output rank equals the
            // input rank.
            require(from < to, "axis " + std::to_string(d) + " is sliced to nothing");
            shape.push_back(to - from);
        }
        expect_output(shape);
    }

    void custom() {
        const TfliteTensor& out = output();
        switch (_op.custom) {
            case CustomOp::LANDMARKS_TO_TRANSFORM_MATRIX: {
                inputs(1, 1);
                const auto& in = variable(0).shape;
                require(in.size() == 3 && in[0] == 1 && in[2] == 3,
                        "points " + shape_text(in) + " are not [1,N,3]");
                const LandmarkCropOptions& o = _op.crop;
                const int highest = std::max({o.left_rotation_idx, o.right_rotation_idx,
                                              *std::max_element(o.subset.begin(), o.subset.end())});
                // Point numbers start at 0, so with N points the highest usable one is N-1.
                require(highest < in[1], "point " + std::to_string(highest) + " of " + std::to_string(in[1]));
                return expect_output({1, 4, 4});
            }
            case CustomOp::TRANSFORM_TENSOR_BILINEAR: {
                inputs(2, 2);
                const auto& in = image(0);
                require(variable(1).shape == std::vector<int>{1, 4, 4}, "the matrix is not [1,4,4]");
                // Output height and width are taken as declared, since no input fixes them; only
                // rank, batch and channels can be compared.
                require(out.shape.size() == 4 && out.shape[0] == 1 && out.shape[3] == in[3],
                        "declared shape " + shape_text(out.shape) + " does not keep the channels of " +
                            shape_text(in));
                return;
            }
            case CustomOp::TRANSFORM_LANDMARKS: {
                inputs(2, 2);
                const auto& in = variable(0).shape;
                require(in.size() == 3 && in[0] == 1 && (in[2] == 2 || in[2] == 3),
                        "points " + shape_text(in) + " are not [1,N,2] or [1,N,3]");
                require(variable(1).shape == std::vector<int>{1, 4, 4}, "the matrix is not [1,4,4]");
                return expect_output(in);
            }
            case CustomOp::NONE:
                break;
        }
        fail("unknown custom operator");
    }

    const TfliteModel& _model;
    const TfliteOperator& _op;
    std::string _name;
};

}  // namespace

// Returns the half-open range [from, to) for steps of one. On an axis of 10, begin -3 with the end
// mask bit set gives 7 to 10, and begin 2 with end -1 gives 2 to 9.
std::pair<int, int> slice_range(const TfliteOperator& op, const std::vector<int>& shape,
                                const std::vector<int32_t>& begin, const std::vector<int32_t>& end,
                                size_t axis) {
    const int64_t size = shape[axis];
    // Negative indexes are shifted by the size first and clamped afterwards, so out-of-range
    // values land on the nearest edge: 100 becomes 10 and -100 becomes 0 on an axis of 10.
    auto place = [&](int64_t index) {
        return std::clamp(index < 0 ? index + size : index, int64_t{0}, size);
    };
    // A set mask bit makes the stored value for that axis irrelevant: the range then starts at 0
    // or, for the end mask, runs to the full size.
    const int64_t from = (op.begin_mask >> axis) & 1 ? 0 : place(begin[axis]);
    const int64_t to = (op.end_mask >> axis) & 1 ? size : place(end[axis]);
    // A reversed range collapses to an empty one at its start: 8 to 3 is returned as 8 to 8.
    return {static_cast<int>(from), static_cast<int>(std::max(from, to))};
}

// A recognised custom operator gets its own name; one marked NONE falls back to the general name
// of its op code.
std::string operator_name(const TfliteOperator& op) {
    if (op.op == TfliteOp::CUSTOM && op.custom != CustomOp::NONE) return custom_op_name(op.custom);
    return tflite_op_name(static_cast<int32_t>(op.op));
}

void check_operator_shapes(const TfliteModel& model, const TfliteOperator& op) {
    ShapeCheck(model, op).run();
}

}  // namespace orvanta
