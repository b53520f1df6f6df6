#pragma once
// A TFLite model read into plain records: tensors, constant data and the
// operators of its first subgraph, in execution order.
//
// Reading checks everything a network builder relies on: the file's structure
// (every offset and length, through FbTable), that each operator is one of the
// supported ops, that every constant holds exactly the bytes its shape needs,
// and that each operator's tensor shapes agree with what the op computes. Any
// problem throws ModelFormatError with a message that says what is wrong.
//
// Constant float16 weights behind a DEQUANTIZE are converted to float32 once,
// here; the DEQUANTIZE operators themselves are dropped from `operators`.
//
// A TfliteModel is immutable after `read` and may be shared between threads.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vision/flatbuffer_view.h"

namespace orvanta {

// Builtin operator codes of the supported ops.
enum class TfliteOp : int32_t {
    ADD = 0,
    CONCATENATION = 2,
    CONV_2D = 3,
    DEPTHWISE_CONV_2D = 4,
    DEQUANTIZE = 6,
    MAX_POOL_2D = 17,
    MUL = 18,
    RELU = 19,
    RESHAPE = 22,
    RESIZE_BILINEAR = 23,
    CUSTOM = 32,
    PAD = 34,
    STRIDED_SLICE = 45,
    PRELU = 54,
};

// The custom operators of MediaPipe's attention face mesh, which crops the
// regions around the eyes and lips out of a feature map and places their
// refined points back in the face's crop.
enum class CustomOp : int8_t {
    NONE,
    LANDMARKS_TO_TRANSFORM_MATRIX,  // "Landmarks2TransformMatrix", version 2
    TRANSFORM_TENSOR_BILINEAR,      // "TransformTensorBilinear", version 2
    TRANSFORM_LANDMARKS,            // "TransformLandmarks", version 2
};

// The name of a custom operator as a model stores it; nullptr for NONE.
const char* custom_op_name(CustomOp op);

// Where Landmarks2TransformMatrix puts its crop: the points whose direction
// sets the crop's rotation, the points the crop must hold, and how much the
// crop is enlarged around them.
struct LandmarkCropOptions {
    int left_rotation_idx = 0;
    int right_rotation_idx = 0;
    float target_rotation_radians = 0;
    std::vector<int> subset;  // point indices (stored as pairs, an odd last one paired with itself)
    float scale_x = 1, scale_y = 1;
    int output_width = 0, output_height = 0;
};

// The name TFLite gives a builtin operator code ("FULLY_CONNECTED"), or
// "builtin operator N" for codes it does not know.
std::string tflite_op_name(int32_t code);

// The number of elements of a tensor of this shape (1 for a scalar).
size_t element_count(const std::vector<int>& shape);

// A shape as "[1,128,128,3]", for messages.
std::string shape_text(const std::vector<int>& shape);

enum class TfliteTensorType : int8_t { FLOAT32 = 0, FLOAT16 = 1, INT32 = 2 };

struct TfliteTensor {
    std::string name;
    std::vector<int> shape;
    TfliteTensorType type = TfliteTensorType::FLOAT32;
    bool is_constant = false;
    std::vector<float> values;  // constant FLOAT32 / FLOAT16 data, as float32
    std::vector<int32_t> ints;  // constant INT32 data

    size_t element_count() const;
};

enum class TfliteActivation : int8_t { NONE = 0, RELU = 1, RELU_N1_TO_1 = 2, RELU6 = 3, TANH = 4 };
enum class TflitePadding : int8_t { SAME = 0, VALID = 1 };

struct TfliteOperator {
    TfliteOp op = TfliteOp::ADD;
    std::vector<int> inputs;  // tensor indices; -1 for an optional input left out
    std::vector<int> outputs;
    // Options of the ops that have them; unused fields keep their defaults.
    TflitePadding padding = TflitePadding::SAME;
    int stride_w = 1, stride_h = 1;
    int dilation_w = 1, dilation_h = 1;
    int depth_multiplier = 1;
    int filter_w = 1, filter_h = 1;
    TfliteActivation activation = TfliteActivation::NONE;
    int axis = 0;
    std::vector<int> new_shape;
    bool align_corners = false, half_pixel_centers = false;  // RESIZE_BILINEAR
    // STRIDED_SLICE: bit d set takes the whole of axis d at that end.
    int begin_mask = 0, end_mask = 0;
    CustomOp custom = CustomOp::NONE;  // for CUSTOM
    LandmarkCropOptions crop;          // for LANDMARKS_TO_TRANSFORM_MATRIX
};

class TfliteModel {
public:
    // Reads and checks a model from its bytes (copied into the records).
    static TfliteModel read(std::span<const uint8_t> bytes);

    const std::vector<TfliteTensor>& tensors() const { return _tensors; }
    const TfliteTensor& tensor(int index) const { return _tensors.at(static_cast<size_t>(index)); }
    const std::vector<int>& inputs() const { return _inputs; }
    const std::vector<int>& outputs() const { return _outputs; }
    const std::vector<TfliteOperator>& operators() const { return _operators; }

private:
    std::vector<TfliteTensor> _tensors;
    std::vector<int> _inputs;
    std::vector<int> _outputs;
    std::vector<TfliteOperator> _operators;

    friend class TfliteModelReader;
};

// The operator's name for messages: its custom name for a custom operator.
std::string operator_name(const TfliteOperator& op);

// The part [first, last) of `axis` that a STRIDED_SLICE with steps of one
// keeps, by TFLite's rules (negative indices count from the end, masks take
// the whole axis, indices are clamped to it).
std::pair<int, int> slice_range(const TfliteOperator& op, const std::vector<int>& shape,
                                const std::vector<int32_t>& begin, const std::vector<int32_t>& end,
                                size_t axis);

// Checks that the operator's tensors have the shapes its op computes, and that
// the constants it needs are there. Throws ModelFormatError.
void check_operator_shapes(const TfliteModel& model, const TfliteOperator& op);

}  // namespace orvanta
