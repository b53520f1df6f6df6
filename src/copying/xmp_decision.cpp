#include "copying/xmp_decision.h"

#include <algorithm>
#include <cerrno>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <system_error>

#include "copying/destination_folder.h"
#include "copying/exiv2_lock.h"
#include "utils/file_operations.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

constexpr const char* SUBJECT_KEY = "Xmp.dc.subject";
constexpr const char* HIERARCHICAL_KEY = "Xmp.lr.hierarchicalSubject";
constexpr const char* LABEL_KEY = "Xmp.xmp.Label";
constexpr const char* RATING_KEY = "Xmp.xmp.Rating";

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

// Flags for every packet written: compact, without the whitespace that only pads it.
constexpr auto PACKET_FORMAT = Exiv2::XmpParser::useCompactFormat | Exiv2::XmpParser::omitAllFormatting;

// Parses a sidecar's text (none: a new sidecar); the caller holds the exiv2 lock.
std::string parse_sidecar(const std::string& text, const std::string& shown, Exiv2::XmpData& xmp) {
    if (Exiv2::XmpParser::decode(xmp, text) != 0) return "the sidecar " + shown + " is damaged";
    return {};
}

// Reads the sidecar at `path` (folder followed, name not); true when there is one.
bool read_sidecar(const std::string& path, std::string& text, std::string& error) {
    const fs::path sidecar(path);
    const FileHandle folder = open_folder(sidecar.parent_path().string(), error);
    if (!folder.valid()) return false;
    return read_sidecar_at(folder.get(), sidecar.filename().string(), path, text, error);
}

}  // namespace

std::vector<std::string> reason_names(const ReviewReasons& reasons) {
    std::vector<std::string> names;
    if (reasons.blurry) names.emplace_back("Blurry");
    if (reasons.focus_missed) names.emplace_back("Focus missed on the faces");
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

std::string embed_decision(const std::string& image, const std::string& name, const XmpDecision& decision,
                           std::string& with_decision) {
    with_decision.clear();
    if (image.size() > MAX_EMBEDDING_BYTES) return "the photo " + name + " is too large to write its decision into";
    std::string packet;
    try {
        const auto hold = lock_exiv2();
        Exiv2::Image::AutoPtr file =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(image.data()), static_cast<long>(image.size()));
        file->readMetadata();
        apply_decision(file->xmpData(), decision);
        if (Exiv2::XmpParser::encode(packet, file->xmpData(), PACKET_FORMAT) != 0 || packet.empty())
            return "cannot encode the XMP for " + name;
        file->setXmpPacket(packet);
        file->writeXmpFromPacket(true);
        file->writeMetadata();
        Exiv2::BasicIo& io = file->io();
        if (io.open() != 0) return "cannot write XMP into " + name;
        with_decision.assign(reinterpret_cast<const char*>(io.mmap()), static_cast<std::size_t>(io.size()));
        io.munmap();
        io.close();
    } catch (const std::exception& e) {
        with_decision.clear();
        return "cannot write XMP into " + name + ": " + e.what();
    }
    if (with_decision.find(packet) == std::string::npos) {
        with_decision.clear();
        return "the XMP did not reach " + name;
    }
    return {};
}

std::string write_decision_sidecar_at(int folder_fd, const std::string& name, const std::string& shown,
                                      const XmpDecision& decision) {
    std::string text;
    std::string error;
    const bool there = read_sidecar_at(folder_fd, name, shown, text, error);
    if (!error.empty()) return error;
    std::string packet;
    try {
        const auto hold = lock_exiv2();
        Exiv2::XmpData xmp;
        if (there) {
            if (std::string damaged = parse_sidecar(text, shown, xmp); !damaged.empty()) return damaged;
        }
        apply_decision(xmp, decision);
        if (Exiv2::XmpParser::encode(packet, xmp) != 0 || packet.empty()) return "cannot encode the XMP for " + shown;
    } catch (const std::exception& e) {
        return "cannot write " + shown + ": " + e.what();
    }
    return replace_sidecar_at(folder_fd, name, shown, packet);
}

std::string write_decision_sidecar(const std::string& sidecar, const XmpDecision& decision) {
    const fs::path path(sidecar);
    std::string error;
    const FileHandle folder = open_folder(path.parent_path().string(), error);
    if (!folder.valid()) return error;
    return write_decision_sidecar_at(folder.get(), path.filename().string(), sidecar, decision);
}

std::optional<long> sidecar_rating(const std::string& sidecar, std::string& error) {
    std::string text;
    if (!read_sidecar(sidecar, text, error)) {
        if (error.empty()) error = "cannot read " + sidecar + ": " + system_text(ENOENT);
        return std::nullopt;
    }
    try {
        const auto hold = lock_exiv2();
        Exiv2::XmpData xmp;
        error = parse_sidecar(text, sidecar, xmp);
        if (!error.empty()) return std::nullopt;
        auto found = xmp.findKey(Exiv2::XmpKey(RATING_KEY));
        if (found == xmp.end()) return std::nullopt;
        const std::string value = found->toString();
        try {
            std::size_t used = 0;
            const long rating = std::stol(value, &used);
            if (used == value.size()) return rating;
        } catch (const std::exception&) {
        }
        return std::nullopt;
    } catch (const std::exception& e) {
        error = "cannot read " + sidecar + ": " + e.what();
        return std::nullopt;
    }
}

}  // namespace orvanta
