// close_eyes IN.png OUT.png: closes the eyes of the astronaut photo of the
// skimage data. Each eye opening (its 16 face-mesh points, dilated by 4 px) is
// inpainted from the skin around it, and a thin dark lash line is drawn 1 px
// below the lower lid, corner to corner: a closed eye as a camera sees it.
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: close_eyes IN.png OUT.png\n");
        return 2;
    }
    const cv::Mat photo = cv::imread(argv[1], cv::IMREAD_COLOR);
    if (photo.cols != 512 || photo.rows != 512) {
        std::fprintf(stderr, "close_eyes: %s is not the 512x512 astronaut photo\n", argv[1]);
        return 1;
    }
    // The eye contours on this photo, first the lower lid from corner to corner,
    // then the upper lid back.
    const std::vector<std::vector<cv::Point>> eyes = {
        {{237, 105},
         {238, 105},
         {240, 105},
         {243, 106},
         {247, 106},
         {250, 106},
         {253, 106},
         {255, 105},
         {257, 104},
         {256, 103},
         {255, 102},
         {253, 101},
         {249, 100},
         {245, 100},
         {241, 102},
         {239, 104}},
        {{195, 101},
         {196, 102},
         {198, 103},
         {201, 104},
         {204, 104},
         {208, 104},
         {211, 104},
         {213, 104},
         {214, 104},
         {213, 102},
         {210, 100},
         {207, 98},
         {203, 98},
         {199, 98},
         {197, 99},
         {196, 100}},
    };
    cv::Mat mask = cv::Mat::zeros(photo.size(), CV_8U);
    cv::fillPoly(mask, eyes, cv::Scalar(255));
    cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
    cv::Mat closed;
    cv::inpaint(photo, mask, closed, 5, cv::INPAINT_TELEA);
    for (const auto& eye : eyes) {
        std::vector<cv::Point> lash(eye.begin(), eye.begin() + 9);
        for (auto& p : lash) p.y += 1;
        cv::polylines(closed, lash, false, cv::Scalar(60, 60, 80), 1, cv::LINE_AA);
    }
    return cv::imwrite(argv[2], closed) ? 0 : 1;
}
