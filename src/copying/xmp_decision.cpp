/*
 * Merges a decision (album, review reasons, rejection) into XMP, either inside an image held in
 * memory or in a sidecar file. Both paths meet in apply_decision, which edits the parsed
 * properties. embed_decision then writes the result back through exiv2 and returns the new bytes,
 * while write_decision_sidecar_at encodes a packet and replaces the sidecar with it. exiv2 is used
 * under the lock from lock_exiv2, and the helpers in the unnamed namespace rely on their caller
 * holding it.
 */
#include "copying/xmp_decision.h"

#include <algorithm>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <functional>
#include <system_error>

#include "copying/destination_folder.h"
#include "copying/exiv2_lock.h"
#include "utils/file_operations.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

constexpr const char* SUBJECT_KEY = "Xmp.dc.subject";
constexpr const char* HIERARCHICAL_KEY = "Xmp.lr.hierarchicalSubject";
constexpr const char* RATING_KEY = "Xmp.xmp.Rating";

// Adds `words` to the bag under `key`, after the words it holds, each once.
void add_to_bag(Exiv2::XmpData& xmp, const char* key, const std::vector<std::string>& words) {
    // Without this return, a decision with no words would still rewrite the bag, or create an
    // empty one.
    if (words.empty()) return;
    const Exiv2::XmpKey bag_key(key);
    std::vector<std::string> kept;
    auto found = xmp.findKey(bag_key);
    if (found != xmp.end()) {
        for (long i = 0; i < found->count(); ++i) kept.push_back(found->toString(i));
        // The old entry has to go before the rebuilt one is added, since add appends a second
        // entry under the same key instead of replacing. The words are copied out first because
        // erase invalidates the iterator.
        xmp.erase(found);
    }
    for (const std::string& word : words) {
        // Only new words are checked. A bag of A, A given A and B becomes A, A, B: repeats that
        // were already there stay.
        if (std::find(kept.begin(), kept.end(), word) == kept.end()) kept.push_back(word);
    }
    Exiv2::Value::AutoPtr bag = Exiv2::Value::create(Exiv2::xmpBag);
    for (const std::string& word : kept) bag->read(word);
    xmp.add(bag_key, bag.get());
}

// Where a rejection keeps the rating it replaced, so that a later selection
// gives it back and a -1 there is known to be ours.
constexpr const char* ORVANTA_NAMESPACE = "http://orvanta.org/xmp/1.0/";
constexpr const char* RATING_BEFORE_KEY = "Xmp.orvanta.RatingBeforeRejection";
// Review reasons stood in the flat list as "Orvanta|Review|<reason>" once; they
// are hierarchical keywords and leave that list when it is written again.
constexpr const char* OWN_HIERARCHY = "Orvanta|";

// Has to run before a key with the orvanta prefix is built, because exiv2 throws on an unknown
// prefix. The flag is a plain bool, so callers must hold the exiv2 lock.
void register_namespace() {
    static bool registered = false;
    if (registered) return;
    Exiv2::XmpProperties::registerNs(ORVANTA_NAMESPACE, "orvanta");
    registered = true;
}

// Rebuilds the bag from the words that `drop` does not match, in their order. When none is left
// the property disappears instead of staying as an empty bag.
void remove_from_bag(Exiv2::XmpData& xmp, const char* key,
                     const std::function<bool(const std::string&)>& drop) {
    auto found = xmp.findKey(Exiv2::XmpKey(key));
    if (found == xmp.end()) return;
    std::vector<std::string> kept;
    for (long i = 0; i < found->count(); ++i) {
        if (!drop(found->toString(i))) kept.push_back(found->toString(i));
    }
    // Equal counts mean nothing matched, so the property is left exactly as it was found.
    if (kept.size() == static_cast<std::size_t>(found->count())) return;
    xmp.erase(found);
    if (kept.empty()) return;
    Exiv2::Value::AutoPtr bag = Exiv2::Value::create(Exiv2::xmpBag);
    for (const std::string& word : kept) bag->read(word);
    xmp.add(Exiv2::XmpKey(key), bag.get());
}

// An absent property and one with empty text both give an empty string, so callers cannot tell
// them apart.
std::string text_of(const Exiv2::XmpData& xmp, const char* key) {
    auto found = xmp.findKey(Exiv2::XmpKey(key));
    return found == xmp.end() ? std::string() : found->toString();
}

void erase_key(Exiv2::XmpData& xmp, const char* key) {
    auto found = xmp.findKey(Exiv2::XmpKey(key));
    if (found != xmp.end()) xmp.erase(found);
}

// The label is the photographer's (a colour, a workflow word): it is neither
// written nor taken away. The rating is kept, but for the -1 that a rejection
// needs; a selection takes a -1 away again and gives back what it replaced.
void apply_decision(Exiv2::XmpData& xmp, const XmpDecision& decision) {
    register_namespace();
    remove_from_bag(xmp, SUBJECT_KEY,
                    [](const std::string& word) { return word.starts_with(OWN_HIERARCHY); });
    add_to_bag(xmp, SUBJECT_KEY, subject_keywords(decision));
    add_to_bag(xmp, HIERARCHICAL_KEY, hierarchical_keywords(decision));
    const std::string rating = text_of(xmp, RATING_KEY);
    if (decision.rejected) {
        // Rejecting twice must not lose the stars: a rating of 4 is saved and becomes -1, and the
        // second pass sees -1 and leaves the saved 4 alone. A photo without a rating saves
        // nothing.
        if (!rating.empty() && rating != REJECTED_RATING) xmp[RATING_BEFORE_KEY] = rating;
        xmp[RATING_KEY] = REJECTED_RATING;
        return;
    }
    const std::string before = text_of(xmp, RATING_BEFORE_KEY);
    // The saved rating is dropped even when it is not used. If the rating was changed to 5 after
    // the rejection, the 5 stays and the old value cannot return later.
    erase_key(xmp, RATING_BEFORE_KEY);
    if (rating != REJECTED_RATING) return;
    // With 4 saved, -1 turns back into 4; with nothing saved the rating is removed altogether.
    if (before.empty())
        erase_key(xmp, RATING_KEY);
    else
        xmp[RATING_KEY] = before;
}

// Flags for every packet written: compact, without the whitespace that only pads it.
constexpr auto PACKET_FORMAT = Exiv2::XmpParser::useCompactFormat | Exiv2::XmpParser::omitAllFormatting;

// Parses a sidecar's text (none: a new sidecar); the caller holds the exiv2 lock.
std::string parse_sidecar(const std::string& text, const std::string& shown, Exiv2::XmpData& xmp) {
    if (Exiv2::XmpParser::decode(xmp, text) != 0) return "the sidecar " + shown + " is damaged";
    return {};
}

}  // namespace

// The order is fixed, and closed_faces is a count that yields one name however many faces it
// covers.
std::vector<std::string> reason_names(const ReviewReasons& reasons) {
    std::vector<std::string> names;
    if (reasons.blurry) names.emplace_back("Blurry");
    if (reasons.focus_missed) names.emplace_back("Focus missed on the faces");
    if (reasons.closed_faces > 0) names.emplace_back("Eyes closed");
    return names;
}

// Does not look at `rejected`: a rejected decision stays without an album keyword only because its
// album is empty. The same holds for subject_keywords.
std::vector<std::string> hierarchical_keywords(const XmpDecision& decision) {
    std::vector<std::string> words;
    if (!decision.album.empty()) words.push_back("Orvanta|" + decision.album);
    for (const std::string& reason : decision.reasons) words.push_back("Orvanta|Review|" + reason);
    return words;
}

std::vector<std::string> subject_keywords(const XmpDecision& decision) {
    std::vector<std::string> words;
    if (!decision.album.empty()) words.push_back(decision.album);
    for (const std::string& reason : decision.reasons) words.push_back(reason);
    return words;
}

std::string sidecar_path_for(const std::string& file) { return file + ".xmp"; }

// Only the last ending is exchanged: "a.b.dng" gives "a.b.xmp".
std::string stem_sidecar_path_for(const std::string& file) {
    return fs::path(file).replace_extension(".xmp").string();
}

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
    // Checked before exiv2 sees the data; the limit also keeps the size within a long in the call
    // below, even where long has 32 bits.
    if (image.size() > MAX_EMBEDDING_BYTES) return "the photo " + name + " is too large to write its decision into";
    std::string packet;
    try {
        // Declared before the image, so it is destroyed after it, and exiv2 has let go of the file
        // before the lock is released.
        const auto hold = lock_exiv2();
        Exiv2::Image::AutoPtr file =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(image.data()), static_cast<long>(image.size()));
        file->readMetadata();
        apply_decision(file->xmpData(), decision);
        if (Exiv2::XmpParser::encode(packet, file->xmpData(), PACKET_FORMAT) != 0 || packet.empty())
            return "cannot encode the XMP for " + name;
        file->setXmpPacket(packet);
        // Makes writeMetadata store the packet as given instead of encoding the properties again;
        // the search at the end looks for these exact bytes.
        file->writeXmpFromPacket(true);
        file->writeMetadata();
        Exiv2::BasicIo& io = file->io();
        if (io.open() != 0) return "cannot write XMP into " + name;
        // The mapped bytes belong to exiv2's buffer, so they are copied before it is unmapped and
        // closed.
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
                                      const XmpDecision& decision, const std::string& fresh) {
    std::string text;
    std::string error;
    const bool there = read_sidecar_at(folder_fd, name, shown, text, error);
    // A false result can mean absent or unreadable, and only the error text separates them.
    // Testing it first keeps an unreadable sidecar from being replaced by `fresh`.
    if (!error.empty()) return error;
    if (!there) text = fresh;
    std::string packet;
    try {
        const auto hold = lock_exiv2();
        Exiv2::XmpData xmp;
        // An empty text starts from empty XMP and is not parsed. This also covers a sidecar that
        // exists but has no content, for which `fresh` is not used.
        if (!text.empty()) {
            if (std::string damaged = parse_sidecar(text, shown, xmp); !damaged.empty()) return damaged;
        }
        apply_decision(xmp, decision);
        if (Exiv2::XmpParser::encode(packet, xmp) != 0 || packet.empty())
            return "cannot encode the XMP for " + shown;
    } catch (const std::exception& e) {
        return "cannot write " + shown + ": " + e.what();
    }
    // Reached only with a complete packet, so every earlier failure leaves the sidecar untouched.
    // The exiv2 lock is already released here.
    return replace_sidecar_at(folder_fd, name, shown, packet);
}

std::string write_decision_sidecar(const std::string& sidecar, const XmpDecision& decision,
                                   const std::string& fresh) {
    const fs::path path(sidecar);
    std::string error;
    // The handle owns the descriptor and must live until the call below returns.
    const FileHandle folder = open_folder(path.parent_path().string(), error);
    if (!folder.valid()) return error;
    return write_decision_sidecar_at(folder.get(), path.filename().string(), sidecar, decision, fresh);
}

std::string embedded_xmp_packet(const std::string& photo, std::string& error) {
    error.clear();
    if (!is_regular_file(photo)) {
        error = "cannot read " + photo + ": not a regular file";
        return {};
    }
    try {
        const auto hold = lock_exiv2();
        Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(photo);
        file->readMetadata();
        // No XMP is not a failure: the packet and `error` both stay empty.
        if (file->xmpData().empty()) return {};
        std::string packet;
        if (Exiv2::XmpParser::encode(packet, file->xmpData()) != 0) {
            error = "cannot encode the XMP of " + photo;
            return {};
        }
        return packet;
    } catch (const std::exception& e) {
        error = "cannot read the XMP of " + photo + ": " + e.what();
        return {};
    }
}

}  // namespace orvanta
