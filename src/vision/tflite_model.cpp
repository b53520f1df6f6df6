/*
 * Parses the bytes of a TFLite flatbuffer into a TfliteModel and refuses, with a ModelFormatError,
 * what the program cannot run. TfliteModelReader does the work for one model: operator codes and
 * tensors are stored before the operators are read, because operators name both by index and those
 * indices are checked against the stored lists. A DEQUANTIZE of constant half floats is folded
 * into its output tensor on the way and leaves no operator behind. Once all records exist, the
 * data flow is checked in operator order, and after it the shapes of each operator's tensors.
 */
#include "vision/tflite_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "vision/flexbuffer_map.h"

namespace orvanta {
namespace {

// Field numbers of the TFLite schema tables that we read.
namespace model_field {
// FlatBuffers identifies a field by its position in the table, so these numbers must match the
// schema exactly; a wrong one would read some other field as if it were the wanted one.
constexpr int OPERATOR_CODES = 1, SUBGRAPHS = 2, BUFFERS = 4;
}
namespace opcode_field {
// Both code fields are read, because which one holds the operator depends on the writer of the
// file; read_opcodes merges them.
constexpr int DEPRECATED_BUILTIN_CODE = 0, CUSTOM_CODE = 1, VERSION = 2, BUILTIN_CODE = 3;
}
namespace subgraph_field {
constexpr int TENSORS = 0, INPUTS = 1, OUTPUTS = 2, OPERATORS = 3;
}
namespace tensor_field {
constexpr int SHAPE = 0, TYPE = 1, BUFFER = 2, NAME = 3;
}
namespace operator_field {
constexpr int OPCODE_INDEX = 0, INPUTS = 1, OUTPUTS = 2, OPTIONS_TYPE = 3, OPTIONS = 4, CUSTOM_OPTIONS = 5;
}
namespace buffer_field {
// OFFSET is tested for presence alone: read_tensor rejects a buffer that has it.
constexpr int DATA = 0, OFFSET = 1;
}

// Values of the BuiltinOptions union tag for the options we read.
enum OptionsType : uint8_t {
    // The tag numbers the options tables and not the operators, so it must not be compared with a
    // TfliteOp: STRIDED_SLICE carries tag 32 but is operator 45, while operator 32 is CUSTOM. Zero
    // is also what a missing tag reads as.
    NO_OPTIONS = 0,
    CONV_2D_OPTIONS = 1,
    DEPTHWISE_CONV_2D_OPTIONS = 2,
    POOL_2D_OPTIONS = 5,
    CONCATENATION_OPTIONS = 10,
    ADD_OPTIONS = 11,
    RESIZE_BILINEAR_OPTIONS = 15,
    RESHAPE_OPTIONS = 17,
    MUL_OPTIONS = 21,
    STRIDED_SLICE_OPTIONS = 32,
};

// An operator code: a builtin one, or a custom one by its name.
struct OpCode {
    // Compared with TfliteOp values; custom_name and version matter when it equals CUSTOM. The
    // version of a builtin operator is stored but not checked.
    int32_t builtin = 0;
    std::string custom_name;
    int32_t version = 1;
};

// The custom operators we run; each in the one version the face mesh uses.
constexpr CustomOp CUSTOM_OPS[] = {CustomOp::LANDMARKS_TO_TRANSFORM_MATRIX,
                                   CustomOp::TRANSFORM_TENSOR_BILINEAR, CustomOp::TRANSFORM_LANDMARKS};
constexpr int32_t CUSTOM_OP_VERSION = 2;

// Bounds each tensor dimension and also the point indices in the crop options. Together with
// MAX_ELEMENTS it keeps the running product in read_tensor small: at most 2^22 elements times a
// dimension of at most 2^16 is 2^38, which a 64-bit size_t holds, before the limit is tested
// again.
constexpr int MAX_DIMENSION = 1 << 16;
// Far above the face models (at most a few hundred thousand values per tensor),
// far below what would exhaust memory.
constexpr size_t MAX_ELEMENTS = size_t{1} << 22;

// Widens an IEEE half float: 1 sign bit, 5 exponent bits with a bias of 15, 10 mantissa bits. A
// float holds any finite half value exactly, so no weight changes.
float half_to_float(uint16_t h) {
    const int exponent = (h >> 10) & 0x1f;
    const int mantissa = h & 0x3ff;
    float magnitude;
    if (exponent == 0) {
        // Zero and subnormals have no implicit leading bit and count in steps of 2^-24, so
        // mantissa 1 gives 2^-24 and mantissa 0 gives 0.
        magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 31) {
        // The top exponent is reserved: a zero mantissa means infinity, and any other becomes a
        // quiet NaN whose payload is dropped.
        magnitude =
            mantissa == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    } else {
        // Adds the implicit leading bit, then scales by the exponent less the bias of 15 and the
        // 10 mantissa bits. For 0x3C00 the exponent is 15 and the mantissa 0, so 1024 * 2^-10
        // gives 1; 0xC000 gives 1024 * 2^-9 = 2, negated below.
        magnitude = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    }
    return (h & 0x8000) ? -magnitude : magnitude;
}

// The cast is defined for any int32_t, as that is TfliteOp's underlying type, so unknown codes
// just match no case. There is no default label, which lets compilers warn when an enumerator is
// missing here. An operator added to the list also needs its options in read_options, if it has
// some, and a layer in NetBuilder::add_operator.
bool is_supported(int32_t code) {
    switch (static_cast<TfliteOp>(code)) {
        case TfliteOp::ADD:
        case TfliteOp::CONCATENATION:
        case TfliteOp::CONV_2D:
        case TfliteOp::DEPTHWISE_CONV_2D:
        case TfliteOp::DEQUANTIZE:
        case TfliteOp::MAX_POOL_2D:
        case TfliteOp::RELU:
        case TfliteOp::RESHAPE:
        case TfliteOp::RESIZE_BILINEAR:
        case TfliteOp::PAD:
        case TfliteOp::PRELU:
        case TfliteOp::MUL:
        case TfliteOp::STRIDED_SLICE:
        case TfliteOp::CUSTOM:
            return true;
    }
    return false;
}

// An empty vector gives an empty list, which for a tensor's shape means a scalar.
std::vector<int> int_list(const FbVector& vector) {
    std::vector<int> values(vector.size());
    for (uint32_t i = 0; i < vector.size(); ++i) values[i] = vector.int32_at(i);
    return values;
}

}  // namespace

// custom_op matches these strings against the names stored in the model, so spelling and case must
// stay exactly as they are.
const char* custom_op_name(CustomOp op) {
    switch (op) {
        case CustomOp::LANDMARKS_TO_TRANSFORM_MATRIX:
            return "Landmarks2TransformMatrix";
        case CustomOp::TRANSFORM_TENSOR_BILINEAR:
            return "TransformTensorBilinear";
        case CustomOp::TRANSFORM_LANDMARKS:
            return "TransformLandmarks";
        case CustomOp::NONE:
            break;
    }
    // Reached for NONE and for values outside the enum. A std::string must not be built from or
    // compared with this null, so callers have to rule NONE out first.
    return nullptr;
}

size_t element_count(const std::vector<int>& shape) {
    // Starts at one so that an empty shape counts as a single value. Expects dimensions of at
    // least 1 and a product that fits size_t, which read_tensor ensures for the tensors it stores.
    size_t count = 1;
    for (int d : shape) count *= static_cast<size_t>(d);
    return count;
}

std::string shape_text(const std::vector<int>& shape) {
    std::string text = "[";
    for (size_t i = 0; i < shape.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(shape[i]);
    }
    return text + "]";
}

// The qualified name picks the free function; unqualified, the member would hide it and the call
// would not compile.
size_t TfliteTensor::element_count() const { return orvanta::element_count(shape); }

// Turns the flatbuffer tables into the model's records, checking as it goes.
class TfliteModelReader {
public:
    // Keeps a view and no copy, so the bytes must outlive the reader. The finished model does not
    // depend on them.
    explicit TfliteModelReader(std::span<const uint8_t> bytes) : _bytes(bytes) {}

    // Meant for one call per reader: it fills _model step by step and moves it out at the end.
    // When a check throws, the half-filled model goes away with the reader.
    TfliteModel read() {
        // The identifier sits in bytes 4 to 7, after the 4-byte offset of the root table. Input
        // shorter than 8 bytes has none to compare and goes on to FbTable::root.
        if (_bytes.size() >= 8 && std::memcmp(_bytes.data() + 4, "TFL3", 4) != 0) {
            throw ModelFormatError("not a TFLite model: the file identifier is not \"TFL3\"");
        }
        const FbTable root = FbTable::root(_bytes);
        _opcodes = read_opcodes(root.vector(model_field::OPERATOR_CODES, 4));
        const FbVector buffers = root.vector(model_field::BUFFERS, 4);
        const FbVector subgraphs = root.vector(model_field::SUBGRAPHS, 4);
        if (subgraphs.empty()) throw ModelFormatError("the model has no subgraph");
        const FbTable graph = subgraphs.table_at(0, "subgraph");

        const FbVector tensors = graph.vector(subgraph_field::TENSORS, 4);
        for (uint32_t i = 0; i < tensors.size(); ++i) {
            _model._tensors.push_back(read_tensor(tensors.table_at(i, "tensor"), buffers));
        }
        // The tensors must be stored by now, because checked_indices compares against their
        // number.
        _model._inputs = checked_indices(int_list(graph.vector(subgraph_field::INPUTS, 4)), "model input");
        _model._outputs = checked_indices(int_list(graph.vector(subgraph_field::OUTPUTS, 4)), "model output");
        if (_model._inputs.empty() || _model._outputs.empty()) {
            throw ModelFormatError("the model declares no inputs or no outputs");
        }
        const FbVector operators = graph.vector(subgraph_field::OPERATORS, 4);
        for (uint32_t i = 0; i < operators.size(); ++i) read_operator(operators.table_at(i, "operator"));
        // Has to wait until all operators are read, so that each DEQUANTIZE has been folded and
        // its output counts as constant.
        check_data_flow();
        for (const auto& op : _model._operators) check_operator_shapes(_model, op);
        // _model is a member, so without std::move the return would copy every weight.
        return std::move(_model);
    }

private:
    static std::vector<OpCode> read_opcodes(const FbVector& codes) {
        std::vector<OpCode> result;
        for (uint32_t i = 0; i < codes.size(); ++i) {
            const FbTable code = codes.table_at(i, "operator code");
            // Older writers fill only the 8-bit field; newer ones both. Absent means ADD.
            result.push_back({std::max<int32_t>(code.int8(opcode_field::DEPRECATED_BUILTIN_CODE, 0),
                                                code.int32(opcode_field::BUILTIN_CODE, 0)),
                              code.string(opcode_field::CUSTOM_CODE), code.int32(opcode_field::VERSION, 1)});
        }
        return result;
    }

    static CustomOp custom_op(const OpCode& code) {
        // CUSTOM_OPS leaves out NONE, so custom_op_name returns a real string for each entry
        // compared here.
        const auto* known = std::find_if(std::begin(CUSTOM_OPS), std::end(CUSTOM_OPS),
                                         [&](CustomOp op) { return code.custom_name == custom_op_name(op); });
        if (known == std::end(CUSTOM_OPS))
            throw ModelFormatError("unsupported custom operator " + code.custom_name);
        if (code.version != CUSTOM_OP_VERSION) {
            throw ModelFormatError("custom operator " + code.custom_name + " version " +
                                   std::to_string(code.version) + " is not supported (only version " +
                                   std::to_string(CUSTOM_OP_VERSION) + ")");
        }
        return *known;
    }

    // Landmarks2TransformMatrix's options; every field must be there and usable.
    static LandmarkCropOptions crop_options(std::span<const uint8_t> bytes) {
        const FlexMap map = FlexMap::read(bytes);
        // Reads a number that must be whole and within [low, high]: 3.0 passes and 3.5 does not. A
        // NaN fails the floor comparison, because NaN differs from itself, and infinities fail the
        // range, so the cast to int is defined.
        auto whole = [&](const char* key, int low, int high) {
            const auto v = map.number(key);
            if (!v || *v != std::floor(*v) || *v < low || *v > high) {
                throw ModelFormatError(std::string("Landmarks2TransformMatrix has no usable ") + key);
            }
            return static_cast<int>(*v);
        };
        // Reads a finite number of at most 1e6 in size, which a float can hold; with `positive`
        // set, zero is refused as well.
        auto real = [&](const char* key, bool positive) {
            const auto v = map.number(key);
            if (!v || !std::isfinite(*v) || (positive && !(*v > 0)) || std::abs(*v) > 1e6) {
                throw ModelFormatError(std::string("Landmarks2TransformMatrix has no usable ") + key);
            }
            return static_cast<float>(*v);
        };
        LandmarkCropOptions o;
        o.left_rotation_idx = whole("left_rotation_idx", 0, MAX_DIMENSION);
        o.right_rotation_idx = whole("right_rotation_idx", 0, MAX_DIMENSION);
        o.output_width = whole("output_width", 1, 4096);
        o.output_height = whole("output_height", 1, 4096);
        o.scale_x = real("scale_x", true);
        o.scale_y = real("scale_y", true);
        // The one option with a fallback: no number under this key gives 0, while a number that is
        // there still has to pass the checks in real.
        o.target_rotation_radians =
            map.number("target_rotation_radians") ? real("target_rotation_radians", false) : 0;
        const auto subset = map.integers("subset_idxs");
        // Each index is checked while it is still 64 bits wide, which makes the narrowing to int
        // below lossless.
        if (!subset || subset->empty() || std::any_of(subset->begin(), subset->end(), [](int64_t i) {
                return i < 0 || i > MAX_DIMENSION;
            })) {
            throw ModelFormatError("Landmarks2TransformMatrix has no usable subset_idxs");
        }
        o.subset.assign(subset->begin(), subset->end());
        return o;
    }

    // A tensor without data comes back with is_constant false, meaning that an operator or the
    // caller supplies its value; check_data_flow later refuses those that are read before they are
    // written.
    TfliteTensor read_tensor(const FbTable& table, const FbVector& buffers) {
        TfliteTensor tensor;
        tensor.name = table.string(tensor_field::NAME);
        tensor.shape = int_list(table.vector(tensor_field::SHAPE, 4));
        const std::string label = "tensor \"" + tensor.name + "\"";
        size_t count = 1;
        for (int d : tensor.shape) {
            // Zero and negative sizes are refused, so a stored tensor has at least one element and
            // a dynamic size of -1 gets no further.
            if (d < 1 || d > MAX_DIMENSION)
                throw ModelFormatError(label + " has an unusable dimension " + std::to_string(d));
            count *= static_cast<size_t>(d);
            // Tested after each factor, so that the product cannot wrap around before it is
            // compared.
            if (count > MAX_ELEMENTS) throw ModelFormatError(label + " is too large");
        }
        const int8_t type = table.int8(tensor_field::TYPE, 0);
        if (type < 0 || type > 2)
            throw ModelFormatError(label + " has an unsupported element type " + std::to_string(type));
        tensor.type = static_cast<TfliteTensorType>(type);

        const uint32_t buffer_index = table.uint32(tensor_field::BUFFER, 0);
        if (buffer_index >= buffers.size() && buffer_index != 0) {
            throw ModelFormatError(label + " names buffer " + std::to_string(buffer_index) + " of " +
                                   std::to_string(buffers.size()));
        }
        // By TFLite's convention buffer 0 is the empty one, so index 0 means that the tensor has
        // no constant data.
        if (buffer_index == 0 || buffers.empty()) return tensor;
        const FbTable buffer = buffers.table_at(buffer_index, "buffer");
        if (buffer.has(buffer_field::OFFSET))
            throw ModelFormatError(label + " keeps its data outside the flatbuffer");
        const auto data = buffer.vector(buffer_field::DATA, 1).bytes();
        if (data.empty()) return tensor;

        const size_t element_size = tensor.type == TfliteTensorType::FLOAT16 ? 2 : 4;
        // The copies below rely on an exact match. Shape [1,3,3,2] has 18 elements and needs 72
        // bytes, or 36 for float16; a scalar needs the bytes of one element.
        if (data.size() != count * element_size) {
            throw ModelFormatError(label + " holds " + std::to_string(data.size()) +
                                   " bytes of data, its shape needs " + std::to_string(count * element_size));
        }
        tensor.is_constant = true;
        if (tensor.type == TfliteTensorType::FLOAT32) {
            tensor.values.resize(count);
            // memcpy works whatever the alignment of the bytes in the file. The values are stored
            // little-endian, so this takes the host to be little-endian too.
            std::memcpy(tensor.values.data(), data.data(), data.size());
        } else if (tensor.type == TfliteTensorType::INT32) {
            tensor.ints.resize(count);
            std::memcpy(tensor.ints.data(), data.data(), data.size());
        } else {
            // Half floats are widened at once, yet the type stays FLOAT16, which is how
            // fold_dequantize recognises a source it accepts.
            tensor.values.resize(count);
            for (size_t i = 0; i < count; ++i) {
                uint16_t h;
                std::memcpy(&h, data.data() + 2 * i, 2);
                tensor.values[i] = half_to_float(h);
            }
        }
        return tensor;
    }

    // Hands the list back once each index is known to be in range, so that later code can index
    // _tensors directly. With optional_allowed, -1 passes as an input left out, and code that
    // walks such a list has to skip it.
    std::vector<int> checked_indices(std::vector<int> indices, const char* what,
                                     bool optional_allowed = false) const {
        for (int index : indices) {
            const bool absent = optional_allowed && index == -1;
            if (!absent && (index < 0 || static_cast<size_t>(index) >= _model._tensors.size())) {
                throw ModelFormatError(std::string("corrupt model: ") + what + " names tensor " +
                                       std::to_string(index) + " of " +
                                       std::to_string(_model._tensors.size()));
            }
        }
        return indices;
    }

    // Settles the operator code first, because it decides which options are read. The result is a
    // record in _operators or, for DEQUANTIZE, constant data in a tensor.
    void read_operator(const FbTable& table) {
        const uint32_t opcode_index = table.uint32(operator_field::OPCODE_INDEX, 0);
        if (opcode_index >= _opcodes.size()) {
            throw ModelFormatError("corrupt model: an operator names operator code " +
                                   std::to_string(opcode_index) + " of " + std::to_string(_opcodes.size()));
        }
        const int32_t code = _opcodes[opcode_index].builtin;
        if (!is_supported(code)) throw ModelFormatError("unsupported operator " + tflite_op_name(code));
        TfliteOperator op;
        op.op = static_cast<TfliteOp>(code);
        if (op.op == TfliteOp::CUSTOM) {
            op.custom = custom_op(_opcodes[opcode_index]);
            if (op.custom == CustomOp::LANDMARKS_TO_TRANSFORM_MATRIX) {
                op.crop = crop_options(table.vector(operator_field::CUSTOM_OPTIONS, 1).bytes());
            }
        }
        op.inputs =
            checked_indices(int_list(table.vector(operator_field::INPUTS, 4)), "an operator input", true);
        op.outputs =
            checked_indices(int_list(table.vector(operator_field::OUTPUTS, 4)), "an operator output");
        // check_data_flow, fold_dequantize and NetBuilder take outputs[0] without asking, which
        // this check makes valid.
        if (op.outputs.size() != 1) {
            throw ModelFormatError(tflite_op_name(code) + " must have one output, it has " +
                                   std::to_string(op.outputs.size()));
        }
        read_options(table, op);
        if (op.op == TfliteOp::DEQUANTIZE) {
            fold_dequantize(op);
        } else {
            _model._operators.push_back(std::move(op));
        }
    }

    // Lets a missing tag through, so whether options may be absent is up to the case in
    // read_options: convolutions and pooling demand them, the others keep the defaults of
    // TfliteOperator.
    static void expect_options(const FbTable& table, uint8_t expected, const TfliteOperator& op) {
        const uint8_t type = table.uint8(operator_field::OPTIONS_TYPE, NO_OPTIONS);
        if (type != NO_OPTIONS && type != expected) {
            throw ModelFormatError(tflite_op_name(static_cast<int32_t>(op.op)) +
                                   " carries options of the wrong kind (" + std::to_string(type) + ")");
        }
    }

    static void set_activation(TfliteOperator& op, int8_t value) {
        if (value < 0 || value > static_cast<int8_t>(TfliteActivation::TANH)) {
            throw ModelFormatError("unsupported fused activation " + std::to_string(value) + " on " +
                                   tflite_op_name(static_cast<int32_t>(op.op)));
        }
        op.activation = static_cast<TfliteActivation>(value);
    }

    // The convolution, depthwise and pooling tables begin alike, with padding, stride_w and
    // stride_h in fields 0 to 2, so one function serves all three. Width comes before height. A
    // stride left out reads as 0 and is refused.
    static void set_window(TfliteOperator& op, const FbTable& o, int8_t padding) {
        if (padding != 0 && padding != 1)
            throw ModelFormatError("unknown padding kind " + std::to_string(padding));
        op.padding = static_cast<TflitePadding>(padding);
        op.stride_w = o.int32(1, 0);
        op.stride_h = o.int32(2, 0);
        if (op.stride_w < 1 || op.stride_h < 1 || op.stride_w > 64 || op.stride_h > 64) {
            throw ModelFormatError(tflite_op_name(static_cast<int32_t>(op.op)) + " has an unusable stride");
        }
    }

    static void read_options(const FbTable& table, TfliteOperator& op) {
        const std::optional<FbTable> options = table.table(operator_field::OPTIONS);
        // Null when the operator has no options table. It points into `options`, which lives to
        // the end of the function.
        const FbTable* o = options ? &*options : nullptr;
        switch (op.op) {
            case TfliteOp::CONV_2D:
            case TfliteOp::DEPTHWISE_CONV_2D: {
                const bool depthwise = op.op == TfliteOp::DEPTHWISE_CONV_2D;
                expect_options(table, depthwise ? DEPTHWISE_CONV_2D_OPTIONS : CONV_2D_OPTIONS, op);
                if (o == nullptr)
                    throw ModelFormatError(tflite_op_name(static_cast<int32_t>(op.op)) + " has no options");
                set_window(op, *o, o->int8(0, 0));
                // The depthwise table has its depth multiplier in field 3, which moves the rest up
                // by one: the activation is field 3 for CONV_2D but 4 for depthwise, and the
                // dilations are fields 4 and 5 against 5 and 6.
                const int shift = depthwise ? 1 : 0;
                if (depthwise) op.depth_multiplier = o->int32(3, 1);
                set_activation(op, o->int8(3 + shift, 0));
                op.dilation_w = o->int32(4 + shift, 1);
                op.dilation_h = o->int32(5 + shift, 1);
                if (op.dilation_w < 1 || op.dilation_h < 1 || op.dilation_w > 64 || op.dilation_h > 64) {
                    throw ModelFormatError("unusable dilation");
                }
                break;
            }
            case TfliteOp::MAX_POOL_2D:
                expect_options(table, POOL_2D_OPTIONS, op);
                if (o == nullptr) throw ModelFormatError("MAX_POOL_2D has no options");
                set_window(op, *o, o->int8(0, 0));
                op.filter_w = o->int32(3, 0);
                op.filter_h = o->int32(4, 0);
                set_activation(op, o->int8(5, 0));
                break;
            case TfliteOp::ADD:
                expect_options(table, ADD_OPTIONS, op);
                if (o != nullptr) set_activation(op, o->int8(0, 0));
                break;
            case TfliteOp::CONCATENATION:
                expect_options(table, CONCATENATION_OPTIONS, op);
                if (o != nullptr) {
                    op.axis = o->int32(0, 0);
                    set_activation(op, o->int8(1, 0));
                }
                break;
            case TfliteOp::RESHAPE:
                expect_options(table, RESHAPE_OPTIONS, op);
                if (o != nullptr) op.new_shape = int_list(o->vector(0, 4));
                break;
            case TfliteOp::RESIZE_BILINEAR:
                // Fields 0 and 1 (a fixed size) are deprecated: the size is input 1.
                expect_options(table, RESIZE_BILINEAR_OPTIONS, op);
                if (o != nullptr) {
                    op.align_corners = o->uint8(2, 0) != 0;
                    op.half_pixel_centers = o->uint8(3, 0) != 0;
                }
                break;
            case TfliteOp::MUL:
                expect_options(table, MUL_OPTIONS, op);
                if (o != nullptr) set_activation(op, o->int8(0, 0));
                break;
            case TfliteOp::STRIDED_SLICE:
                expect_options(table, STRIDED_SLICE_OPTIONS, op);
                if (o != nullptr) {
                    op.begin_mask = o->int32(0, 0);
                    op.end_mask = o->int32(1, 0);
                    // Ellipses, new axes, shrunk axes and offsets change the
                    // output's rank or meaning; no face model uses them.
                    for (int field = 2; field <= 5; ++field) {
                        if (o->int32(field, 0) != 0) {
                            throw ModelFormatError(
                                "STRIDED_SLICE with ellipsis, new, shrunk or offset axes is not supported");
                        }
                    }
                }
                break;
            // RELU, PAD, PRELU, DEQUANTIZE and CUSTOM read nothing here; read_operator has already
            // taken the crop options of a custom operator.
            default:
                break;
        }
    }

    // Makes the output tensor a constant in place of keeping an operator. The values need no
    // conversion, as read_tensor has already widened them.
    void fold_dequantize(const TfliteOperator& op) {
        if (op.inputs.size() != 1 || op.inputs[0] < 0)
            throw ModelFormatError("DEQUANTIZE must have one input");
        // Both references stay valid because _tensors no longer grows once operators are being
        // read.
        const TfliteTensor& source = _model._tensors[static_cast<size_t>(op.inputs[0])];
        TfliteTensor& target = _model._tensors[static_cast<size_t>(op.outputs[0])];
        if (!source.is_constant || source.type != TfliteTensorType::FLOAT16) {
            throw ModelFormatError("DEQUANTIZE of \"" + source.name +
                                   "\" is not of a constant float16 weight");
        }
        // Refusing a target that is already constant also stops two DEQUANTIZE operators from
        // filling the same tensor.
        if (target.shape != source.shape || target.type != TfliteTensorType::FLOAT32 || target.is_constant) {
            throw ModelFormatError("DEQUANTIZE output \"" + target.name + "\" does not match its input");
        }
        target.values = source.values;
        target.is_constant = true;
    }

    // Every operator reads only tensors that exist by then, and writes a tensor
    // that nothing else writes; the model's outputs are all written.
    void check_data_flow() const {
        // Holds the tensors that have a value at the current point: the model inputs at first,
        // then each operator's output as the loop passes it. Constants are not put in; their flag
        // lets them be read.
        std::set<int> ready(_model._inputs.begin(), _model._inputs.end());
        for (int input : _model._inputs) {
            const TfliteTensor& t = _model._tensors[static_cast<size_t>(input)];
            if (t.is_constant || t.type != TfliteTensorType::FLOAT32) {
                throw ModelFormatError("model input \"" + t.name + "\" is not a float32 tensor");
            }
        }
        for (const auto& op : _model._operators) {
            for (int input : op.inputs) {
                if (input < 0) continue;
                const TfliteTensor& t = _model._tensors[static_cast<size_t>(input)];
                if (!t.is_constant && ready.count(input) == 0) {
                    throw ModelFormatError("tensor \"" + t.name + "\" is read before anything writes it");
                }
            }
            const int output = op.outputs[0];
            const TfliteTensor& t = _model._tensors[static_cast<size_t>(output)];
            // insert reports false for an index already present, so this refuses a second writer
            // and also an operator that overwrites a model input.
            if (t.is_constant || !ready.insert(output).second || t.type != TfliteTensorType::FLOAT32) {
                throw ModelFormatError("tensor \"" + t.name + "\" cannot be written by " + operator_name(op));
            }
        }
        for (int output : _model._outputs) {
            // A model input that is returned directly as an output passes, since ready holds it
            // from the start.
            if (ready.count(output) == 0 || _model._tensors[static_cast<size_t>(output)].is_constant) {
                throw ModelFormatError("model output \"" + _model._tensors[static_cast<size_t>(output)].name +
                                       "\" is never computed");
            }
        }
    }

    std::span<const uint8_t> _bytes;
    std::vector<OpCode> _opcodes;
    TfliteModel _model;
};

TfliteModel TfliteModel::read(std::span<const uint8_t> bytes) { return TfliteModelReader(bytes).read(); }

}  // namespace orvanta
