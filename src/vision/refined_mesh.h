#pragma once
// The attention face mesh's outputs merged into one list of 478 points, as
// MediaPipe's single-image pipeline merges them: the 468 mesh points, with the
// refined x and y of the lips' and both eyes' regions put over their mesh
// points (their depth stays the mesh's), and the ten iris points (468 to 477,
// five per eye, centre first) at the mean depth of their eye's contour.
//
// All points are in the mesh input's pixels, 3 values each. Plain function;
// any thread.

#include <span>
#include <vector>

namespace orvanta {

inline constexpr int MESH_POINTS = 468;
inline constexpr int REFINED_POINTS = 478;
inline constexpr int LIP_POINTS = 80;
inline constexpr int EYE_REGION_POINTS = 71;
inline constexpr int IRIS_POINTS = 5;

struct AttentionOutputs {
    std::span<const float> mesh;       // MESH_POINTS x (x, y, z)
    std::span<const float> lips;       // LIP_POINTS x (x, y)
    std::span<const float> left_eye;   // EYE_REGION_POINTS x (x, y): the eye of mesh points 33 to 133
    std::span<const float> right_eye;  // the eye of mesh points 263 to 362
    std::span<const float> left_iris;  // IRIS_POINTS x (x, y)
    std::span<const float> right_iris;
};

// REFINED_POINTS x (x, y, z). Throws std::invalid_argument when an output has
// the wrong number of values.
std::vector<float> refined_mesh(const AttentionOutputs& outputs);

}  // namespace orvanta
