// group_photos ASTRONAUT.png EYES_CLOSED.png BACKGROUND_DIR OUT_DIR: group
// photos for the eye check, each made twice: everyone's eyes open
// (group_N_open.jpg), and the same photo with one face's eyes closed
// (group_N_one_closed.jpg). Faces are the astronaut's, cut from the open or the
// closed photo, scaled so that the face itself spans 3 to 10 % of the photo's
// width, some slightly turned, on a plain (grained) or a textured background.
// Deterministic: the layouts are fixed tables.
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

namespace {

// The head in the 512 x 512 astronaut photo, and the share of that cut which
// the face itself spans across.
const cv::Rect HEAD(140, 45, 170, 190);
constexpr double FACE_SHARE = 0.65;
// The grain of the plain backdrop, in grey levels.
constexpr double GRAIN_SIGMA = 3.0;

struct Face {
    double x, y;      // centre, as fractions of the photo
    double width;     // the face's width, as a fraction of the photo's width
    double degrees;   // turned anticlockwise
};

struct Group {
    int width, height;
    const char* background;  // a texture from the test photos, or "" for a gradient
    std::vector<Face> faces;
    size_t closed;  // the face shown with closed eyes in the second photo
};

const std::vector<Group> GROUPS = {
    {1600, 1067, "", {{0.15, 0.30, 0.10, 0}, {0.40, 0.28, 0.08, 4}, {0.65, 0.30, 0.09, -3},
                      {0.87, 0.32, 0.07, 0}, {0.28, 0.72, 0.06, 6}, {0.70, 0.72, 0.075, -5}},
     2},
    {2400, 1600, "gravel.png", {{0.10, 0.20, 0.05, 0},  {0.30, 0.18, 0.06, -6}, {0.50, 0.22, 0.045, 3},
                                {0.70, 0.18, 0.07, 0},  {0.90, 0.22, 0.04, 8},  {0.20, 0.60, 0.08, 0},
                                {0.45, 0.62, 0.05, -4}, {0.68, 0.60, 0.055, 5}, {0.88, 0.66, 0.065, 0}},
     6},
    {3000, 2000, "grass.png", {{0.08, 0.15, 0.03, 0},  {0.24, 0.16, 0.035, 5}, {0.40, 0.14, 0.04, 0},
                               {0.56, 0.17, 0.03, -7}, {0.72, 0.15, 0.045, 0}, {0.90, 0.16, 0.05, 4},
                               {0.10, 0.55, 0.06, -3}, {0.30, 0.52, 0.035, 0}, {0.50, 0.56, 0.04, 9},
                               {0.70, 0.52, 0.03, 0},  {0.88, 0.55, 0.055, -5}, {0.40, 0.85, 0.045, 0}},
     9},
};

cv::Mat background(const Group& g, const std::string& dir) {
    cv::Mat photo(g.height, g.width, CV_8UC3);
    if (*g.background == '\0') {
        for (int y = 0; y < g.height; ++y) {
            const double t = static_cast<double>(y) / g.height;
            photo.row(y).setTo(cv::Scalar(150 - 60 * t, 140 - 40 * t, 120 - 20 * t));
        }
        // A studio backdrop as a camera records it, with the sensor's fine grain:
        // a noiseless gradient would make the whole photo score as blurry.
        cv::Mat grain(photo.size(), CV_16S);
        cv::RNG(1067).fill(grain, cv::RNG::NORMAL, 0, GRAIN_SIGMA);
        cv::Mat grain3;
        cv::merge(std::vector<cv::Mat>{grain, grain, grain}, grain3);
        photo.convertTo(photo, CV_16SC3);
        photo += grain3;
        photo.convertTo(photo, CV_8UC3);
        return photo;
    }
    const cv::Mat texture = cv::imread(dir + "/" + g.background, cv::IMREAD_COLOR);
    if (texture.empty()) return {};
    for (int y = 0; y < g.height; y += texture.rows)
        for (int x = 0; x < g.width; x += texture.cols) {
            const cv::Rect to(x, y, std::min(texture.cols, g.width - x), std::min(texture.rows, g.height - y));
            texture(cv::Rect(0, 0, to.width, to.height)).copyTo(photo(to));
        }
    return photo;
}

// Pastes the head, scaled and turned about its centre, with softened edges.
void paste(cv::Mat& photo, const cv::Mat& source, const Face& f) {
    const double scale = f.width * photo.cols / (HEAD.width * FACE_SHARE);
    const cv::Mat head = source(HEAD);
    const cv::Point2f centre(static_cast<float>(f.x * photo.cols), static_cast<float>(f.y * photo.rows));
    cv::Mat map = cv::getRotationMatrix2D(cv::Point2f(HEAD.width / 2.0f, HEAD.height / 2.0f), f.degrees, scale);
    map.at<double>(0, 2) += centre.x - HEAD.width / 2.0;
    map.at<double>(1, 2) += centre.y - HEAD.height / 2.0;
    cv::Mat moved, mask;
    cv::warpAffine(head, moved, map, photo.size(), cv::INTER_AREA, cv::BORDER_CONSTANT);
    cv::Mat solid(head.size(), CV_32F, cv::Scalar(1.0));
    cv::warpAffine(solid, mask, map, photo.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    const int soft = std::max(3, static_cast<int>(scale * 6) | 1);
    cv::GaussianBlur(mask, mask, cv::Size(soft, soft), 0);
    mask = cv::min(mask * 1.5, 1.0);
    for (int y = 0; y < photo.rows; ++y) {
        const float* m = mask.ptr<float>(y);
        const cv::Vec3b* from = moved.ptr<cv::Vec3b>(y);
        cv::Vec3b* to = photo.ptr<cv::Vec3b>(y);
        for (int x = 0; x < photo.cols; ++x) {
            if (m[x] <= 0.0f) continue;
            for (int c = 0; c < 3; ++c) to[x][c] = cv::saturate_cast<uchar>(m[x] * from[x][c] + (1 - m[x]) * to[x][c]);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: group_photos ASTRONAUT.png EYES_CLOSED.png BACKGROUND_DIR OUT_DIR\n");
        return 2;
    }
    const cv::Mat open = cv::imread(argv[1], cv::IMREAD_COLOR);
    const cv::Mat closed = cv::imread(argv[2], cv::IMREAD_COLOR);
    if (open.size() != cv::Size(512, 512) || closed.size() != open.size()) {
        std::fprintf(stderr, "group_photos: %s and %s are not the 512x512 astronaut photos\n", argv[1], argv[2]);
        return 1;
    }
    const std::vector<int> jpeg = {cv::IMWRITE_JPEG_QUALITY, 92};
    for (size_t n = 0; n < GROUPS.size(); ++n) {
        const Group& g = GROUPS[n];
        const cv::Mat base = background(g, argv[3]);
        if (base.empty()) {
            std::fprintf(stderr, "group_photos: cannot read the background %s\n", g.background);
            return 1;
        }
        for (const bool one_closed : {false, true}) {
            cv::Mat photo = base.clone();
            for (size_t i = 0; i < g.faces.size(); ++i) paste(photo, one_closed && i == g.closed ? closed : open, g.faces[i]);
            const std::string name = std::string(argv[4]) + "/group_" + std::to_string(n + 1) +
                                     (one_closed ? "_one_closed.jpg" : "_open.jpg");
            if (!cv::imwrite(name, photo, jpeg)) return 1;
        }
    }
    return 0;
}
