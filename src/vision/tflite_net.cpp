/*
 * Builds an OpenCV DNN network from a checked TfliteModel and runs it. NetBuilder first plans
 * which convolutions and RELUs are merged into another layer, then goes through the operators in
 * order, adds their layers and notes in _sources which layer yields a tensor, so that later
 * operators can connect to it. The model describes 4-D tensors as NHWC while the network holds
 * them as NCHW, so weights, axes and reshapes are reordered on the way. TfliteNet keeps output
 * layers and declared shapes side by side, and forward uses them to return results in the model's
 * own layout.
 */
#include "vision/tflite_net.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

#include "vision/landmark_crop_layers.h"
#include "vision/pointwise_conv_layer.h"

namespace orvanta {
namespace {

using cv::dnn::DictValue;
using cv::dnn::LayerParams;

// Where a tensor's value comes from in the network: layer id and output pin.
struct Source {
    // Layer 0 is the network's own input, so a default Source refers to the image.
    int layer = 0;
    int pin = 0;
};

// NHWC axis -> NCHW axis.
constexpr std::array<int, 4> NCHW_AXIS = {0, 2, 3, 1};

// Copies the values, so the Mat owns its memory and the caller's pointer may be short-lived.
// `values` must hold as many floats as the shape has elements.
cv::Mat blob(const std::vector<int>& shape, const float* values) {
    cv::Mat m(static_cast<int>(shape.size()), shape.data(), CV_32F);
    std::copy(values, values + m.total(), m.ptr<float>());
    return m;
}

// OHWI (conv) or 1HWC (depthwise) weights as OpenCV's O x I x H x W.
cv::Mat nchw_weights(const TfliteTensor& w, bool depthwise) {
    // A depthwise filter sees one input channel, so its output count is the last axis of the
    // weights and the input axis becomes 1. This is the layout OpenCV expects of a grouped
    // convolution.
    const int o_count = depthwise ? w.shape[3] : w.shape[0];
    const int kh = w.shape[1], kw = w.shape[2];
    const int i_count = depthwise ? 1 : w.shape[3];
    cv::Mat out(std::vector<int>{o_count, i_count, kh, kw}, CV_32F);
    // The destination is filled front to back, so the loops must stay nested in the order o, i, y,
    // x.
    float* dst = out.ptr<float>();
    for (int o = 0; o < o_count; ++o)
        for (int i = 0; i < i_count; ++i)
            for (int y = 0; y < kh; ++y)
                for (int x = 0; x < kw; ++x) {
                    // Computes the position in TFLite's order. For a convolution with a 3x3 kernel
                    // and 4 input channels, o=1, i=2, y=0, x=1 reads ((1*3+0)*3+1)*4+2 = 42. For a
                    // depthwise one with kw=3 and 8 outputs, o=5, y=1, x=2 reads (1*3+2)*8+5 = 45.
                    const size_t from = depthwise
                                            ? (static_cast<size_t>(y) * kw + x) * o_count + o
                                            : ((static_cast<size_t>(o) * kh + y) * kw + x) * i_count + i;
                    *dst++ = w.values[from];
                }
    return out;
}

class NetBuilder {
public:
    // Holds references to the model and the net, so both must outlive the builder.
    NetBuilder(const TfliteModel& model, cv::dnn::Net& net, bool any_size)
        : _model(model), _net(net), _any_size(any_size) {}

    // Has to run once before output_layer, which looks up the sources recorded here. Planning
    // comes first because a convolution is reached before the ADD it may be merged into, and
    // add_operator must already know to skip it.
    void build() {
        _net.setInputsNames({"input"});
        _sources[_model.inputs()[0]] = Source{0, 0};
        plan_pointwise();
        for (size_t k = 0; k < _model.operators().size(); ++k) add_operator(_model.operators()[k], k);
    }

    // The layer whose output is the model output, in TFLite memory order.
    std::string output_layer(int tensor) {
        // Throws std::out_of_range for a tensor without a recorded source. Tensors that are not
        // 4-D already have TFLite's order and need no extra layer.
        const Source source = _sources.at(tensor);
        if (_model.tensor(tensor).shape.size() != 4) return layer_name(source);
        return layer_name(permute("out" + std::to_string(tensor), source, {0, 2, 3, 1}));
    }

private:
    std::string layer_name(const Source& source) const { return _names.at(source.layer); }

    // Whether a convolution is 1x1 with stride 1 and an activation the
    // PointwiseConvLayer has.
    bool is_pointwise(const TfliteOperator& op) const {
        // Padding and dilation are not looked at, because for a 1x1 kernel with stride 1 they do
        // not change the result.
        if (op.op != TfliteOp::CONV_2D || op.inputs.size() < 2) return false;
        const auto& w = _model.tensor(op.inputs[1]).shape;
        return w.size() == 4 && w[1] == 1 && w[2] == 1 && op.stride_h == 1 && op.stride_w == 1 &&
               (op.activation == TfliteActivation::NONE || op.activation == TfliteActivation::RELU) &&
               _model.tensor(op.inputs[0]).shape.size() == 4;
    }

    // Plans the PointwiseConvLayers: a 1x1 convolution whose output only an
    // ADD of a tensor of the same shape reads, with no activation between
    // them, runs inside that ADD (the residual blocks of the face detectors);
    // a RELU that alone reads such a sum or convolution runs inside it too.
    void plan_pointwise() {
        const auto& ops = _model.operators();
        std::map<int, size_t> producer, reader;
        for (size_t k = 0; k < ops.size(); ++k) {
            for (int t : ops[k].outputs) producer[t] = k;
            for (int t : ops[k].inputs) {
                // Counts uses and not operators: an ADD that reads the same tensor twice adds two,
                // so such a tensor is not merged.
                ++_readers[t];
                reader[t] = k;
            }
        }
        // The model's outputs count as readers, so a tensor that an operator reads and the model
        // also returns has a count of at least two and keeps a layer of its own.
        for (int t : _model.outputs()) ++_readers[t];
        auto read_once_by = [&](int tensor, TfliteOp kind) -> std::optional<size_t> {
            if (_readers[tensor] != 1 || ops[reader[tensor]].op != kind) return std::nullopt;
            return reader[tensor];
        };
        for (size_t k = 0; k < ops.size(); ++k) {
            const TfliteOperator& op = ops[k];
            const bool plain = op.activation == TfliteActivation::NONE;
            if (is_pointwise(op) && plain) {
                if (auto relu = read_once_by(op.outputs[0], TfliteOp::RELU)) _relu_inside[k] = *relu;
            }
            // Other activations on the ADD rule out merging, as the pointwise layer offers a ReLU
            // or nothing.
            if (op.op != TfliteOp::ADD || op.inputs.size() != 2 ||
                (!plain && op.activation != TfliteActivation::RELU)) {
                continue;
            }
            // Either operand may be the convolution, and the first that fits is taken. If both are
            // convolutions, the second stays a layer of its own and serves as the shortcut. Equal
            // shapes are required, so a broadcasting ADD is not merged.
            for (size_t i = 0; i < 2; ++i) {
                const int conv_out = op.inputs[i], other = op.inputs[1 - i];
                const auto conv = producer.find(conv_out);
                if (conv == producer.end() || !is_pointwise(ops[conv->second]) ||
                    ops[conv->second].activation != TfliteActivation::NONE ||
                    !read_once_by(conv_out, TfliteOp::ADD) ||
                    _model.tensor(conv_out).shape != _model.tensor(other).shape) {
                    continue;
                }
                _conv_inside[k] = {conv->second, other};
                // An ADD that already has a fused ReLU does not look for a RELU operator behind
                // it.
                if (plain) {
                    if (auto relu = read_once_by(op.outputs[0], TfliteOp::RELU)) _relu_inside[k] = *relu;
                }
                break;
            }
        }
        // Gathered from the finished plan, so that a convolution is skipped just when some ADD
        // really takes it over.
        for (const auto& [add, inside] : _conv_inside) _fused_convs.insert(inside.first);
    }

    // A PointwiseConvLayer for operator k: the convolution `conv`, plus the
    // tensor `shortcut` when it is one; its own or the ADD's ReLU, or the RELU
    // planned inside it.
    Source pointwise(const std::string& name, size_t k, const TfliteOperator& conv,
                     std::optional<int> shortcut, TfliteActivation activation) {
        // OpenCV creates layers by type name, so the type has to be registered before the layer is
        // added.
        PointwiseConvLayer::register_type();
        const TfliteTensor& w = _model.tensor(conv.inputs[1]);
        const int outputs = w.shape[0];
        LayerParams p;
        const auto relu = _relu_inside.find(k);
        // The layer applies one ReLU, whether it comes from the activation passed in or from a
        // planned RELU operator.
        p.set("relu", activation == TfliteActivation::RELU || relu != _relu_inside.end());
        p.blobs.push_back(nchw_weights(w, false));
        // The vector from conv_bias is a temporary that lives to the end of this statement; that
        // is enough because blob copies it.
        p.blobs.push_back(blob({outputs}, conv_bias(conv, outputs).data()));
        // The first input is what the convolution reads, even when the layer stands in for an ADD.
        // The shortcut, if there is one, must follow as the second.
        std::vector<Source> inputs{_sources.at(conv.inputs[0])};
        if (shortcut) inputs.push_back(_sources.at(*shortcut));
        const Source result = add(name, PointwiseConvLayer::TYPE, p, inputs);
        // Records the RELU's output now as coming from this layer; add_operator finds the entry
        // when it reaches the RELU and adds nothing.
        if (relu != _relu_inside.end()) _sources[_model.operators()[relu->second].outputs[0]] = result;
        return result;
    }

    // A bias that is missing or given as -1 becomes zeros, so the convolution layers can always
    // expect a bias blob.
    std::vector<float> conv_bias(const TfliteOperator& op, int outputs) const {
        if (op.inputs.size() > 2 && op.inputs[2] >= 0) return _model.tensor(op.inputs[2]).values;
        return std::vector<float>(static_cast<size_t>(outputs), 0.0f);
    }

    // Adds a layer, remembers its name for layer_name and connects inputs[i] to its input pin i,
    // so the order of `inputs` matters. The source layers must already be in the net.
    Source add(const std::string& name, const std::string& type, LayerParams& params,
               std::vector<Source> inputs) {
        params.name = name;
        params.type = type;
        const int id = _net.addLayer(name, type, params);
        _names[id] = name;
        for (size_t i = 0; i < inputs.size(); ++i) {
            _net.connect(inputs[i].layer, inputs[i].pin, id, static_cast<int>(i));
        }
        return Source{id, 0};
    }

    // order[i] is the input axis that becomes output axis i. {0,2,3,1} turns NCHW into NHWC, for
    // example [1,3,128,64] into [1,128,64,3], and {0,3,1,2} turns it back.
    Source permute(const std::string& name, Source input, const std::vector<int>& order) {
        LayerParams p;
        p.set("order", DictValue::arrayInt(order.data(), static_cast<int>(order.size())));
        return add(name, "Permute", p, {input});
    }

    // Returns the source that later operators must read: the input itself for NONE, otherwise a
    // new layer whose name gets a suffix to keep it distinct from the operator's main layer.
    Source activation(const std::string& name, Source input, TfliteActivation kind) {
        LayerParams p;
        switch (kind) {
            case TfliteActivation::NONE:
                return input;
            case TfliteActivation::RELU:
                return add(name + "_relu", "ReLU", p, {input});
            case TfliteActivation::RELU_N1_TO_1:
                // OpenCV's ReLU6 layer clamps to the limits it is given, so it also serves for the
                // range -1 to 1.
                p.set("min_value", -1.0f);
                p.set("max_value", 1.0f);
                return add(name + "_clip", "ReLU6", p, {input});
            case TfliteActivation::RELU6:
                p.set("min_value", 0.0f);
                p.set("max_value", 6.0f);
                return add(name + "_relu6", "ReLU6", p, {input});
            case TfliteActivation::TANH:
                return add(name + "_tanh", "TanH", p, {input});
        }
        return input;
    }

    static void set_window(LayerParams& p, const TfliteOperator& op, int kh, int kw) {
        p.set("kernel_h", kh);
        p.set("kernel_w", kw);
        p.set("stride_h", op.stride_h);
        p.set("stride_w", op.stride_w);
        // OpenCV's "SAME" puts the odd extra pixel at the end, as TFLite does.
        p.set("pad_mode", op.padding == TflitePadding::SAME ? "SAME" : "VALID");
    }

    // Leaving the switch with break records the result as the source of the output tensor. The
    // early returns skip that, for operators whose work is done elsewhere.
    void add_operator(const TfliteOperator& op, size_t k) {
        const std::string name = "op" + std::to_string(k);
        const TfliteTensor& out = _model.tensor(op.outputs[0]);
        // Constants have no entry in _sources and at() would throw for them, so weights, paddings
        // and factors are read from the model instead.
        auto in = [&](size_t i) { return _sources.at(op.inputs[i]); };
        LayerParams p;
        Source result;
        switch (op.op) {
            case TfliteOp::CONV_2D:
            case TfliteOp::DEPTHWISE_CONV_2D: {
                if (_fused_convs.count(k) != 0) return;  // runs inside its ADD
                if (is_pointwise(op)) {
                    result = pointwise(name, k, op, std::nullopt, op.activation);
                    break;
                }
                const bool depthwise = op.op == TfliteOp::DEPTHWISE_CONV_2D;
                const TfliteTensor& w = _model.tensor(op.inputs[1]);
                // The shapes in the model are NHWC, so axis 3 is the number of channels.
                const int outputs = out.shape[3];
                set_window(p, op, w.shape[1], w.shape[2]);
                p.set("dilation_h", op.dilation_h);
                p.set("dilation_w", op.dilation_w);
                p.set("num_output", outputs);
                // Depthwise means one group per input channel. With 8 channels and a depth
                // multiplier of 2 there are 8 groups and 16 outputs, two from each channel.
                p.set("group", depthwise ? _model.tensor(op.inputs[0]).shape[3] : 1);
                p.set("bias_term", true);
                p.blobs.push_back(nchw_weights(w, depthwise));
                p.blobs.push_back(blob({outputs}, conv_bias(op, outputs).data()));
                result = activation(name, add(name, "Convolution", p, {in(0)}), op.activation);
                break;
            }
            case TfliteOp::MAX_POOL_2D:
                p.set("pool", "max");
                set_window(p, op, op.filter_h, op.filter_w);
                result = activation(name, add(name, "Pooling", p, {in(0)}), op.activation);
                break;
            case TfliteOp::ADD:
                // The layer takes the place of the ADD, so the ADD's activation counts; the plan
                // made sure that the convolution has none.
                if (const auto inside = _conv_inside.find(k); inside != _conv_inside.end()) {
                    const auto [conv, shortcut] = inside->second;
                    result = pointwise(name, k, _model.operators()[conv], shortcut, op.activation);
                    break;
                }
                p.set("operation", "sum");
                result = activation(name, add(name, "Eltwise", p, {in(0), in(1)}), op.activation);
                break;
            case TfliteOp::CONCATENATION: {
                const int rank = static_cast<int>(out.shape.size());
                // A negative axis counts from the end: -1 in a 4-D tensor is axis 3, the channels,
                // which is axis 1 in the network.
                const int axis = op.axis < 0 ? op.axis + rank : op.axis;
                p.set("axis", rank == 4 ? NCHW_AXIS[static_cast<size_t>(axis)] : axis);
                std::vector<Source> inputs;
                for (size_t i = 0; i < op.inputs.size(); ++i) inputs.push_back(in(i));
                result = activation(name, add(name, "Concat", p, inputs), op.activation);
                break;
            }
            case TfliteOp::RELU:
                if (_sources.count(op.outputs[0]) != 0) return;  // done inside a pointwise convolution
                result = add(name, "ReLU", p, {in(0)});
                break;
            case TfliteOp::RESHAPE:
                result = reshape(name, op, in(0));
                break;
            case TfliteOp::RESIZE_BILINEAR:
                // OpenCV's "bilinear" samples like TFLite's legacy mode and with
                // aligned corners; with half-pixel centres it resizes like cv::resize,
                // which is TFLite's rule then too.
                p.set("interpolation", "bilinear");
                // With a fixed output size a larger input would still be resized to the declared
                // height and width, so this mode passes factors instead. They must be whole
                // numbers: 12 to 24 gives 2, while 10 to 15 throws.
                if (_any_size) {
                    const auto& from = _model.tensor(op.inputs[0]).shape;
                    if (from[1] <= 0 || from[2] <= 0 || out.shape[1] % from[1] != 0 ||
                        out.shape[2] % from[2] != 0) {
                        throw ModelFormatError("a resize of " + name + " does not scale by a whole factor");
                    }
                    p.set("zoom_factor_y", out.shape[1] / from[1]);
                    p.set("zoom_factor_x", out.shape[2] / from[2]);
                } else {
                    p.set("height", out.shape[1]);
                    p.set("width", out.shape[2]);
                }
                p.set("align_corners", op.align_corners);
                p.set("half_pixel_centers", op.half_pixel_centers);
                result = add(name, "Resize", p, {in(0)});
                break;
            case TfliteOp::PAD: {
                const TfliteTensor& pads = _model.tensor(op.inputs[1]);
                const size_t rank = out.shape.size();
                // Holds a before and after pair per axis, in the network's axis order. For NHWC
                // pads {0,0, 1,2, 3,4, 0,0} the height pair moves to positions 4 and 5 and the
                // width pair to 6 and 7, giving {0,0, 0,0, 1,2, 3,4}.
                std::vector<int> flat(2 * rank);
                for (size_t d = 0; d < rank; ++d) {
                    const size_t to = rank == 4 ? static_cast<size_t>(NCHW_AXIS[d]) : d;
                    flat[2 * to] = pads.ints[2 * d];
                    flat[2 * to + 1] = pads.ints[2 * d + 1];
                }
                p.set("paddings", DictValue::arrayInt(flat.data(), static_cast<int>(flat.size())));
                p.set("value", 0.0f);
                result = add(name, "Padding", p, {in(0)});
                break;
            }
            case TfliteOp::PRELU: {
                const TfliteTensor& alpha = _model.tensor(op.inputs[1]);
                // The slopes are flattened to 1 x n whatever the shape of alpha, so leading axes
                // of size 1 are dropped.
                p.blobs.push_back(blob({1, static_cast<int>(alpha.values.size())}, alpha.values.data()));
                result = add(name, "PReLU", p, {in(0)});
                break;
            }
            case TfliteOp::MUL:
                result = activation(name, multiply(name, op, in(0)), op.activation);
                break;
            case TfliteOp::STRIDED_SLICE:
                result = slice(name, op, in(0));
                break;
            case TfliteOp::CUSTOM:
                result = custom(name, op, out, in);
                break;
            // The reader folds these into constants, so the case is here to keep the switch
            // complete.
            case TfliteOp::DEQUANTIZE:
                return;
        }
        _sources[op.outputs[0]] = result;
    }

    // A tensor times a constant; a factor per element of a 4-D tensor is
    // turned to the network's NCHW order.
    Source multiply(const std::string& name, const TfliteOperator& op, Source input) {
        LandmarkCropLayer::register_type();
        const TfliteTensor& factor = _model.tensor(op.inputs[1]);
        cv::Mat values = blob({static_cast<int>(factor.values.size())}, factor.values.data());
        // A single factor has no order to change, and factors with fewer than four axes keep the
        // order they are stored in.
        if (factor.shape.size() == 4 && factor.element_count() > 1) {
            cv::Mat nhwc = blob(factor.shape, factor.values.data()), nchw;
            cv::transposeND(nhwc, {0, 3, 1, 2}, nchw);
            // Flattens the reordered factors to one row, so that they run in the same order as the
            // network's data.
            values = nchw.reshape(1, 1);
        }
        LayerParams p;
        p.set("kind", LandmarkCropLayer::KIND_MULTIPLY);
        p.blobs.push_back(values);
        return add(name, LandmarkCropLayer::TYPE, p, {input});
    }

    // A slice that keeps everything is no layer at all.
    Source slice(const std::string& name, const TfliteOperator& op, Source input) {
        const auto& shape = _model.tensor(op.inputs[0]).shape;
        const auto& begin = _model.tensor(op.inputs[1]).ints;
        const auto& end = _model.tensor(op.inputs[2]).ints;
        const size_t rank = shape.size();
        std::vector<int> from(rank), size(rank);
        bool whole = true;
        for (size_t d = 0; d < rank; ++d) {
            // The range is worked out on the model's axis d and stored under the network's axis.
            // Keeping channels 0 and 1 of 3 gives first 0 and last 2 on axis 3, stored as begin 0
            // and size 2 on axis 1.
            const auto [first, last] = slice_range(op, shape, begin, end, d);
            const size_t to = rank == 4 ? static_cast<size_t>(NCHW_AXIS[d]) : d;
            from[to] = first;
            size[to] = last - first;
            whole = whole && first == 0 && last == shape[d];
        }
        // The output tensor then shares the input's source, and later operators connect straight
        // to that layer.
        if (whole) return input;
        LayerParams p;
        p.set("begin", DictValue::arrayInt(from.data(), static_cast<int>(rank)));
        p.set("size", DictValue::arrayInt(size.data(), static_cast<int>(rank)));
        return add(name, "Slice", p, {input});
    }

    // Takes the lookup as a template parameter because add_operator passes a lambda. It is called
    // just for the inputs a case needs, since at() throws for a tensor without a source.
    template <typename Input>
    Source custom(const std::string& name, const TfliteOperator& op, const TfliteTensor& out, Input in) {
        LandmarkCropLayer::register_type();
        LayerParams p;
        switch (op.custom) {
            case CustomOp::LANDMARKS_TO_TRANSFORM_MATRIX:
                p = LandmarkCropLayer::matrix_params(op.crop);
                return add(name, LandmarkCropLayer::TYPE, p, {in(0)});
            case CustomOp::TRANSFORM_TENSOR_BILINEAR:
                p.set("kind", LandmarkCropLayer::KIND_CROP);
                // `out` is NHWC, so axes 1 and 2 are the height and width of the crop.
                p.set("height", out.shape[1]);
                p.set("width", out.shape[2]);
                return add(name, LandmarkCropLayer::TYPE, p, {in(0), in(1)});
            case CustomOp::TRANSFORM_LANDMARKS:
                p.set("kind", LandmarkCropLayer::KIND_POINTS);
                return add(name, LandmarkCropLayer::TYPE, p, {in(0), in(1)});
            case CustomOp::NONE:
                break;
        }
        // Reached for NONE. ModelFormatError is thrown directly, so it does not depend on the
        // OpenCV handler in TfliteNet's constructor.
        throw ModelFormatError("unknown custom operator in " + name);
    }

    // RESHAPE works on TFLite's memory order, so 4-D data is seen as NHWC.
    Source reshape(const std::string& name, const TfliteOperator& op, Source input) {
        const auto& in_shape = _model.tensor(op.inputs[0]).shape;
        const auto& out_shape = _model.tensor(op.outputs[0]).shape;
        // Without this step the values would be regrouped in channel-first order and land in the
        // wrong places, although the element count would still fit.
        if (in_shape.size() == 4) input = permute(name + "_nhwc", input, {0, 2, 3, 1});
        std::vector<int> dim = out_shape;
        // -1 lets OpenCV work out this axis from the amount of data, so a declared [1,896,16]
        // becomes [1,-1,16] and grows with the input. One axis at most may be -1.
        if (_any_size && dim.size() >= 2) dim[1] = -1;
        LayerParams p;
        p.set("dim", DictValue::arrayInt(dim.data(), static_cast<int>(dim.size())));
        Source result = add(name, "Reshape", p, {input});
        // The rest of the network expects 4-D data as NCHW, so the reshaped NHWC data is turned
        // back.
        if (out_shape.size() == 4) result = permute(name + "_nchw", result, {0, 3, 1, 2});
        return result;
    }

    const TfliteModel& _model;
    cv::dnn::Net& _net;
    // Tensor index to the layer that yields it. It is filled in operator order, so an operator
    // finds its inputs here once their producers have been added.
    std::map<int, Source> _sources;
    // Layer id to name. Entry 0 is preset because the input layer does not pass through add.
    std::map<int, std::string> _names{{0, "input"}};
    bool _any_size = false;
    std::map<int, int> _readers;  // tensor -> how many operators and model outputs read it
    std::map<size_t, std::pair<size_t, int>> _conv_inside;  // ADD -> its convolution and other input
    std::set<size_t> _fused_convs;                          // the convolutions run inside an ADD
    std::map<size_t, size_t> _relu_inside;                  // operator -> the RELU run inside it
};

}  // namespace

TfliteNet::TfliteNet(const TfliteModel& model) : TfliteNet(model, false) {}

TfliteNet::TfliteNet(const TfliteModel& model, AnySize) : TfliteNet(model, true) {}

// Both public constructors end here. After the input check the network is built completely, so an
// object that exists has its output layers and shapes in place.
TfliteNet::TfliteNet(const TfliteModel& model, bool any_size) : _any_size(any_size) {
    // build takes inputs()[0] as the single source, and the layout handling assumes a 4-D image.
    if (model.inputs().size() != 1 || model.tensor(model.inputs()[0]).shape.size() != 4) {
        throw ModelFormatError("the model must have one image input [1,H,W,C]");
    }
    _input_shape = model.tensor(model.inputs()[0]).shape;
    try {
        NetBuilder builder(model, _net, any_size);
        builder.build();
        for (int output : model.outputs()) {
            // The two lists grow together: entry i of each describes model output i, which forward
            // relies on.
            _output_layers.push_back(builder.output_layer(output));
            _output_shapes.push_back(model.tensor(output).shape);
        }
        _net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        _net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    } catch (const cv::Exception& e) {
        // Callers then have one exception type to handle for a model that cannot be used.
        // Exceptions other than OpenCV's pass through unchanged.
        throw ModelFormatError(std::string("OpenCV cannot build the network: ") + e.what());
    }
}

// Expects the image as NCHW and returns the outputs in the model's order and layout. It changes
// the state of _net, so calls on one object must not overlap.
std::vector<cv::Mat> TfliteNet::forward(const cv::Mat& input_nchw) {
    _net.setInput(input_nchw);
    std::vector<cv::Mat> blobs;
    _net.forward(blobs, _output_layers);
    std::vector<cv::Mat> outputs;
    for (size_t i = 0; i < blobs.size(); ++i) {
        std::vector<int> shape = _output_shapes[i];
        if (_any_size && shape.size() >= 2 && shape[1] > 0) {
            // Axis 1 is worked out again from the amount of data. A declared [1,896,16] has 14336
            // values, so rest is 16; a blob of 28672 values gives 28672 / 16 = 1792 for axis 1.
            const size_t rest = element_count(shape) / static_cast<size_t>(shape[1]);
            if (rest > 0) shape[1] = static_cast<int>(blobs[i].total() / rest);
        }
        // Also catches a division above that left a remainder: 100 values with a rest of 16 give
        // 6, and 96 is not 100.
        if (blobs[i].total() != element_count(shape)) {
            throw ModelFormatError("output " + std::to_string(i) + " has " +
                                   std::to_string(blobs[i].total()) +
                                   " values, not the declared shape's count");
        }
        // reshape shares memory with the network's blob, which a later run may overwrite; clone
        // gives the caller data of its own.
        outputs.push_back(blobs[i].reshape(1, static_cast<int>(shape.size()), shape.data()).clone());
    }
    return outputs;
}

}  // namespace orvanta
