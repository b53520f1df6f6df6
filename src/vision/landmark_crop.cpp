/*
 * Works out where a rotated window lies on a feature map, samples the map through it, and carries
 * points found on the crop back to the map. The matrix from landmarks_to_transform_matrix drives
 * the other two functions, which read only entries 0, 1, 3 and 4, 5, 7 of it, the affine part. The
 * sampler adds half-pixel shifts of its own, while transform_landmarks applies the matrix as it
 * stands. Nothing is kept between calls, and the callers supply the output arrays.
 */
#include "vision/landmark_crop.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

// For example, with no turn, a box from x = 10 to 30, scale_x 1.5 and output_width 60, one crop
// pixel spans 1.5 * 20 / 60 = 0.5 map units. The centre is 20, so entry 3 is 20 - 0.5 * 30 = 5,
// and crop x from 0 to 60 covers 5 to 35 on the map.
Matrix4 landmarks_to_transform_matrix(const float* points, const LandmarkCropOptions& o) {
    auto x = [&](int i) { return points[3 * static_cast<size_t>(i)]; };
    auto y = [&](int i) { return points[3 * static_cast<size_t>(i) + 1]; };
    // The turn that brings the rotation points' line to the target angle.
    const float turn =
        o.target_rotation_radians - std::atan2(y(o.right_rotation_idx) - y(o.left_rotation_idx),
                                               x(o.right_rotation_idx) - x(o.left_rotation_idx));
    const float c = std::cos(turn), s = std::sin(turn);
    // The chosen points' box in the turned frame.
    float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    for (int i : o.subset) {
        const float tx = c * x(i) - s * y(i), ty = s * x(i) + c * y(i);
        min_x = std::min(min_x, tx);
        max_x = std::max(max_x, tx);
        min_y = std::min(min_y, ty);
        max_y = std::max(max_y, ty);
    }
    // Its centre, turned back into the feature map.
    const float mid_x = (min_x + max_x) / 2, mid_y = (min_y + max_y) / 2;
    // The inverse of a rotation is its transpose, hence the opposite signs on s compared with the
    // loop above.
    const float centre_x = c * mid_x + s * mid_y, centre_y = -s * mid_x + c * mid_y;
    // A crop pixel, taken from the crop's centre, scaled to the box, turned back.
    const float sx = o.scale_x * (max_x - min_x) / static_cast<float>(o.output_width);
    const float sy = o.scale_y * (max_y - min_y) / static_cast<float>(o.output_height);
    const float a = c * sx, b = s * sy, d = -s * sx, e = c * sy;
    const float half_w = static_cast<float>(o.output_width) / 2,
                half_h = static_cast<float>(o.output_height) / 2;
    return Matrix4{a, b, 0, centre_x - a * half_w - b * half_h,  //
                   d, e, 0, centre_y - d * half_w - e * half_h,  //
                   0, 0, 1, 0,                                   //
                   0, 0, 0, 1};
}

void transform_tensor_bilinear(const float* input, int channels, int in_h, int in_w, const Matrix4& m,
                               float* output, int out_h, int out_w) {
    // The crop's pixel centres: (x + 0.5, y + 0.5) through the matrix, less
    // half a pixel of the feature map.
    const float shift_x = m[3] + 0.5f * (m[0] + m[1]) - 0.5f;
    const float shift_y = m[7] + 0.5f * (m[4] + m[5]) - 0.5f;
    const size_t in_plane = static_cast<size_t>(in_h) * in_w, out_plane = static_cast<size_t>(out_h) * out_w;
    for (int v = 0; v < out_h; ++v) {
        for (int u = 0; u < out_w; ++u) {
            // With m[0] = 0.5, m[1] = 0 and m[3] = 5, crop column 0 lands at 5 + 0.25 - 0.5 =
            // 4.75, which blends map columns 4 and 5 with weights 0.25 and 0.75.
            const float fx = m[0] * u + m[1] * v + shift_x, fy = m[4] * u + m[5] * v + shift_y;
            const size_t at = static_cast<size_t>(v) * out_w + u;
            // The negated form makes a NaN coordinate fail as well, so it gives 0 and never
            // reaches the conversion to int. The limits are inclusive: fx equal to in_w - 1 is
            // still sampled.
            if (!(fx >= 0 && fx <= in_w - 1 && fy >= 0 && fy <= in_h - 1)) {
                for (int ch = 0; ch < channels; ++ch) output[ch * out_plane + at] = 0;
                continue;
            }
            const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
            // Keeps the reads inside the plane when the sample sits exactly on the last column or
            // row.
            const int x1 = std::min(x0 + 1, in_w - 1), y1 = std::min(y0 + 1, in_h - 1);
            const float wx = fx - x0, wy = fy - y0;
            // A neighbour past the last row or column has weight 0.
            const float w00 = (1 - wx) * (1 - wy), w01 = wx * (1 - wy), w10 = (1 - wx) * wy, w11 = wx * wy;
            const size_t p00 = static_cast<size_t>(y0) * in_w + x0, p01 = static_cast<size_t>(y0) * in_w + x1;
            const size_t p10 = static_cast<size_t>(y1) * in_w + x0, p11 = static_cast<size_t>(y1) * in_w + x1;
            for (int ch = 0; ch < channels; ++ch) {
                const float* plane = input + ch * in_plane;
                output[ch * out_plane + at] =
                    w00 * plane[p00] + w01 * plane[p01] + w10 * plane[p10] + w11 * plane[p11];
            }
        }
    }
}

void transform_landmarks(const float* input, int count, int dims, const Matrix4& m, float* output) {
    for (int i = 0; i < count; ++i) {
        const float* p = input + static_cast<size_t>(i) * dims;
        float* q = output + static_cast<size_t>(i) * dims;
        // Both coordinates are read before either is written, so the second line still sees the
        // old x when output is the same array as input.
        const float px = p[0], py = p[1];
        q[0] = m[0] * px + m[1] * py + m[3];
        q[1] = m[4] * px + m[5] * py + m[7];
        if (dims == 3) q[2] = p[2];
    }
}

}  // namespace orvanta
