#include "copying/xmp_decision.h"

#include <sys/stat.h>

#include <algorithm>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "utils/atomic_file.h"
#include "utils/file_operations.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

constexpr const char* SUBJECT_KEY = "Xmp.dc.subject";
constexpr const char* HIERARCHICAL_KEY = "Xmp.lr.hierarchicalSubject";
constexpr const char* LABEL_KEY = "Xmp.xmp.Label";
constexpr const char* RATING_KEY = "Xmp.xmp.Rating";

void lock_xmp_toolkit(void* data, bool lock) {
    auto* mutex = static_cast<std::recursive_mutex*>(data);
    if (lock) mutex->lock();
    else mutex->unlock();
}

// The XMP toolkit keeps shared state: it is set up once, with a lock that every
// thread's use of it takes.
void set_up_exiv2() {
    static std::recursive_mutex toolkit_mutex;
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lock_xmp_toolkit, &toolkit_mutex);
    });
}

// Adds `words` to the bag under `key`, after the words it holds, each once.
void add_to_bag(Exiv2::XmpData& xmp, const char* key, const std::vector<std::string>& words) {
    if (words.empty()) return;
    const Exiv2::XmpKey bag_key(key);
    std::vector<std::string> kept;
    auto found = xmp.findKey(bag_key);
    if (found != xmp.end()) {
        for (long i = 0; i < found->count(); ++i) kept.push_back(found->toString(i));
        xmp.erase(found);
    }
    for (const std::string& word : words) {
        if (std::find(kept.begin(), kept.end(), word) == kept.end()) kept.push_back(word);
    }
    Exiv2::Value::AutoPtr bag = Exiv2::Value::create(Exiv2::xmpBag);
    for (const std::string& word : kept) bag->read(word);
    xmp.add(bag_key, bag.get());
}

void erase_if_equal(Exiv2::XmpData& xmp, const char* key, const std::string& value) {
    auto found = xmp.findKey(Exiv2::XmpKey(key));
    if (found != xmp.end() && found->toString() == value) xmp.erase(found);
}

void apply_decision(Exiv2::XmpData& xmp, const XmpDecision& decision) {
    add_to_bag(xmp, SUBJECT_KEY, subject_keywords(decision));
    add_to_bag(xmp, HIERARCHICAL_KEY, hierarchical_keywords(decision));
    if (decision.rejected) {
        erase_if_equal(xmp, LABEL_KEY, SELECT_LABEL);
        xmp[RATING_KEY] = REJECTED_RATING;
    } else {
        erase_if_equal(xmp, RATING_KEY, REJECTED_RATING);
        xmp[LABEL_KEY] = SELECT_LABEL;
    }
}

// Reads a whole sidecar into `packet`, refusing one over MAX_SIDECAR_BYTES.
std::string read_sidecar_text(const std::string& sidecar, std::string& packet) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(sidecar, ec);
    if (ec) return "cannot read " + sidecar + ": " + ec.message();
    if (size > MAX_SIDECAR_BYTES) {
        return "the sidecar " + sidecar + " is larger than " + std::to_string(MAX_SIDECAR_BYTES >> 20) +
               " MB; taken as damaged";
    }
    std::ifstream in(sidecar, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) return "cannot read " + sidecar;
    packet = text.str();
    return {};
}

std::string parse_sidecar(const std::string& sidecar, Exiv2::XmpData& xmp) {
    std::string packet;
    if (std::string error = read_sidecar_text(sidecar, packet); !error.empty()) return error;
    if (Exiv2::XmpParser::decode(xmp, packet) != 0) return "the sidecar " + sidecar + " is damaged";
    return {};
}

}  // namespace

std::vector<std::string> reason_names(const ReviewReasons& reasons) {
    std::vector<std::string> names;
    if (reasons.blurry) names.emplace_back("Blurry");
    if (reasons.closed_faces > 0) names.emplace_back("Eyes closed");
    return names;
}

std::vector<std::string> hierarchical_keywords(const XmpDecision& decision) {
    std::vector<std::string> words;
    if (!decision.album.empty()) words.push_back("Orvanta|" + decision.album);
    for (const std::string& reason : decision.reasons) words.push_back("Orvanta|Review|" + reason);
    return words;
}

std::vector<std::string> subject_keywords(const XmpDecision& decision) {
    std::vector<std::string> words = hierarchical_keywords(decision);
    if (!decision.album.empty()) words.front() = decision.album;
    return words;
}

std::string sidecar_path_for(const std::string& file) { return fs::path(file).replace_extension(".xmp").string(); }

bool embeds_xmp(const std::string& file) {
    const std::string ending = lowercase_ending(file);
    for (const char* known : {".jpg", ".jpeg", ".png", ".tif", ".tiff", ".webp"}) {
        if (ending == known) return true;
    }
    return false;
}

std::string write_decision_into(const std::string& image, const XmpDecision& decision) {
    set_up_exiv2();
    struct stat before {};
    if (::stat(image.c_str(), &before) != 0) return "cannot read " + image;
    // A copy of a read-only photo is read-only too; it is opened up for the write only.
    ::chmod(image.c_str(), (before.st_mode & 07777) | S_IWUSR);
    std::string error;
    try {
        Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(image);
        file->readMetadata();
        apply_decision(file->xmpData(), decision);
        file->writeMetadata();
    } catch (const std::exception& e) {
        error = "cannot write XMP into " + image + ": " + e.what();
    } catch (...) {
        error = "cannot write XMP into " + image;
    }
    ::chmod(image.c_str(), before.st_mode & 07777);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    if (::utimensat(AT_FDCWD, image.c_str(), times, 0) != 0 && error.empty()) {
        error = "cannot set the times of " + image;
    }
    return error;
}

std::string write_decision_sidecar(const std::string& sidecar, const XmpDecision& decision) {
    set_up_exiv2();
    try {
        Exiv2::XmpData xmp;
        std::error_code ec;
        if (fs::exists(sidecar, ec)) {
            if (std::string error = parse_sidecar(sidecar, xmp); !error.empty()) return error;
        }
        apply_decision(xmp, decision);
        std::string packet;
        if (Exiv2::XmpParser::encode(packet, xmp) != 0) return "cannot encode the XMP for " + sidecar;
        std::string error;
        if (!write_file_atomically(sidecar, packet, error)) return "cannot write " + sidecar + ": " + error;
        return {};
    } catch (const std::exception& e) {
        return "cannot write " + sidecar + ": " + e.what();
    }
}

std::optional<long> sidecar_rating(const std::string& sidecar, std::string& error) {
    set_up_exiv2();
    error.clear();
    try {
        Exiv2::XmpData xmp;
        error = parse_sidecar(sidecar, xmp);
        if (!error.empty()) return std::nullopt;
        auto found = xmp.findKey(Exiv2::XmpKey(RATING_KEY));
        if (found == xmp.end()) return std::nullopt;
        const std::string text = found->toString();
        try {
            std::size_t used = 0;
            const long rating = std::stol(text, &used);
            if (used == text.size()) return rating;
        } catch (const std::exception&) {
        }
        return std::nullopt;
    } catch (const std::exception& e) {
        error = "cannot read " + sidecar + ": " + e.what();
        return std::nullopt;
    }
}

}  // namespace orvanta
