#include "analysis/focus_measure.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace orvanta {

namespace {

// Around each pixel, the sums over this many pixels square: wide enough to hold
// both lobes of a sharp edge's Laplacian.
constexpr int WINDOW = 5;
// The share of the region's pixels, by local gradient, whose edges are judged.
constexpr double EDGE_SHARE = 0.10;
// A local gradient below this (grey levels per pixel, averaged over the window)
// is no edge at all: sensor noise and JPEG blocks in flat parts stay out.
constexpr float MIN_EDGE = 3.0f;
// The photo is first smoothed this much (a Gaussian's deviation, pixels): the
// steps of 8-bit levels and the JPEG's blocks are sharp edges of their own, of
// a grey level or two, that would otherwise outweigh a soft edge's Laplacian.
constexpr double SMOOTHING = 1.0;
// Pixels this close to the region's edge are left out: the filters reach
// beyond it (smoothing 3, derivatives 1, window 2).
constexpr int MARGIN = 6;
// The figure of a step edge, smoothed as above, is 1 / (sqrt(2) * sqrt(1 + blur^2))
// for a blur of deviation `blur`: scaled so that a sharp edge (blur 0) scores 100.
constexpr double SCALE = 100.0 * 1.4142135623730951;
// Tiles across the longer side of the frame, and across the shorter.
constexpr int TILES_LONG = 5;
constexpr int TILES_SHORT = 4;
// The smallest tile side, in frame pixels.
constexpr int MIN_TILE = 64;

cv::Mat grey_of(const cv::Mat& image) {
    cv::Mat grey;
    if (image.channels() == 1) {
        grey = image;
    } else {
        cv::cvtColor(image, grey, image.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    }
    cv::Mat floats;
    grey.convertTo(floats, CV_32F);
    return floats;
}

// The value that `share` of `values`' entries reach, from every fourth of them.
float top_share_value(const cv::Mat& values, double share) {
    std::vector<float> sample;
    sample.reserve(values.total() / 4 + 1);
    for (int y = 0; y < values.rows; y += 2) {
        const float* row = values.ptr<float>(y);
        for (int x = y / 2 % 2; x < values.cols; x += 2) sample.push_back(row[x]);
    }
    if (sample.empty()) return 0;
    const auto nth = sample.begin() + static_cast<std::ptrdiff_t>((1.0 - share) * (sample.size() - 1));
    std::nth_element(sample.begin(), nth, sample.end());
    return *nth;
}

// The standard deviation of the region's noise, from the median response to a
// kernel that cancels any plane and any straight edge's first order (Immerkaer's).
double noise_level(const cv::Mat& grey) {
    static const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 1, -2, 1, -2, 4, -2, 1, -2, 1);
    cv::Mat response;
    cv::filter2D(grey, response, CV_32F, kernel, {-1, -1}, 0, cv::BORDER_REPLICATE);
    response = cv::abs(response);
    // The kernel's weights have a norm of 6; the median of |normal| is 0.6745 sigma.
    return top_share_value(response, 0.5) / (6 * 0.6745);
}

// Each pixel's squared gradient and squared Laplacian of the smoothed
// picture, averaged over the window around it.
struct Energies {
    cv::Mat gradient, laplacian;
};

Energies local_energies(const cv::Mat& grey) {
    cv::Mat smooth, dx, dy, laplacian;
    cv::GaussianBlur(grey, smooth, {0, 0}, SMOOTHING, SMOOTHING, cv::BORDER_REPLICATE);
    // Sobel's 3x3 weights sum to 8 along the edge: divided out, a step of one grey
    // level over one pixel reads 1.
    cv::Sobel(smooth, dx, CV_32F, 1, 0, 3, 1.0 / 8, 0, cv::BORDER_REPLICATE);
    cv::Sobel(smooth, dy, CV_32F, 0, 1, 3, 1.0 / 8, 0, cv::BORDER_REPLICATE);
    cv::Laplacian(smooth, laplacian, CV_32F, 1, 1.0, 0, cv::BORDER_REPLICATE);
    Energies energies;
    cv::blur(dx.mul(dx) + dy.mul(dy), energies.gradient, {WINDOW, WINDOW}, {-1, -1}, cv::BORDER_REPLICATE);
    cv::blur(laplacian.mul(laplacian), energies.laplacian, {WINDOW, WINDOW}, {-1, -1}, cv::BORDER_REPLICATE);
    return energies;
}

// What noise of unit deviation adds to a pixel's energies, measured once on
// such noise through the same steps.
struct NoiseEnergies {
    double gradient = 0, laplacian = 0;
};

const NoiseEnergies& unit_noise_energies() {
    static const NoiseEnergies energies = [] {
        cv::Mat noise(256, 256, CV_32F);
        cv::RNG(1).fill(noise, cv::RNG::NORMAL, 0, 1);
        const Energies measured = local_energies(noise);
        return NoiseEnergies{cv::mean(measured.gradient)[0], cv::mean(measured.laplacian)[0]};
    }();
    return energies;
}

}  // namespace

double focus_score(const cv::Mat& region) {
    if (region.empty() || region.rows <= 2 * MARGIN + WINDOW || region.cols <= 2 * MARGIN + WINDOW) return 0;
    const cv::Mat grey = grey_of(region);
    const double noise = noise_level(grey);
    Energies energies = local_energies(grey);
    // The region's edge is a kink of its own in the filters' made-up border.
    const cv::Rect inner(MARGIN, MARGIN, grey.cols - 2 * MARGIN, grey.rows - 2 * MARGIN);
    energies.gradient = energies.gradient(inner);
    energies.laplacian = energies.laplacian(inner);
    const NoiseEnergies& per_noise = unit_noise_energies();
    const double gradient_noise = per_noise.gradient * noise * noise;
    const double laplacian_noise = per_noise.laplacian * noise * noise;
    const float edge = std::max(static_cast<float>(MIN_EDGE * MIN_EDGE + gradient_noise),
                                top_share_value(energies.gradient, EDGE_SHARE));
    const cv::Mat edges = energies.gradient >= edge;
    const double count = cv::countNonZero(edges);
    if (count == 0) return 0;
    // What the noise adds to each pixel's energies, taken off again.
    cv::Mat gradient = energies.gradient, laplacian = energies.laplacian;
    const double gradients = cv::sum(gradient.setTo(0, ~edges))[0] - count * gradient_noise;
    const double laplacians = cv::sum(laplacian.setTo(0, ~edges))[0] - count * laplacian_noise;
    if (gradients <= 0 || laplacians <= 0) return 0;
    return SCALE * std::sqrt(laplacians / gradients);
}

std::optional<cv::Rect2d> sharpest_tile(const cv::Mat& frame) {
    if (frame.empty()) return std::nullopt;
    const bool wide = frame.cols >= frame.rows;
    // A small frame has fewer tiles, each still large enough to be measured.
    const int across = std::clamp(frame.cols / MIN_TILE, 1, wide ? TILES_LONG : TILES_SHORT);
    const int down = std::clamp(frame.rows / MIN_TILE, 1, wide ? TILES_SHORT : TILES_LONG);
    std::optional<cv::Rect2d> best;
    double best_score = -1;
    for (int row = 0; row < down; ++row) {
        for (int column = 0; column < across; ++column) {
            const int x0 = frame.cols * column / across, x1 = frame.cols * (column + 1) / across;
            const int y0 = frame.rows * row / down, y1 = frame.rows * (row + 1) / down;
            const double score = focus_score(frame(cv::Range(y0, y1), cv::Range(x0, x1)));
            if (score > best_score) {
                best_score = score;
                best = cv::Rect2d(static_cast<double>(x0) / frame.cols, static_cast<double>(y0) / frame.rows,
                                  static_cast<double>(x1 - x0) / frame.cols,
                                  static_cast<double>(y1 - y0) / frame.rows);
            }
        }
    }
    return best;
}

cv::Rect2d eye_region(const cv::Point2d& left_eye, const cv::Point2d& right_eye, int width, int height) {
    const cv::Point2d a(left_eye.x * width, left_eye.y * height),
        b(right_eye.x * width, right_eye.y * height);
    // The eyes' distance sets the face's scale whatever its turn: half of it
    // beyond each eye's centre takes in the outer corner, and as much above
    // and below holds brows and lower lids.
    const double distance = std::max(cv::norm(a - b), 4.0);
    const double reach = distance * 0.5;
    const double x0 = std::min(a.x, b.x) - reach, x1 = std::max(a.x, b.x) + reach;
    const double y0 = std::min(a.y, b.y) - reach, y1 = std::max(a.y, b.y) + reach * 0.8;
    return {x0 / width, y0 / height, (x1 - x0) / width, (y1 - y0) / height};
}

}  // namespace orvanta
