/*
 * Builds one point list from the separate outputs of the attention mesh. refined_mesh checks every
 * span's length, copies the mesh, overwrites x and y at the positions named by the index tables,
 * then appends the irises. The tables tie the order of the model's outputs to mesh point numbers,
 * so their entries and order must stay as they are. The mesh has to be copied first: it would
 * otherwise overwrite the refined values, and the iris depth is read from it.
 */
#include "vision/refined_mesh.h"

#include <array>
#include <stdexcept>

namespace orvanta {
namespace {

// The mesh point each refined point replaces, in the order the model gives
// them: contours first (lower, then upper without the corners), then rings
// further out.
// clang-format off
constexpr std::array<int, LIP_POINTS> LIP_INDICES = {
    61, 146, 91, 181, 84, 17, 314, 405, 321, 375, 291,  185, 40, 39, 37, 0, 267, 269, 270, 409,
    78, 95, 88, 178, 87, 14, 317, 402, 318, 324, 308,   191, 80, 81, 82, 13, 312, 311, 310, 415,
    76, 77, 90, 180, 85, 16, 315, 404, 320, 307, 306,   184, 74, 73, 72, 11, 302, 303, 304, 408,
    62, 96, 89, 179, 86, 15, 316, 403, 319, 325, 292,   183, 42, 41, 38, 12, 268, 271, 272, 407,
};
// Entry i names the mesh point that takes refined pair i. The first row, 9 + 7 = 16 entries, is
// also what put_iris averages for depth, so it must stay in front.
constexpr std::array<int, EYE_REGION_POINTS> LEFT_EYE_INDICES = {
    33, 7, 163, 144, 145, 153, 154, 155, 133,   246, 161, 160, 159, 158, 157, 173,
    130, 25, 110, 24, 23, 22, 26, 112, 243,     247, 30, 29, 27, 28, 56, 190,
    226, 31, 228, 229, 230, 231, 232, 233, 244, 113, 225, 224, 223, 222, 221, 189,
    35, 124, 46, 53, 52, 65,
    143, 111, 117, 118, 119, 120, 121, 128, 245, 156, 70, 63, 105, 66, 107, 55, 193,
};
// Laid out like the left eye's table, with the contour first: entry 0 is point 263 and entry 8 is
// point 362.
constexpr std::array<int, EYE_REGION_POINTS> RIGHT_EYE_INDICES = {
    263, 249, 390, 373, 374, 380, 381, 382, 362, 466, 388, 387, 386, 385, 384, 398,
    359, 255, 339, 254, 253, 252, 256, 341, 463, 467, 260, 259, 257, 258, 286, 414,
    446, 261, 448, 449, 450, 451, 452, 453, 464, 342, 445, 444, 443, 442, 441, 413,
    265, 353, 276, 283, 282, 295,
    372, 340, 346, 347, 348, 349, 350, 357, 465, 383, 300, 293, 334, 296, 336, 285, 417,
};
// clang-format on
// The eye's own contour: the first 16 points of its region.
constexpr size_t CONTOUR_POINTS = 16;
// Five points each: 468 to 472 and 473 to 477, which fill the list right up to REFINED_POINTS.
constexpr int LEFT_IRIS_FIRST = 468, RIGHT_IRIS_FIRST = 473;

// Indexing a span is not bounds-checked, so the lengths are verified before anything is read. The
// lips, for instance, must have 80 * 2 = 160 values.
void expect_size(std::span<const float> values, size_t points, size_t dims, const char* what) {
    if (values.size() != points * dims) {
        throw std::invalid_argument(std::string("the attention mesh's ") + what + " has " +
                                    std::to_string(values.size()) + " values, not " +
                                    std::to_string(points * dims));
    }
}

// The source has two values per point and the target three. For the lips, i = 1 names point 146,
// so refined[2] and refined[3] go to points[438] and points[439]; points[440], the depth, is left
// alone.
template <size_t N>
void put_xy(std::vector<float>& points, std::span<const float> refined, const std::array<int, N>& indices) {
    for (size_t i = 0; i < N; ++i) {
        points[3 * static_cast<size_t>(indices[i])] = refined[2 * i];
        points[3 * static_cast<size_t>(indices[i]) + 1] = refined[2 * i + 1];
    }
}

void put_iris(std::vector<float>& points, std::span<const float> iris, int first,
              const std::array<int, EYE_REGION_POINTS>& eye) {
    float depth = 0;
    // Offset 2 is z. put_xy never writes it, so this averages the mesh's own depths even though
    // the eye's x and y have been replaced.
    for (size_t i = 0; i < CONTOUR_POINTS; ++i) depth += points[3 * static_cast<size_t>(eye[i]) + 2];
    depth /= CONTOUR_POINTS;
    for (size_t i = 0; i < IRIS_POINTS; ++i) {
        // The last right iris point is 477, so its depth goes to index 3 * 477 + 2 = 1433, the
        // final element of the list.
        const size_t at = 3 * (static_cast<size_t>(first) + i);
        points[at] = iris[2 * i];
        points[at + 1] = iris[2 * i + 1];
        points[at + 2] = depth;
    }
}

}  // namespace

std::vector<float> refined_mesh(const AttentionOutputs& o) {
    expect_size(o.mesh, MESH_POINTS, 3, "mesh");
    expect_size(o.lips, LIP_POINTS, 2, "lips");
    expect_size(o.left_eye, EYE_REGION_POINTS, 2, "left eye");
    expect_size(o.right_eye, EYE_REGION_POINTS, 2, "right eye");
    expect_size(o.left_iris, IRIS_POINTS, 2, "left iris");
    expect_size(o.right_iris, IRIS_POINTS, 2, "right iris");
    // Holds 1434 zeros at first. The mesh fills the first 1404, and the two put_iris calls fill
    // the other 30.
    std::vector<float> points(3 * static_cast<size_t>(REFINED_POINTS));
    std::copy(o.mesh.begin(), o.mesh.end(), points.begin());
    put_xy(points, o.lips, LIP_INDICES);
    put_xy(points, o.left_eye, LEFT_EYE_INDICES);
    put_xy(points, o.right_eye, RIGHT_EYE_INDICES);
    // Iris depth from the mesh's eye contour, as the refined eye points carry none.
    put_iris(points, o.left_iris, LEFT_IRIS_FIRST, LEFT_EYE_INDICES);
    put_iris(points, o.right_iris, RIGHT_IRIS_FIRST, RIGHT_EYE_INDICES);
    return points;
}

}  // namespace orvanta
