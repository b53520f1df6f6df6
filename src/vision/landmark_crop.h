#pragma once
// The arithmetic of the attention face mesh's custom operators. The mesh
// finds the regions around the eyes and the lips on its first points, crops
// them out of an inner feature map with a rotated, scaled window, refines the
// points of each region on the crop, and maps them back:
//
// - landmarks_to_transform_matrix: the window, as a 4x4 matrix (row-major) that
//   takes a pixel (x, y, 0, 1) of the crop to the feature map's coordinates.
//   The window is turned so that the line from the left to the right rotation
//   point lies at the target angle, is centred on the chosen points' box in
//   that turned frame, and is that box enlarged by the scale factors.
// - transform_tensor_bilinear: the crop itself, sampled bilinearly at pixel
//   centres, 0 where the window leaves the feature map.
// - transform_landmarks: points (x, y[, z]) of the crop through the matrix; z is kept.
//
// Plain functions on float arrays; any thread.

#include <array>

#include "vision/tflite_model.h"

namespace orvanta {

using Matrix4 = std::array<float, 16>;

// `points` holds `count` points of 3 values (x, y, z); the options' indices are
// below `count` (checked when the model is read).
Matrix4 landmarks_to_transform_matrix(const float* points, const LandmarkCropOptions& options);

// `input` is one image of `channels` planes of in_h x in_w (NCHW); `output`
// receives `channels` planes of out_h x out_w.
void transform_tensor_bilinear(const float* input, int channels, int in_h, int in_w, const Matrix4& matrix,
                               float* output, int out_h, int out_w);

// `count` points of `dims` (2 or 3) values each.
void transform_landmarks(const float* input, int count, int dims, const Matrix4& matrix, float* output);

}  // namespace orvanta
