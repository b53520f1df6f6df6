/*
 * Converts between the typed document and its JSON form, one known key at a time, and holds the
 * small list edits that other code shares. Reading starts from a default document and sends each
 * known key through assign_project_key, which checks the shape before it stores anything; other
 * keys are kept as raw JSON. Writing goes through project_key_value in the order of the key table.
 * The table and those two functions must therefore name the same keys.
 */
#include "model/project_data.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace orvanta {
namespace {

// Needs an array holding only strings, since the conversion of any other item throws; the callers
// test this with is_string_array first.
PhotoList to_photo_list(const OrderedJson& value) {
    PhotoList list;
    list.reserve(value.size());
    for (const auto& item : value) list.push_back(item.get<std::string>());
    return list;
}

std::string shape_error(const std::string& key, const char* expected) {
    return "\"" + key + "\" must be " + expected;
}

// Like the other assign helpers, writes `field` only after the value has passed its check, which
// is how a refused value leaves the document as it was.
bool assign_string(std::string& field, const std::string& key, const OrderedJson& value, std::string& error) {
    if (!value.is_string()) {
        error = shape_error(key, "a string");
        return false;
    }
    field = value.get<std::string>();
    return true;
}

bool assign_list(PhotoList& field, const std::string& key, const OrderedJson& value, std::string& error) {
    if (!is_string_array(value)) {
        error = shape_error(key, "a list of strings");
        return false;
    }
    field = to_photo_list(value);
    return true;
}

bool assign_albums(AlbumList& field, const OrderedJson& value, std::string& error) {
    if (!value.is_object()) {
        error = shape_error("albums", "an object whose values are lists of strings");
        return false;
    }
    // Collected aside and moved in at the end: if the third album is malformed, the first two must
    // not have replaced the current ones already.
    AlbumList albums;
    albums.reserve(value.size());
    for (const auto& [name, photos] : value.items()) {
        if (!is_string_array(photos)) {
            error = "album \"" + name + "\" must be a list of strings";
            return false;
        }
        albums.push_back(Album{name, to_photo_list(photos)});
    }
    field = std::move(albums);
    return true;
}

bool assign_index(std::int64_t& field, const OrderedJson& value, std::string& error) {
    // A JSON integer may be held as unsigned, and one above the signed maximum would change its
    // value in the conversion. 9223372036854775807 is accepted, 9223372036854775808 is refused,
    // and so is 5.0, which is not an integer type.
    const bool fits = value.is_number_integer() &&
                      (!value.is_number_unsigned() ||
                       value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()));
    if (!fits) {
        error = shape_error("last_index", "an integer");
        return false;
    }
    field = value.get<std::int64_t>();
    return true;
}

OrderedJson albums_to_json(const AlbumList& albums) {
    OrderedJson object = OrderedJson::object();
    for (const auto& album : albums) object[album.name] = album.photos;
    return object;
}

void remove_repeats(PhotoList& list) {
    if (list.size() < 2) return;
    std::unordered_set<std::string> seen;
    seen.reserve(list.size());
    // insert reports false for a photo seen before, so [a, b, a, c, b] becomes [a, b, c]. The set
    // is captured by reference because the algorithm may copy its predicate, and the copies must
    // share what was seen.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&seen](const std::string& photo) { return !seen.insert(photo).second; }),
               list.end());
}

}  // namespace

// A key added here also needs a branch in assign_project_key and in project_key_value;
// project_data_to_json dereferences the latter's result for each entry without testing it.
const std::vector<std::string>& project_known_keys() {
    static const std::vector<std::string> keys = {
        "source_directory", "destination_directory", "last_index", "rejected",
        "review_required",  "analyzed_photos",       "albums",     "active_album"};
    return keys;
}

bool assign_project_key(ProjectData& data, const std::string& key, const OrderedJson& value,
                        std::string& error) {
    if (key == "source_directory") return assign_string(data.source_directory, key, value, error);
    if (key == "destination_directory") return assign_string(data.destination_directory, key, value, error);
    if (key == "last_index") return assign_index(data.last_index, value, error);
    if (key == "rejected") return assign_list(data.rejected, key, value, error);
    if (key == "review_required") return assign_list(data.review_required, key, value, error);
    if (key == "analyzed_photos") return assign_list(data.analyzed_photos, key, value, error);
    if (key == "albums") return assign_albums(data.albums, value, error);
    if (key == "active_album") {
        // An absent choice is written as null by some editors; it means "none yet".
        if (value.is_null()) {
            // ProjectManager::load_project replaces this empty name with that of the first album,
            // if there is one.
            data.active_album.clear();
            return true;
        }
        return assign_string(data.active_album, key, value, error);
    }
    error = "\"" + key + "\" is not a project key";
    return false;
}

// The empty result doubles as the test for an unknown key, on which ProjectManager::get and set
// rely.
std::optional<OrderedJson> project_key_value(const ProjectData& data, const std::string& key) {
    if (key == "source_directory") return OrderedJson(data.source_directory);
    if (key == "destination_directory") return OrderedJson(data.destination_directory);
    if (key == "last_index") return OrderedJson(data.last_index);
    if (key == "rejected") return OrderedJson(data.rejected);
    if (key == "review_required") return OrderedJson(data.review_required);
    if (key == "analyzed_photos") return OrderedJson(data.analyzed_photos);
    if (key == "albums") return albums_to_json(data.albums);
    if (key == "active_album") return OrderedJson(data.active_album);
    return std::nullopt;
}

std::optional<ProjectData> project_data_from_json(const OrderedJson& parsed, std::string& error) {
    if (!parsed.is_object()) {
        error = "the top level is not a JSON object";
        return std::nullopt;
    }
    const auto& known = project_known_keys();
    // Keys absent from the file keep their defaults: without "albums" the document has the default
    // album, while an empty "albums" object leaves it with none.
    ProjectData data;
    for (const auto& [key, value] : parsed.items()) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            data.unknown_keys[key] = value;
        } else if (!assign_project_key(data, key, value, error)) {
            // The partly filled document is dropped here, so the caller sees either a complete
            // document or none.
            return std::nullopt;
        }
    }
    return data;
}

OrderedJson project_data_to_json(const ProjectData& data) {
    OrderedJson document = OrderedJson::object();
    for (const auto& key : project_known_keys()) document[key] = *project_key_value(data, key);
    for (const auto& [key, value] : data.unknown_keys.items()) document[key] = value;
    return document;
}

void remove_repeated_photos(ProjectData& data) {
    remove_repeats(data.rejected);
    remove_repeats(data.review_required);
    remove_repeats(data.analyzed_photos);
    for (auto& album : data.albums) remove_repeats(album.photos);
}

bool erase_all(PhotoList& list, const std::string& photo) {
    return std::erase(list, photo) > 0;
}

bool erase_first(PhotoList& list, const std::string& photo) {
    const auto at = std::find(list.begin(), list.end(), photo);
    if (at == list.end()) return false;
    list.erase(at);
    return true;
}

}  // namespace orvanta
