#pragma once
// The one open project: the document in memory, the file it is bound to, and the
// answers to "is this photo selected / rejected / flagged / pending".
//
// Owned by the main window, which hands the same object to every controller and
// view; it is refilled, never replaced. Used on the user-interface thread only
// (no lock). Lists and albums returned by reference are the document's own:
// read them, don't keep them across a change. The only topic published here is
// "ui.refresh", at the end of a successful load_project.
//
// Every change of the document counts as a revision and is told to the change
// listener (continuous saving hangs there); the revision last written to the
// bound file is remembered, so that unsaved changes can be told from none.
//
// Photos are compared as exact strings. Two caches sit beside the document — the
// set of selected photos and the pending list — and every change of a photo list
// or of the albums drops both.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/document_changes.h"
#include "model/photo_places.h"
#include "model/project_data.h"
#include "model/undo_history.h"

namespace orvanta {

// Says of a photo whose file is gone whether it still counts as there.
using MissingFilter = std::function<bool(const std::string& photo)>;

class ProjectManager {
public:
    ProjectManager() = default;

    // A fresh document with the eight keys and their defaults.
    static OrderedJson get_default_data();

    const std::string& project_path() const { return _project_path; }
    // Binds the document to another file; nothing of it counts as saved there yet.
    void set_project_path(const std::string& path);

    // Called on the user-interface thread after every change of the document,
    // including a load, a reset and a new project, with the change itself: made
    // on an equal copy of the document, it makes the copy equal again (a load,
    // a reset or a new project hands over the whole new document).
    using ChangeListener = std::function<void(const DocumentChange&)>;
    void set_change_listener(ChangeListener listener) { _change_listener = std::move(listener); }
    // Called on the user-interface thread after the document was replaced (a
    // load, a new project, a reset, a restored copy: `replaced` true) or bound
    // to another file (`replaced` false), once project_path() tells the new file.
    using BindingListener = std::function<void(bool replaced)>;
    void set_binding_listener(BindingListener listener) { _binding_listener = std::move(listener); }
    // Grows with every change. Together with the document id (which changes
    // whenever the document is replaced or rebound) it names one state of the
    // document, so that a save finished in the background can be matched to it.
    std::uint64_t revision() const { return _revision; }
    std::uint64_t document_id() const { return _document_id; }
    // Whether the document holds changes that its file (or, unbound, no file) lacks.
    bool has_unsaved_changes() const { return _saved_revision != _revision; }
    // Records that `revision` of document `document_id` reached the bound file;
    // a result for an older revision or another document changes nothing.
    void mark_saved(std::uint64_t document_id, std::uint64_t revision);
    // The document itself, for a snapshot to be written elsewhere.
    const ProjectData& data() const { return _data; }
    // The steps the user can take back; emptied whenever the document is replaced.
    UndoHistory& undo_history() { return _history; }

    // Unbinds from any file and starts afresh with `source_directory`. Writes nothing.
    void new_project(const std::string& source_directory);
    // Replaces the document with the file's. On failure (unreadable, not JSON, a
    // byte-order mark, invalid UTF-8, a wrong shape) logs an error and keeps
    // everything as it was.
    // `error`, when given, receives the reason of a failure.
    bool load_project(const std::string& path, std::string* error = nullptr);
    // Replaces the bound file in one step; false when unbound or when writing fails
    // (the old file then stays as it was; `error`, when given, says why).
    bool save_project(std::string* error = nullptr);
    // The same through another writer of the file (one that guards it): true
    // when `write` wrote the document to `path`, false with `error` set when not.
    using FileWriter =
        std::function<bool(const std::string& path, const ProjectData& data, std::string& error)>;
    bool save_project_with(const FileWriter& write, std::string* error = nullptr);
    // Takes a document that was kept for recovery: bound to no file, and all of it
    // unsaved.
    void restore_unbound(ProjectData data);

    // The file side of load and save, usable on any thread. Reading refuses what
    // load_project refuses and drops repeated photos; writing is one atomic step.
    static std::optional<ProjectData> read_project_file(const std::string& path, std::string& error);
    static bool write_project_file(const std::string& path, const ProjectData& data, std::string& error);
    // Unbinds from any file and starts afresh.
    void reset_data();

    // Any key's value, or `default_value` when the document has no such key.
    OrderedJson get(const std::string& key, const OrderedJson& default_value = nullptr) const;
    // Stores a value. A known key given a value of the wrong shape is refused with
    // a warning and false. `silent` is accepted for callers'
    // clarity and changes nothing.
    bool set(const std::string& key, const OrderedJson& value, bool silent = false);
    // Appends `item` unless present (a missing list is created). A key holding
    // something other than a list is left alone with a warning.
    void add_to_list(const std::string& list_name, const std::string& item, bool silent = false);
    // Removes the first occurrence of `item`; nothing when absent.
    void remove_from_list(const std::string& list_name, const std::string& item);

    const std::string& source_directory() const { return _data.source_directory; }
    void set_source_directory(const std::string& folder);
    const std::string& destination_directory() const { return _data.destination_directory; }
    void set_destination_directory(const std::string& folder);

    const PhotoList& rejected_photos() const { return _data.rejected; }
    const PhotoList& review_required_photos() const { return _data.review_required; }
    const PhotoList& analyzed_photos() const { return _data.analyzed_photos; }
    // Forgets what the analysis found; albums and rejections stay.
    void reset_analysis();
    // Stores a part of an analysis run's results as one change (see
    // store_analysis_batch): one revision, one queued change for the saving,
    // whatever the number of photos.
    void store_analysis(AnalysisBatch batch);

    const AlbumList& albums() const { return _data.albums; }
    std::vector<std::string> album_names() const;
    void add_album(const std::string& name);
    // Deletes the album with its photos; guards no name and leaves the active album alone.
    void remove_album(const std::string& name);
    // Puts an album (back) at a position of the album order, clamped; nothing when
    // an album of that name exists.
    void insert_album(std::size_t index, Album album);
    // The album's position in the album order, if there is such an album.
    std::optional<std::size_t> album_index(const std::string& name) const;
    // Moves an existing album to a position of the album order, clamped.
    void move_album(const std::string& name, std::size_t index);
    // (success, message). A renamed album moves to the end of the album order.
    std::pair<bool, std::string> edit_album_name(const std::string& old_name, const std::string& new_name);
    // The album's photos, or an empty list when there is no such album.
    const PhotoList& get_album_photos(const std::string& name) const;
    // Not checked against the albums: the album controller repairs a dangling name.
    const std::string& active_album() const { return _data.active_album; }
    void set_active_album(const std::string& name);
    const PhotoList& active_album_photos() const { return get_album_photos(_data.active_album); }

    const std::unordered_set<std::string>& all_selected_photos() const;
    bool is_selected(const std::string& photo_path) const;
    // The photos of `all_photos` in no album, not rejected and not flagged, in
    // `all_photos`' order.
    const PhotoList& get_pending_photos(const PhotoList& all_photos) const;
    // How many photos of a scan get_pending_photos would list, given the scan's
    // photos as an index (a scan names each photo once). Counted from the decided
    // photos rather than by walking the whole scan, so that the statistics after
    // each decision in a folder of 100,000 photos stay cheap.
    std::size_t count_pending(const PhotoIndex& scan) const;

    // Moves the photos to the end of the album, out of every other album, out of
    // "rejected" and "review_required". Nothing at all when the album is missing.
    void add_selected_photos_2_album(const std::string& name, const PhotoList& photos);
    void add_selected_photo_2_album(const std::string& name, const std::string& photo);
    void add_active_album_photo(const std::string& photo);
    void add_selected_photos_2_active_album(const PhotoList& photos);

    void remove_album_photo(const std::string& name, const std::string& photo);
    void remove_album_photos(const std::string& name, const PhotoList& photos);
    void remove_active_album_photo(const std::string& photo);
    void remove_active_album_photos(const PhotoList& photos);
    void remove_photo_from_all_albums(const std::string& photo);

    // Takes the photo out of every album and "review_required" and appends it to
    // "rejected" unless it is there already.
    void add_rejected_photo(const std::string& photo);
    // The same for many photos in one pass, in the given order.
    void add_rejected_photos(const PhotoList& photos);
    // Rejections read from the photos' own XMP (other programs' decisions):
    // what the files already say is no unsaved work, so a document without
    // unsaved changes stays so.
    void add_rejections_found(const PhotoList& photos);

    // Removes the photos whose file does not exist: an entry found in
    // `all_photos_on_disk` (the last scan) is kept without a look, any other only
    // when its file is on disk. Returns the number of entries removed over all
    // lists and albums; `removed`, when given, receives their places.
    // A photo whose file is gone but which `still_there` (when given) says true
    // of is kept as well.
    std::size_t clean_missing_photos(const PhotoList& all_photos_on_disk, PhotoPlaces* removed = nullptr,
                                     const MissingFilter& still_there = {});

    // Takes the photos out of every list and album, "analyzed_photos" included.
    void forget_photos(const PhotoList& photos);
    // Where the photos stand now, and putting them back there (see photo_places.h).
    PhotoPlaces places_of(const PhotoList& photos, bool with_analysis = false) const;
    void restore_places(const PhotoPlaces& places);

private:
    void _drop_caches();
    // Makes the change on the document; when it changed anything, counts it and
    // tells the listener (list and album changes drop the caches).
    bool _change(const DocumentChange& change, bool drops_caches = true);
    // Counts a change already made on the document, as `change` makes it.
    void _changed(const DocumentChange& change, bool drops_caches = true);
    // The whole document was replaced: a new document id; it matches its file
    // when it was just read from it (or there is nothing to save).
    void _replaced_document(bool matches_file);
    Album* _find_album(const std::string& name);
    const Album* _find_album(const std::string& name) const;

    ProjectData _data;
    UndoHistory _history;
    std::string _project_path;
    ChangeListener _change_listener;
    BindingListener _binding_listener;
    std::uint64_t _revision = 0;
    std::optional<std::uint64_t> _saved_revision = 0;  // none: nothing of it is in the file
    std::uint64_t _document_id = 0;
    mutable std::optional<std::unordered_set<std::string>> _selected_cache;
    mutable std::optional<PhotoList> _pending_cache;
    mutable PhotoList _pending_for;
};

}  // namespace orvanta
