#include "widgets/scaled_bitmap.h"

#include <opencv2/imgproc.hpp>

namespace orvanta {

namespace {

// One plane set of the image (RGB, or its alpha) resampled to `size`: by area
// when shrinking, which averages every source pixel as wx's box filter does,
// bicubic when enlarging. OpenCV's resampling is vectorised; wx's takes tens
// of milliseconds for one photo on the user-interface thread.
void resample(const unsigned char* from, wxSize from_size, int channels, unsigned char* to, wxSize size) {
    const cv::Mat source(from_size.y, from_size.x, CV_8UC(channels), const_cast<unsigned char*>(from));
    cv::Mat target(size.y, size.x, CV_8UC(channels), to);
    const bool shrinking = size.x <= from_size.x && size.y <= from_size.y;
    cv::resize(source, target, cv::Size(size.x, size.y), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_CUBIC);
}

wxImage scaled(const wxImage& image, wxSize size) {
    wxImage result(size.x, size.y, false);
    resample(image.GetData(), image.GetSize(), 3, result.GetData(), size);
    if (image.HasAlpha()) {
        result.InitAlpha();
        resample(image.GetAlpha(), image.GetSize(), 1, result.GetAlpha(), size);
    }
    return result;
}

}  // namespace

const wxBitmap& ScaledBitmap::of(const wxBitmap& source, wxSize size) {
    if (size == source.GetSize()) return source;
    if (_scaled.IsOk() && _scaled.GetSize() == size) return _scaled;
    if (!_source_image.IsOk()) _source_image = source.ConvertToImage();
    if (size.x < 1 || size.y < 1 || !_source_image.IsOk()) return source;
    _scaled = wxBitmap(scaled(_source_image, size));
    ++_rescales;
    return _scaled;
}

void ScaledBitmap::forget() {
    _source_image = wxImage();
    _scaled = wxBitmap();
}

}  // namespace orvanta
