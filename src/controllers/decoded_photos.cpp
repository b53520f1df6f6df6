#include "controllers/decoded_photos.h"

#include <wx/image.h>

#include <algorithm>

namespace orvanta {

DecodedPhotos::DecodedPhotos(PhotoDecoder decoder, std::size_t capacity, Ready on_ready)
    : _decoder(std::move(decoder)),
      _capacity(capacity),
      _on_ready(std::move(on_ready)),
      _pool(std::make_unique<ThreadPool>(WORKERS)) {}

DecodedPhotos::~DecodedPhotos() {
    // Posted results see the token gone.
    _life.reset();
    _pool->shutdown(true);
}

const wxBitmap* DecodedPhotos::find(const std::string& path) const {
    const auto kept =
        std::find_if(_kept.begin(), _kept.end(), [&path](const auto& entry) { return entry.first == path; });
    return kept == _kept.end() ? nullptr : &kept->second;
}

void DecodedPhotos::decode(const std::string& path) {
    _wanted.insert(path);
    if (find(path) || is_decoding(path)) return;
    // The task holds no reference to this object: it may outlive it.
    auto owner = _life.watch();
    _in_flight[path] = _pool->submit([this, owner, path, decoder = _decoder] {
        if (owner.expired()) return;
        auto image = std::make_shared<RgbImage>(decoder(path, SINGLE_VIEW_SIZE));
        post_to_ui(owner, [this, path, image] { _on_decoded(path, std::move(*image)); });
    });
}

void DecodedPhotos::retain(const std::vector<std::string>& wanted) {
    _wanted = std::unordered_set<std::string>(wanted.begin(), wanted.end());
    std::erase_if(_kept, [this](const auto& entry) { return !_wanted.count(entry.first); });
    for (auto it = _in_flight.begin(); it != _in_flight.end();) {
        // A decode that has started cannot be stopped; its result is dropped on arrival.
        if (!_wanted.count(it->first) && it->second.cancel()) {
            it = _in_flight.erase(it);
        } else {
            ++it;
        }
    }
}

void DecodedPhotos::clear() { _kept.clear(); }

void DecodedPhotos::_on_decoded(const std::string& path, RgbImage image) {
    _in_flight.erase(path);
    wxBitmap bitmap;
    if (!image.empty()) {
        const wxImage wx_image = image.release_to_wx_image();
        if (wx_image.IsOk()) bitmap = wxBitmap(wx_image);
    }
    if (bitmap.IsOk() && _wanted.count(path) && !find(path)) {
        if (_kept.size() >= _capacity) _kept.erase(_kept.begin());
        _kept.emplace_back(path, bitmap);
    }
    _on_ready(path, bitmap);
}

}  // namespace orvanta
