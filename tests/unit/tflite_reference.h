#pragma once
// A plain, slow NHWC interpreter of the supported TFLite ops, written straight
// from TFLite's definitions without OpenCV. Tests run a model through it and
// through the OpenCV network to catch layout, padding and reshape faults.

#include <vector>

#include "vision/tflite_model.h"

namespace orvanta::testing {

// Runs `model` on an NHWC input and returns its outputs in TFLite order.
std::vector<std::vector<float>> run_reference(const TfliteModel& model, const std::vector<float>& input_nhwc);

}  // namespace orvanta::testing
