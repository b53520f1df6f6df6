#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include "face_model_files.h"
#include "tflite_reference.h"
#include "vision/face_landmarker.h"
#include "vision/tflite_model.h"
#include "vision/tflite_net.h"

using namespace orvanta;
using namespace orvanta::testing;

namespace {

const Bytes& detector_bytes() { return face_model_files().at(FaceLandmarker::DETECTOR_ENTRY); }
const Bytes& landmark_bytes() { return face_model_files().at(FaceLandmarker::LANDMARKS_ENTRY); }
const Bytes& attention_bytes() { return face_model_files().at(FaceLandmarker::ATTENTION_LANDMARKS_ENTRY); }
const Bytes& full_range_bytes() { return face_model_files().at(FaceLandmarker::FULL_RANGE_DETECTOR_ENTRY); }

// Model fields used to reach the parts a test damages.
constexpr int MODEL_OPCODES = 1, MODEL_SUBGRAPHS = 2, GRAPH_TENSORS = 0, GRAPH_INPUTS = 1, TENSOR_SHAPE = 0,
              TENSOR_BUFFER = 2, OPERATOR_INPUTS = 1, GRAPH_OPERATORS = 3, OPERATOR_OPCODE_INDEX = 0,
              OPERATOR_OPTIONS = 4, OPCODE_DEPRECATED_BUILTIN = 0, DEPTHWISE_MULTIPLIER = 3;

std::string read_error(const Bytes& bytes) {
    try {
        TfliteModel model = TfliteModel::read(bytes);
        TfliteNet net(model);
        return "";
    } catch (const ModelFormatError& e) {
        return e.what();
    }
}

// Gives the first depthwise convolution that stores its multiplier (1) one that
// is only right in 32-bit arithmetic: channels * multiplier wraps round to the
// channel count. Needs a channel count divisible by 4 to stay below 2^31.
void put_wrapping_depth_multiplier(Bytes& bytes) {
    const TfliteModel model = TfliteModel::read(bytes);
    FlatbufferPatcher p(bytes);
    const size_t graph = p.table_element(p.root(), MODEL_SUBGRAPHS, 0);
    // The records drop DEQUANTIZE operators; the file's operator list has them.
    size_t record = 0;
    for (uint32_t i = 0; i < p.vector_size(graph, GRAPH_OPERATORS); ++i) {
        const size_t op = p.table_element(graph, GRAPH_OPERATORS, i);
        const size_t index = p.field(op, OPERATOR_OPCODE_INDEX);
        const size_t code = p.table_element(p.root(), MODEL_OPCODES, index == 0 ? 0 : p.u32(index));
        const size_t builtin = p.field(code, OPCODE_DEPRECATED_BUILTIN);
        const uint8_t kind = builtin == 0 ? 0 : bytes[builtin];
        if (kind == static_cast<uint8_t>(TfliteOp::DEQUANTIZE)) continue;
        const TfliteOperator& read = model.operators().at(record++);
        const auto channels = static_cast<uint32_t>(model.tensor(read.inputs[0]).shape[3]);
        const uint32_t twos = channels & (~channels + 1);  // the largest power of two dividing it
        const size_t at =
            kind == static_cast<uint8_t>(TfliteOp::DEPTHWISE_CONV_2D) && read.depth_multiplier == 1
                ? p.field(p.table_field(op, OPERATOR_OPTIONS), DEPTHWISE_MULTIPLIER)
                : 0;
        if (at == 0 || twos < 4) continue;
        p.put_u32(at, static_cast<uint32_t>((uint64_t{1} << 32) / twos + 1));
        return;
    }
    FAIL() << "no depthwise convolution to damage";
}

}  // namespace

TEST(TfliteModel, ReadsTheFaceModelsWithTheirShapes) {
    const TfliteModel detector = TfliteModel::read(detector_bytes());
    EXPECT_EQ(detector.tensor(detector.inputs()[0]).shape, (std::vector<int>{1, 128, 128, 3}));
    ASSERT_EQ(detector.outputs().size(), 2u);
    EXPECT_EQ(detector.tensor(detector.outputs()[0]).shape, (std::vector<int>{1, 896, 16}));
    EXPECT_EQ(detector.tensor(detector.outputs()[1]).shape, (std::vector<int>{1, 896, 1}));

    const TfliteModel landmarks = TfliteModel::read(landmark_bytes());
    EXPECT_EQ(landmarks.tensor(landmarks.inputs()[0]).shape, (std::vector<int>{1, 192, 192, 3}));
    EXPECT_EQ(landmarks.tensor(landmarks.outputs()[0]).shape, (std::vector<int>{1, 1, 1, 1404}));

    // The full-range detector doubles its feature maps back up with
    // half-pixel bilinear resizes: 6 -> 12 -> 24 -> 48.
    const TfliteModel full_range = TfliteModel::read(full_range_bytes());
    EXPECT_EQ(full_range.tensor(full_range.inputs()[0]).shape, (std::vector<int>{1, 192, 192, 3}));
    ASSERT_EQ(full_range.outputs().size(), 2u);
    EXPECT_EQ(full_range.tensor(full_range.outputs()[0]).shape, (std::vector<int>{1, 2304, 16}));
    EXPECT_EQ(full_range.tensor(full_range.outputs()[1]).shape, (std::vector<int>{1, 2304, 1}));
    std::vector<int> resized;
    for (const auto& op : full_range.operators()) {
        if (op.op != TfliteOp::RESIZE_BILINEAR) continue;
        EXPECT_TRUE(op.half_pixel_centers && !op.align_corners);
        resized.push_back(full_range.tensor(op.outputs[0]).shape[1]);
    }
    EXPECT_EQ(resized, (std::vector<int>{12, 24, 48}));

    // Their weights are float16 behind DEQUANTIZE ops, folded away at load: every
    // weight an op reads is a float32 constant with sane values.
    for (const TfliteModel* model : {&detector, &landmarks, &full_range}) {
        size_t halves = 0;
        for (const auto& t : model->tensors()) halves += t.type == TfliteTensorType::FLOAT16;
        EXPECT_GT(halves, 50u);
        for (const auto& op : model->operators()) {
            EXPECT_NE(op.op, TfliteOp::DEQUANTIZE);
            if (op.op != TfliteOp::CONV_2D && op.op != TfliteOp::DEPTHWISE_CONV_2D) continue;
            const TfliteTensor& w = model->tensor(op.inputs[1]);
            ASSERT_TRUE(w.is_constant);
            ASSERT_EQ(w.values.size(), w.element_count());
            for (float v : w.values) ASSERT_TRUE(std::isfinite(v) && std::abs(v) < 100.0f) << w.name;
        }
    }
}

namespace {

// Runs the model through the OpenCV network and through a plain NHWC
// interpreter on the same input (random unless given); the outputs must agree.
void expect_network_matches_interpreter(const Bytes& bytes, std::vector<float> nhwc = {}) {
    const TfliteModel model = TfliteModel::read(bytes);
    TfliteNet net(model);
    const auto& shape = net.input_shape();
    const int h = shape[1], w = shape[2], c = shape[3];
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    if (nhwc.empty()) {
        nhwc.resize(static_cast<size_t>(h) * w * c);
        for (float& v : nhwc) v = value(random);
    }
    cv::Mat nchw(std::vector<int>{1, c, h, w}, CV_32F);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < c; ++k) nchw.ptr<float>()[(k * h + y) * w + x] = nhwc[(y * w + x) * c + k];

    const auto outputs = net.forward(nchw);
    const auto expected = run_reference(model, nhwc);
    ASSERT_EQ(outputs.size(), expected.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        ASSERT_EQ(outputs[i].total(), expected[i].size());
        float largest = 0, worst = 0;
        for (size_t j = 0; j < expected[i].size(); ++j) {
            largest = std::max(largest, std::abs(expected[i][j]));
            worst = std::max(worst, std::abs(outputs[i].ptr<float>()[j] - expected[i][j]));
        }
        EXPECT_LT(worst, 1e-4f * std::max(largest, 1.0f)) << "output " << i << " of a model with input " << h;
    }
}

void put_bytes(Bytes& bytes, size_t at, const void* value, size_t size) {
    std::memcpy(bytes.data() + at, value, size);
}

// Rewrites the options of the first convolutions to carry the activations
// listed: the writer stored no activation field, so each gets a new options
// table appended to the file (its strides and padding copied), and the
// operator's offset is moved to it. Returns how many were changed.
size_t set_fused_activations(Bytes& bytes, const std::vector<TfliteActivation>& kinds) {
    constexpr int OPERATOR_OPCODE = 0, OPERATOR_OPTIONS = 4;
    size_t changed = 0;
    for (uint32_t i = 0; changed < kinds.size(); ++i) {
        FlatbufferPatcher p(bytes);
        const size_t graph = p.table_element(p.root(), MODEL_SUBGRAPHS, 0);
        if (i >= p.vector_size(graph, GRAPH_OPERATORS)) break;
        const size_t op = p.table_element(graph, GRAPH_OPERATORS, i);
        const size_t opcode_at = p.field(op, OPERATOR_OPCODE);
        const size_t code =
            p.field(p.table_element(p.root(), MODEL_OPCODES, opcode_at ? p.u32(opcode_at) : 0), 0);
        if (code == 0 || bytes[code] != static_cast<uint8_t>(TfliteOp::CONV_2D)) continue;
        const size_t old_options = p.table_field(op, OPERATOR_OPTIONS);
        const size_t padding_at = p.field(old_options, 0);
        const uint8_t padding = padding_at ? bytes[padding_at] : 0;
        const uint32_t stride_w = p.u32(p.field(old_options, 1)), stride_h = p.u32(p.field(old_options, 2));

        // vtable: 6 fields' slots (4 used), then the table: soffset, strides, padding, activation.
        const size_t vtable = bytes.size(), table = vtable + 16;
        bytes.resize(table + 16, 0);
        const uint16_t slots[8] = {16, 16, 12, 4, 8, 13, 0, 0};
        put_bytes(bytes, vtable, slots, sizeof(slots));
        const int32_t back = static_cast<int32_t>(table - vtable);
        put_bytes(bytes, table, &back, 4);
        put_bytes(bytes, table + 4, &stride_w, 4);
        put_bytes(bytes, table + 8, &stride_h, 4);
        bytes[table + 12] = padding;
        bytes[table + 13] = static_cast<uint8_t>(kinds[changed++]);
        const size_t options_at = FlatbufferPatcher(bytes).field(op, OPERATOR_OPTIONS);
        FlatbufferPatcher(bytes).put_u32(options_at, static_cast<uint32_t>(table - options_at));
    }
    return changed;
}

}  // namespace

// Catches layout, SAME padding (extra pixel at bottom/right), channel padding,
// reshape and resize faults.
TEST(TfliteNet, GivesWhatAPlainInterpreterGivesOnTheFaceModels) {
    expect_network_matches_interpreter(detector_bytes());
    expect_network_matches_interpreter(landmark_bytes());
    expect_network_matches_interpreter(full_range_bytes());
}

// The attention mesh's custom operators, slice and multiplications against
// their plain definitions: on noise, and on a real face, where the eye and lip
// crops fall where the first points put them.
TEST(TfliteNet, GivesWhatAPlainInterpreterGivesOnTheAttentionMesh) {
    expect_network_matches_interpreter(attention_bytes());
    cv::Mat face = cv::imread(std::string(ORVANTA_SOURCE_ROOT) + "/resources/eye_check_probe.png"), rgb;
    ASSERT_FALSE(face.empty());
    cv::resize(face, face, cv::Size(192, 192), 0, 0, cv::INTER_AREA);
    cv::cvtColor(face, rgb, cv::COLOR_BGR2RGB);
    std::vector<float> nhwc;
    for (int y = 0; y < rgb.rows; ++y)
        for (int x = 0; x < rgb.cols; ++x)
            for (int k = 0; k < 3; ++k) nhwc.push_back(rgb.at<cv::Vec3b>(y, x)[k] / 255.0f);
    expect_network_matches_interpreter(attention_bytes(), nhwc);
    // A small model of the same operators, with a slice that keeps only part
    // of its input and a crop that reaches past the image's edge.
    std::ifstream seed(std::string(ORVANTA_SOURCE_ROOT) + "/fuzz/corpus/tflite/attention_ops.tflite",
                       std::ios::binary);
    const Bytes small((std::istreambuf_iterator<char>(seed)), {});
    ASSERT_FALSE(small.empty());
    expect_network_matches_interpreter(small);
}

// The full-range detector built for any input size: at its own size it gives
// what the fixed network gives, and on a wider input it gives a box and a
// score for every 4 x 4 cell of it.
TEST(TfliteNet, RunsTheFullRangeDetectorAtAnySize) {
    const TfliteModel model = TfliteModel::read(full_range_bytes());
    TfliteNet fixed(model), any(model, TfliteNet::AnySize{});
    cv::Mat input(std::vector<int>{1, 3, 192, 192}, CV_32F);
    cv::randu(input, -1.0f, 1.0f);
    const auto expected = fixed.forward(input);
    const auto outputs = any.forward(input);
    ASSERT_EQ(outputs.size(), expected.size());
    for (size_t i = 0; i < outputs.size(); ++i)
        EXPECT_EQ(cv::norm(outputs[i], expected[i], cv::NORM_INF), 0.0) << i;

    cv::Mat wide(std::vector<int>{1, 3, 96, 320}, CV_32F);
    cv::randu(wide, -1.0f, 1.0f);
    const auto wide_outputs = any.forward(wide);
    size_t anchors = 0;
    for (const auto& out : wide_outputs) anchors += out.size[1];
    EXPECT_EQ(anchors, (96u / 4) * (320u / 4) * 2);
}

// These models fuse no activation; the field is honoured all the same.
TEST(TfliteNet, AppliesFusedActivations) {
    Bytes bytes = detector_bytes();
    const std::vector<TfliteActivation> kinds = {TfliteActivation::TANH, TfliteActivation::RELU6,
                                                 TfliteActivation::RELU_N1_TO_1, TfliteActivation::RELU};
    ASSERT_EQ(set_fused_activations(bytes, kinds), kinds.size());
    size_t fused = 0;
    // Named: a range-for over a member of a temporary would read a destroyed model.
    const TfliteModel model = TfliteModel::read(bytes);
    for (const auto& op : model.operators()) fused += op.activation != TfliteActivation::NONE;
    EXPECT_EQ(fused, kinds.size());
    expect_network_matches_interpreter(bytes);
}

TEST(TfliteModel, DamagedModelsAreRefusedWithAMessageThatSaysWhy) {
    struct Case {
        std::string name;
        std::function<void(Bytes&)> damage;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty file", [](Bytes& b) { b.clear(); }, "only 0 bytes"},
        {"cut to 10 bytes", [](Bytes& b) { b.resize(10); }, "outside the file"},
        {"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }, "truncated"},
        {"cut before the last byte", [](Bytes& b) { b.pop_back(); }, "truncated"},
        {"not a model", [](Bytes& b) { std::memcpy(b.data() + 4, "PK\3\4", 4); }, "file identifier"},
        {"root offset past the end", [](Bytes& b) { FlatbufferPatcher(b).put_u32(0, 0xfffffff0u); },
         "outside the file"},
        {"field table of the root moved away",
         [](Bytes& b) {
             FlatbufferPatcher p(b);
             p.put_u32(p.root(), 0x80000000u);
         },
         "field table"},
        {"tensor list longer than the file",
         [](Bytes& b) {
             FlatbufferPatcher p(b);
             const size_t graph = p.table_element(p.root(), MODEL_SUBGRAPHS, 0);
             p.put_u32(p.table_field(graph, GRAPH_TENSORS), 0x3fffffffu);
         },
         "runs past the end"},
        {"operator reads a tensor that does not exist",
         [](Bytes& b) {
             FlatbufferPatcher p(b);
             const size_t graph = p.table_element(p.root(), MODEL_SUBGRAPHS, 0);
             const size_t op = p.table_element(graph, GRAPH_OPERATORS, 0);
             p.put_u32(p.element(op, OPERATOR_INPUTS, 0), 99999);
         },
         "names tensor 99999"},
        {"tensor names a buffer that does not exist",
         [](Bytes& b) {
             FlatbufferPatcher p(b);
             const size_t graph = p.table_element(p.root(), MODEL_SUBGRAPHS, 0);
             p.put_u32(p.field(p.table_element(graph, GRAPH_TENSORS, 1), TENSOR_BUFFER), 77777);
         },
         "names buffer 77777"},
        {"unknown op",
         [](Bytes& b) {
             FlatbufferPatcher(b).replace_opcode(static_cast<uint8_t>(TfliteOp::CONCATENATION), 9);
         },
         "unsupported operator FULLY_CONNECTED"},
        {"input of the wrong size",
         [](Bytes& b) {
             FlatbufferPatcher p(b);
             const size_t graph = p.table_element(p.root(), MODEL_SUBGRAPHS, 0);
             const uint32_t input = p.u32(p.element(graph, GRAPH_INPUTS, 0));
             p.put_u32(p.element(p.table_element(graph, GRAPH_TENSORS, input), TENSOR_SHAPE, 1), 96);
         },
         "CONV_2D writing \"conv2d\": declared shape [1,64,64,24], the op computes [1,48,64,24]"},
        {"depth multiplier that overflows the channel count",
         [](Bytes& b) { put_wrapping_depth_multiplier(b); }, "depthwise weights"},
    };
    for (const auto& c : cases) {
        Bytes bytes = detector_bytes();
        c.damage(bytes);
        const std::string error = read_error(bytes);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": \"" << error << "\"";
    }
}

// The attention mesh's custom operators by name and version, with options
// that must be there and fit the points they name.
TEST(TfliteModel, DamagedCustomOperatorsAreRefusedWithAMessageThatSaysWhy) {
    auto replace = [](Bytes& b, const std::string& from, const std::string& to) {
        const auto at = std::search(b.begin(), b.end(), from.begin(), from.end());
        ASSERT_NE(at, b.end()) << from;
        std::copy(to.begin(), to.end(), at);
    };
    struct Case {
        std::string name;
        std::function<void(Bytes&)> damage;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"unknown custom operator", [&](Bytes& b) { replace(b, "TransformLandmarks", "TransformLandmarkz"); },
         "unsupported custom operator TransformLandmarkz"},
        {"option missing", [&](Bytes& b) { replace(b, "subset_idxs", "subset_idxz"); },
         "Landmarks2TransformMatrix has no usable subset_idxs"},
        {"scale missing", [&](Bytes& b) { replace(b, "scale_x", "scale_q"); },
         "Landmarks2TransformMatrix has no usable scale_x"},
    };
    for (const auto& c : cases) {
        Bytes bytes = attention_bytes();
        c.damage(bytes);
        const std::string error = read_error(bytes);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": \"" << error << "\"";
    }
}

// Random damage anywhere in the file: the reader and the builder either refuse
// it with a ModelFormatError or build a network that runs. Nothing else: an
// OpenCV error means the reader let through a model the network cannot take.
TEST(TfliteModel, RandomDamageIsRefusedOrRunsButNeverCrashes) {
    std::mt19937 random(2026);
    const Bytes& original = detector_bytes();
    std::uniform_int_distribution<size_t> position(0, original.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    int refused = 0, ran = 0;
    for (int round = 0; round < 300; ++round) {
        Bytes bytes = original;
        // Mostly in the first 16 KB, where the tables live; weights follow them.
        const int flips = 1 + round % 4;
        for (int i = 0; i < flips; ++i)
            bytes[round % 2 ? position(random) % 16384 : position(random)] = byte(random);
        try {
            TfliteModel model = TfliteModel::read(bytes);
            TfliteNet net(model);
            const auto& s = net.input_shape();
            net.forward(cv::Mat(std::vector<int>{1, s[3], s[1], s[2]}, CV_32F, cv::Scalar(0.5)));
            ++ran;
        } catch (const ModelFormatError&) {
            ++refused;
        } catch (const cv::Exception& e) {
            ADD_FAILURE() << "round " << round
                          << ": accepted by the reader, then OpenCV failed: " << e.what();
        }
    }
    EXPECT_GT(refused, 10);
    EXPECT_GT(ran, 10);
}
