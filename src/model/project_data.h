#pragma once
// The project document as typed data, and its conversion from and to JSON.
//
// A project file is one JSON object with eight known keys; every other key is
// kept, in file order, as it was read. Reading is strict about the shape of the
// known keys: a file whose known keys hold values of the wrong kind is refused as
// a whole rather than half-loaded, so the caller can keep the document it has.
// Plain functions on values; any thread may call them on data it owns.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "events.h"
#include "utils/json_text.h"

namespace orvanta {

struct Album {
    std::string name;
    PhotoList photos;
};

// Albums in album order: the order of creation, a renamed album last.
using AlbumList = std::vector<Album>;

// The album every project starts with, and the one the album block never deletes.
inline constexpr const char* DEFAULT_ALBUM = "Default";

struct ProjectData {
    std::string source_directory;
    std::string destination_directory;
    std::int64_t last_index = -1;
    PhotoList rejected;
    PhotoList review_required;
    PhotoList analyzed_photos;
    AlbumList albums{Album{DEFAULT_ALBUM, {}}};
    std::string active_album = DEFAULT_ALBUM;
    // The keys this program does not know, in the order they were read.
    OrderedJson unknown_keys = OrderedJson::object();
};

// The eight known keys in the order in which they are written.
const std::vector<std::string>& project_known_keys();

// Stores `value` under the known key `key`. Returns false with `error` set when
// `key` is not a known key or the value has the wrong shape; `data` is then
// unchanged. A null "active_album" is stored as an empty name.
bool assign_project_key(ProjectData& data, const std::string& key, const OrderedJson& value,
                        std::string& error);

// The value of a known key as JSON; nothing for any other key.
std::optional<OrderedJson> project_key_value(const ProjectData& data, const std::string& key);

// A fresh default document overwritten, key by key, by the top-level keys of
// `parsed`. Returns nothing with `error` set when `parsed` is not an object or a
// known key holds a value of the wrong shape.
std::optional<ProjectData> project_data_from_json(const OrderedJson& parsed, std::string& error);

// The whole document: the known keys in table order, then the unknown ones.
OrderedJson project_data_to_json(const ProjectData& data);

// Drops later repetitions from the three photo lists and from every album,
// keeping first occurrences in their order.
void remove_repeated_photos(ProjectData& data);

// Removes every occurrence of `photo`; returns whether any was removed.
bool erase_all(PhotoList& list, const std::string& photo);
// Removes the first occurrence of `photo`; returns whether there was one.
bool erase_first(PhotoList& list, const std::string& photo);

}  // namespace orvanta
