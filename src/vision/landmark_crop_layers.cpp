/*
 * Wraps the crop arithmetic and a constant multiplication in one OpenCV layer class whose "kind"
 * parameter selects the operation. The constructor turns the parameters into _kind, _crop and the
 * output size, getMemoryShapes checks the input shapes for that kind, and forward relies on those
 * checks when it indexes raw floats. register_type has to run before a network creates the layer
 * by its type name. After construction forward only reads the members, so results depend on the
 * inputs and the fixed parameters alone.
 */
#include "vision/landmark_crop_layers.h"

#include <mutex>
#include <opencv2/dnn/layer.details.hpp>
#include <opencv2/dnn/shape_utils.hpp>

#include "vision/landmark_crop.h"

namespace orvanta {

namespace {

// Takes the first 16 floats in memory order, whatever the Mat's shape. getMemoryShapes has already
// required a total of 16 for the input passed here.
Matrix4 read_matrix(const cv::Mat& m) {
    Matrix4 matrix;
    const float* p = m.ptr<float>();
    std::copy(p, p + matrix.size(), matrix.begin());
    return matrix;
}

}  // namespace

// The function-local flag makes the registration happen once per process, even when several
// threads arrive together; later calls return without touching the factory.
void LandmarkCropLayer::register_type() {
    static std::once_flag once;
    std::call_once(once, [] {
        cv::dnn::LayerFactory::registerLayer(TYPE,
                                             [](cv::dnn::LayerParams& params) -> cv::Ptr<cv::dnn::Layer> {
                                                 return cv::makePtr<LandmarkCropLayer>(params);
                                             });
    });
}

// The keys written here are the ones the constructor reads back for KIND_MATRIX, so a key renamed
// in one place must be renamed in the other. The output size travels under the plain names "width"
// and "height", which the bilinear crop uses too.
cv::dnn::LayerParams LandmarkCropLayer::matrix_params(const LandmarkCropOptions& o) {
    cv::dnn::LayerParams p;
    p.set("kind", KIND_MATRIX);
    p.set("left", o.left_rotation_idx);
    p.set("right", o.right_rotation_idx);
    p.set("target", o.target_rotation_radians);
    p.set("subset", cv::dnn::DictValue::arrayInt(o.subset.data(), static_cast<int>(o.subset.size())));
    p.set("scale_x", o.scale_x);
    p.set("scale_y", o.scale_y);
    p.set("width", o.output_width);
    p.set("height", o.output_height);
    return p;
}

LandmarkCropLayer::LandmarkCropLayer(const cv::dnn::LayerParams& params) {
    // Fills the inherited blobs from the params; the test for a multiplication below depends on
    // it.
    setParamsFrom(params);
    const std::string kind = params.get<std::string>("kind", "");
    // The default of 0 lets kinds that need no size leave it out; the check at the end rejects it
    // for the matrix and the crop.
    _height = params.get<int>("height", 0);
    _width = params.get<int>("width", 0);
    if (kind == KIND_MATRIX) {
        _kind = Kind::matrix;
        // These reads have no default, so a missing option makes OpenCV throw rather than leaving
        // a window with made-up values.
        _crop.left_rotation_idx = params.get<int>("left");
        _crop.right_rotation_idx = params.get<int>("right");
        _crop.target_rotation_radians = params.get<float>("target");
        const cv::dnn::DictValue& subset = params.get("subset");
        for (int i = 0; i < subset.size(); ++i) _crop.subset.push_back(subset.get<int>(i));
        _crop.scale_x = params.get<float>("scale_x");
        _crop.scale_y = params.get<float>("scale_y");
        _crop.output_width = _width;
        _crop.output_height = _height;
    } else if (kind == KIND_CROP) {
        _kind = Kind::crop;
    } else if (kind == KIND_POINTS) {
        // A multiplication without exactly one 32-bit float blob does not match here and ends in
        // the error branch, so forward can read blobs[0] as floats.
        _kind = Kind::points;
    } else if (kind == KIND_MULTIPLY && blobs.size() == 1 && blobs[0].type() == CV_32F) {
        _kind = Kind::multiply;
    } else {
        CV_Error(cv::Error::StsBadArg, "unknown landmark crop layer \"" + kind + "\"");
    }
    if ((_kind == Kind::matrix || _kind == Kind::crop) && (_height < 1 || _width < 1)) {
        CV_Error(cv::Error::StsBadArg, "a landmark crop needs its size");
    }
}

bool LandmarkCropLayer::getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, int,
                                        std::vector<cv::dnn::MatShape>& outputs,
                                        std::vector<cv::dnn::MatShape>&) const {
    // The crop and the points take their data as input 0 and the matrix as input 1; the other
    // kinds take one input.
    const size_t needed = _kind == Kind::crop || _kind == Kind::points ? 2 : 1;
    if (inputs.size() != needed)
        CV_Error(cv::Error::StsUnmatchedSizes, "a landmark crop layer's inputs are wrong");
    const cv::dnn::MatShape& in = inputs[0];
    switch (_kind) {
        case Kind::matrix:
            if (in.size() != 3 || in[2] != 3) CV_Error(cv::Error::StsUnmatchedSizes, "points are not N x 3");
            outputs.assign(1, cv::dnn::MatShape{1, 4, 4});
            break;
        case Kind::crop:
            // Only the matrix's element count is checked, so 1 x 4 x 4 as produced by the matrix
            // kind and a plain 4 x 4 both pass.
            if (in.size() != 4 || cv::dnn::total(inputs[1]) != 16) {
                CV_Error(cv::Error::StsUnmatchedSizes, "a crop needs an NCHW image and a 4 x 4 matrix");
            }
            outputs.assign(1, cv::dnn::MatShape{in[0], in[1], _height, _width});
            break;
        case Kind::points:
            if (in.size() != 3 || (in[2] != 2 && in[2] != 3) || cv::dnn::total(inputs[1]) != 16) {
                CV_Error(cv::Error::StsUnmatchedSizes,
                         "points through a matrix need N x 2 or N x 3 and 4 x 4");
            }
            outputs.assign(1, in);
            break;
        case Kind::multiply:
            // For an input of 1 x 8 x 4 x 4 the factor must hold 1 or 128 values; broadcasting one
            // value per channel is not supported.
            if (blobs[0].total() != 1 && blobs[0].total() != static_cast<size_t>(cv::dnn::total(in))) {
                CV_Error(cv::Error::StsUnmatchedSizes, "a factor of the wrong size");
            }
            outputs.assign(1, in);
            break;
    }
    // False tells OpenCV that the layer does not work in place. The crop needs this, as each
    // output pixel reads up to four input pixels per channel.
    return false;
}

void LandmarkCropLayer::forward(cv::InputArrayOfArrays inputs_arr, cv::OutputArrayOfArrays outputs_arr,
                                cv::OutputArrayOfArrays) {
    std::vector<cv::Mat> inputs, outputs;
    inputs_arr.getMatVector(inputs);
    outputs_arr.getMatVector(outputs);
    const cv::Mat& in = inputs[0];
    cv::Mat& out = outputs[0];
    switch (_kind) {
        case Kind::matrix: {
            // The indices come from the options and the point count from the input, so they are
            // compared before any point is read. With 468 points, index 467 passes and 468 throws.
            if (std::max({_crop.left_rotation_idx, _crop.right_rotation_idx,
                          *std::max_element(_crop.subset.begin(), _crop.subset.end())}) >= in.size[1]) {
                CV_Error(cv::Error::StsOutOfRange, "a crop's point lies beyond the points given");
            }
            const Matrix4 m = landmarks_to_transform_matrix(in.ptr<float>(), _crop);
            std::copy(m.begin(), m.end(), out.ptr<float>());
            break;
        }
        case Kind::crop:
            // Every image of the batch is cropped through the same matrix; ptr(n) is the start of
            // image n, whose planes follow one another.
            for (int n = 0; n < in.size[0]; ++n) {
                transform_tensor_bilinear(in.ptr<float>(n), in.size[1], in.size[2], in.size[3],
                                          read_matrix(inputs[1]), out.ptr<float>(n), _height, _width);
            }
            break;
        case Kind::points:
            transform_landmarks(in.ptr<float>(), in.size[1], in.size[2], read_matrix(inputs[1]),
                                out.ptr<float>());
            break;
        case Kind::multiply: {
            const float* x = in.ptr<float>();
            const float* f = blobs[0].ptr<float>();
            float* y = out.ptr<float>();
            // A single factor is reused for every element; otherwise factor and input are walked
            // in step, which the size check in getMemoryShapes makes valid.
            const bool one = blobs[0].total() == 1;
            for (size_t i = 0; i < in.total(); ++i) y[i] = x[i] * (one ? f[0] : f[i]);
            break;
        }
    }
}

}  // namespace orvanta
