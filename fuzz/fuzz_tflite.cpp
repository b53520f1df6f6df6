// Fuzzes the TFLite model reader, and the OpenCV network built from what it
// accepts. The reader's checks are all that stands between a damaged model file
// and OpenCV, which trusts the shapes it is given: a model the reader accepts
// must build and run without a crash, or be refused with a ModelFormatError
// (or a cv::Exception, which the face landmarker turns into one).
#include <opencv2/core.hpp>
#include <span>

#include "fuzz_support.h"
#include "vision/tflite_model.h"
#include "vision/tflite_net.h"

using namespace orvanta;

namespace {

// Running bigger networks would only slow the search; the face models' own
// sizes are covered by the unit tests.
constexpr size_t RUN_BUDGET = size_t{1} << 18;

size_t total_elements(const TfliteModel& model) {
    size_t total = 0;
    for (const auto& tensor : model.tensors()) total += tensor.element_count();
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TfliteModel model;
    try {
        model = TfliteModel::read(std::span<const uint8_t>(data, size));
    } catch (const ModelFormatError&) {
        return 0;
    }
    if (total_elements(model) > RUN_BUDGET) return 0;
    try {
        TfliteNet net(model);
        const auto& shape = net.input_shape();
        net.forward(cv::Mat(std::vector<int>{1, shape[3], shape[1], shape[2]}, CV_32F, cv::Scalar(0)));
    } catch (const ModelFormatError&) {
    } catch (const cv::Exception&) {
    }
    return 0;
}
