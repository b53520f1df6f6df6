#include "model/project_manager.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <unordered_map>

#include "utils/json_text.h"
#include "utils/logger.h"

namespace orvanta {
namespace {

const PhotoList EMPTY_LIST;

std::string joined_names(const AlbumList& albums) {
    std::string text;
    for (const auto& album : albums) {
        if (!text.empty()) text += ", ";
        text += album.name;
    }
    return text;
}

void erase_members(PhotoList& list, const std::unordered_set<std::string>& photos) {
    std::erase_if(list, [&photos](const std::string& photo) { return photos.count(photo) > 0; });
}

// Whether the file of a photo is known to be gone. A photo the scan saw is
// there; any other is looked up on disk (it may lie outside the source folder).
// When the lookup itself fails, the photo is not called missing.
class MissingFiles {
public:
    explicit MissingFiles(const PhotoList& scanned) : _scanned(scanned.begin(), scanned.end()) {}

    bool operator()(const std::string& photo) {
        if (_scanned.count(photo) != 0) return false;
        auto [found, fresh] = _missing.try_emplace(photo, false);
        if (fresh) {
            std::error_code error;
            found->second = !std::filesystem::exists(photo, error) && !error;
        }
        return found->second;
    }

private:
    std::unordered_set<std::string> _scanned;
    std::unordered_map<std::string, bool> _missing;
};

// The photos in order, each once, at the place of its last mention: what
// handling them one after another would leave at the end of a list.
PhotoList last_mentions(const PhotoList& photos) {
    std::unordered_set<std::string> seen;
    PhotoList result;
    for (auto it = photos.rbegin(); it != photos.rend(); ++it) {
        if (seen.insert(*it).second) result.push_back(*it);
    }
    std::reverse(result.begin(), result.end());
    return result;
}

}  // namespace

OrderedJson ProjectManager::get_default_data() { return project_data_to_json(ProjectData{}); }

void ProjectManager::new_project(const std::string& source_directory) {
    _project_path.clear();
    _data = ProjectData{};
    _data.source_directory = source_directory;
    _replaced_document(true);
}

void ProjectManager::reset_data() {
    _project_path.clear();
    _data = ProjectData{};
    _replaced_document(true);
}

std::optional<ProjectData> ProjectManager::read_project_file(const std::string& path, std::string& error) {
    const JsonReadResult read = read_json_file(path);
    error = read.error;
    std::optional<ProjectData> loaded;
    if (read.status == JsonReadStatus::ok) loaded = project_data_from_json(read.value, error);
    if (loaded) remove_repeated_photos(*loaded);
    return loaded;
}

bool ProjectManager::write_project_file(const std::string& path, const ProjectData& data, std::string& error) {
    return write_json_file(path, project_data_to_json(data), error);
}

bool ProjectManager::load_project(const std::string& path, std::string* error_out) {
    std::string error;
    std::optional<ProjectData> loaded = read_project_file(path, error);
    if (!loaded) {
        log().error("Failed to load project from " + path + ": " + error);
        if (error_out) *error_out = error;
        return false;
    }
    _data = std::move(*loaded);
    _project_path = path;
    if (_data.active_album.empty()) _data.active_album = _data.albums.empty() ? "" : _data.albums.front().name;
    _replaced_document(true);
    log().info("Project loaded from " + path);
    log().info("Loaded albums: " + joined_names(_data.albums));
    AppEvents::ui_refresh();
    return true;
}

bool ProjectManager::save_project(std::string* error_out) {
    if (_project_path.empty()) return false;
    log().info("Saving project to " + _project_path + " with albums: " + joined_names(_data.albums));
    std::string error;
    if (!write_project_file(_project_path, _data, error)) {
        log().error("Failed to save project to " + _project_path + ": " + error);
        if (error_out) *error_out = error;
        return false;
    }
    _saved_revision = _revision;
    log().info("Project saved successfully.");
    return true;
}

void ProjectManager::restore_unbound(ProjectData data) {
    _project_path.clear();
    _data = std::move(data);
    _replaced_document(false);
}

void ProjectManager::mark_saved(std::uint64_t document_id, std::uint64_t revision) {
    if (document_id == _document_id && (!_saved_revision || revision > *_saved_revision)) {
        _saved_revision = revision;
    }
}

void ProjectManager::set_source_directory(const std::string& folder) {
    _data.source_directory = folder;
    _document_changed(false);
}

void ProjectManager::set_destination_directory(const std::string& folder) {
    _data.destination_directory = folder;
    _document_changed(false);
}

void ProjectManager::set_active_album(const std::string& name) {
    _data.active_album = name;
    _document_changed(false);
}

void ProjectManager::set_project_path(const std::string& path) {
    if (path == _project_path) return;
    _project_path = path;
    // Whatever was written belonged to the old file: the new one has it all to come.
    ++_document_id;
    _saved_revision.reset();
}

void ProjectManager::_replaced_document(bool matches_file) {
    _drop_caches();
    ++_document_id;
    ++_revision;
    _saved_revision = matches_file ? std::optional<std::uint64_t>(_revision) : std::nullopt;
    if (_change_listener) _change_listener();
}

void ProjectManager::_document_changed(bool drops_caches) {
    if (drops_caches) _drop_caches();
    ++_revision;
    if (_change_listener) _change_listener();
}

OrderedJson ProjectManager::get(const std::string& key, const OrderedJson& default_value) const {
    if (auto value = project_key_value(_data, key)) return *value;
    const auto it = _data.unknown_keys.find(key);
    return it != _data.unknown_keys.end() ? *it : default_value;
}

bool ProjectManager::set(const std::string& key, const OrderedJson& value, bool /*silent*/) {
    if (!project_key_value(_data, key)) {
        _data.unknown_keys[key] = value;
        _document_changed(false);
        return true;
    }
    std::string error;
    if (!assign_project_key(_data, key, value, error)) {
        log().warn("Project value not stored: " + error);
        return false;
    }
    // A whole list or album set replaced behind the operations' back must not
    // leave the caches answering from the old one.
    _document_changed(_known_list(key) || key == "albums");
    return true;
}

PhotoList* ProjectManager::_known_list(const std::string& list_name) {
    if (list_name == "rejected") return &_data.rejected;
    if (list_name == "review_required") return &_data.review_required;
    if (list_name == "analyzed_photos") return &_data.analyzed_photos;
    return nullptr;
}

void ProjectManager::add_to_list(const std::string& list_name, const std::string& item, bool /*silent*/) {
    if (PhotoList* list = _known_list(list_name)) {
        if (std::find(list->begin(), list->end(), item) != list->end()) return;
        list->push_back(item);
        _document_changed();
        return;
    }
    if (project_key_value(_data, list_name)) {
        log().warn("Project value \"" + list_name + "\" is not a list; \"" + item + "\" not added");
        return;
    }
    OrderedJson& list = _data.unknown_keys[list_name];
    if (list.is_null()) list = OrderedJson::array();
    if (!list.is_array()) {
        log().warn("Project value \"" + list_name + "\" is not a list; \"" + item + "\" not added");
        return;
    }
    if (std::find(list.begin(), list.end(), item) != list.end()) return;
    list.push_back(item);
    _document_changed();
}

void ProjectManager::remove_from_list(const std::string& list_name, const std::string& item) {
    if (PhotoList* list = _known_list(list_name)) {
        if (erase_first(*list, item)) _document_changed();
        return;
    }
    const auto it = _data.unknown_keys.find(list_name);
    if (it == _data.unknown_keys.end() || !it->is_array()) return;
    const auto at = std::find(it->begin(), it->end(), item);
    if (at == it->end()) return;
    it->erase(at);
    _document_changed();
}

void ProjectManager::reset_analysis() {
    _data.analyzed_photos.clear();
    _data.review_required.clear();
    _document_changed();
}

std::vector<std::string> ProjectManager::album_names() const {
    std::vector<std::string> names;
    names.reserve(_data.albums.size());
    for (const auto& album : _data.albums) names.push_back(album.name);
    return names;
}

Album* ProjectManager::_find_album(const std::string& name) {
    const auto it = std::find_if(_data.albums.begin(), _data.albums.end(),
                                 [&name](const Album& album) { return album.name == name; });
    return it == _data.albums.end() ? nullptr : &*it;
}

const Album* ProjectManager::_find_album(const std::string& name) const {
    return const_cast<ProjectManager*>(this)->_find_album(name);
}

void ProjectManager::add_album(const std::string& name) {
    if (_find_album(name)) return;
    _data.albums.push_back(Album{name, {}});
    _document_changed();
}

void ProjectManager::remove_album(const std::string& name) {
    const auto removed = std::erase_if(_data.albums, [&name](const Album& album) { return album.name == name; });
    if (removed > 0) _document_changed();
}

std::pair<bool, std::string> ProjectManager::edit_album_name(const std::string& old_name,
                                                             const std::string& new_name) {
    if (_find_album(new_name)) return {false, "Album: " + new_name + " already exist, choose different name"};
    Album* album = _find_album(old_name);
    if (!album) return {false, "Album: " + old_name + " does not exist"};
    Album renamed{new_name, std::move(album->photos)};
    remove_album(old_name);
    _data.albums.push_back(std::move(renamed));
    _document_changed();
    return {true, ""};
}

const PhotoList& ProjectManager::get_album_photos(const std::string& name) const {
    const Album* album = _find_album(name);
    return album ? album->photos : EMPTY_LIST;
}

const std::unordered_set<std::string>& ProjectManager::all_selected_photos() const {
    if (!_selected_cache) {
        std::unordered_set<std::string> selected;
        for (const auto& album : _data.albums) selected.insert(album.photos.begin(), album.photos.end());
        _selected_cache = std::move(selected);
    }
    return *_selected_cache;
}

bool ProjectManager::is_selected(const std::string& photo_path) const {
    return all_selected_photos().count(photo_path) > 0;
}

const PhotoList& ProjectManager::get_pending_photos(const PhotoList& all_photos) const {
    if (_pending_cache && _pending_for == all_photos) return *_pending_cache;
    const auto& selected = all_selected_photos();
    std::unordered_set<std::string> flagged(_data.rejected.begin(), _data.rejected.end());
    flagged.insert(_data.review_required.begin(), _data.review_required.end());
    PhotoList pending;
    for (const auto& photo : all_photos) {
        if (selected.count(photo) == 0 && flagged.count(photo) == 0) pending.push_back(photo);
    }
    _pending_for = all_photos;
    _pending_cache = std::move(pending);
    return *_pending_cache;
}

std::size_t ProjectManager::count_pending(const PhotoIndex& scan) const {
    // The selected photos are distinct already; a rejected or flagged photo may
    // also be selected, or be in both lists.
    const auto& selected = all_selected_photos();
    std::size_t decided = 0;
    for (const std::string& photo : selected) decided += scan.count(photo);
    PhotoIndex flagged;
    for (const PhotoList* list : {&_data.rejected, &_data.review_required}) {
        for (const std::string& photo : *list) {
            if (scan.count(photo) != 0 && selected.count(photo) == 0) flagged.insert(photo);
        }
    }
    return scan.size() - decided - flagged.size();
}

void ProjectManager::_remove_everywhere(const std::unordered_set<std::string>& photos, bool keep_rejected) {
    if (!keep_rejected) erase_members(_data.rejected, photos);
    erase_members(_data.review_required, photos);
    for (auto& album : _data.albums) erase_members(album.photos, photos);
}

void ProjectManager::add_selected_photos_2_album(const std::string& name, const PhotoList& photos) {
    if (!_find_album(name)) return;
    _remove_everywhere(std::unordered_set<std::string>(photos.begin(), photos.end()), false);
    PhotoList& target = _find_album(name)->photos;
    for (auto& photo : last_mentions(photos)) target.push_back(std::move(photo));
    _document_changed();
}

void ProjectManager::add_selected_photo_2_album(const std::string& name, const std::string& photo) {
    add_selected_photos_2_album(name, PhotoList{photo});
}

void ProjectManager::add_active_album_photo(const std::string& photo) {
    add_selected_photo_2_album(_data.active_album, photo);
}

void ProjectManager::add_selected_photos_2_active_album(const PhotoList& photos) {
    add_selected_photos_2_album(_data.active_album, photos);
}

void ProjectManager::remove_album_photo(const std::string& name, const std::string& photo) {
    Album* album = _find_album(name);
    if (album && erase_first(album->photos, photo)) _document_changed();
}

void ProjectManager::remove_active_album_photo(const std::string& photo) {
    remove_album_photo(_data.active_album, photo);
}

void ProjectManager::remove_active_album_photos(const PhotoList& photos) {
    Album* album = _find_album(_data.active_album);
    if (!album) return;
    // Each given photo takes away one occurrence, as if removed one by one.
    std::unordered_map<std::string, std::size_t> to_remove;
    for (const auto& photo : photos) ++to_remove[photo];
    const auto removed = std::erase_if(album->photos, [&to_remove](const std::string& photo) {
        const auto it = to_remove.find(photo);
        if (it == to_remove.end() || it->second == 0) return false;
        --it->second;
        return true;
    });
    if (removed > 0) _document_changed();
}

void ProjectManager::remove_photo_from_all_albums(const std::string& photo) {
    for (auto& album : _data.albums) erase_first(album.photos, photo);
    _document_changed();
}

void ProjectManager::add_rejected_photo(const std::string& photo) { add_rejected_photos(PhotoList{photo}); }

void ProjectManager::add_rejected_photos(const PhotoList& photos) {
    _remove_everywhere(std::unordered_set<std::string>(photos.begin(), photos.end()), true);
    std::unordered_set<std::string> rejected(_data.rejected.begin(), _data.rejected.end());
    for (const auto& photo : photos) {
        if (rejected.insert(photo).second) _data.rejected.push_back(photo);
    }
    _document_changed();
}

std::size_t ProjectManager::clean_missing_photos(const PhotoList& all_photos_on_disk) {
    MissingFiles missing(all_photos_on_disk);
    const auto drop_missing = [&missing](PhotoList& list) { return std::erase_if(list, std::ref(missing)); };
    std::size_t removed = drop_missing(_data.rejected);
    removed += drop_missing(_data.review_required);
    removed += drop_missing(_data.analyzed_photos);
    for (auto& album : _data.albums) removed += drop_missing(album.photos);
    if (removed > 0) _document_changed();
    return removed;
}

void ProjectManager::_drop_caches() {
    _selected_cache.reset();
    _pending_cache.reset();
    _pending_for.clear();
}

}  // namespace orvanta
