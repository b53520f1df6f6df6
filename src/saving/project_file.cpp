/*
 * Locks, reads and writes one project file while keeping track of which version of it this program
 * knows. open() takes the lock through the constructor and logs when it could not be had.
 * remember() stores a Version, such as one from current_version(), and write() compares the file
 * on disk with it before replacing anything. A successful write becomes the known version that the
 * next write is measured against. write() and remember() share _known and _diverged under _mutex,
 * and _changed_outside() relies on its caller holding it.
 */
#include "saving/project_file.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "utils/json_text.h"
#include "utils/logger.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

std::optional<std::string> read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    // An empty file gives an empty string: inserting no characters sets the fail state of content,
    // not of in.
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return content.str();
}

// std::hash promises equal results for equal text only within one run, so these values may be
// compared in memory but must not be stored.
std::size_t hash_of(const std::string& text) { return std::hash<std::string_view>{}(text); }

}  // namespace

std::optional<ProjectFile::Version> ProjectFile::current_version(const std::string& path) {
    Version version;
    // The state first: a change while the text is read then shows as a change.
    version.state = file_state(path);
    // A missing file is a valid version without state, its hash left at 0; nullopt is kept for
    // what is there but cannot be read as a file.
    if (!version.state) return version;
    if (!version.state->regular) return std::nullopt;
    const std::optional<std::string> text = read_text(path);
    if (!text) return std::nullopt;
    version.content_hash = hash_of(*text);
    return version;
}

std::shared_ptr<ProjectFile> ProjectFile::open(const std::string& path) {
    auto file = std::make_shared<ProjectFile>(path);
    switch (file->_lock.state()) {
        case LockFile::State::held:
            break;
        case LockFile::State::held_elsewhere: {
            const LockOwner& owner = file->_lock.owner();
            log().warn("The project " + path + " is open in another program (process " +
                       std::to_string(owner.pid) + " on " + owner.host + ", since " + owner.since +
                       "): it is read-only here");
            break;
        }
        case LockFile::State::unavailable:
            log().warn("The project " + path +
                       " cannot be locked against other programs: " + file->_lock.error());
            break;
    }
    return file;
}

// _path must stay declared before _lock: members are initialised in that order, and the lock is
// taken on _path because the parameter has been moved from.
ProjectFile::ProjectFile(std::string path) : _path(std::move(path)), _lock(LockFile::take(_path)) {}

ProjectFile::Access ProjectFile::access() const {
    switch (_lock.state()) {
        case LockFile::State::held:
            return Access::exclusive;
        case LockFile::State::held_elsewhere:
            return Access::read_only;
        case LockFile::State::unavailable:
            break;
    }
    return Access::unguarded;
}

void ProjectFile::remember(const Version& version) {
    std::lock_guard guard(_mutex);
    _known = version;
    // Only this ends a divergence; until then write() keeps refusing.
    _diverged = false;
}

bool ProjectFile::_changed_outside() const {
    if (!_known) return false;
    const std::optional<FileState> now = file_state(_path);
    if (!now) {
        if (_known->state)
            log().warn("The project file " + _path + " was removed meanwhile; it is written again");
        return false;
    }
    // Something that is no file (a folder put in its place) holds no one's
    // decisions: the write goes ahead and fails with the system's reason.
    if (!now->regular || (_known->state && *now == *_known->state)) return false;
    // No file existed when the version was taken, so one that stands here now came from elsewhere,
    // whatever its text.
    if (!_known->state) return true;
    const std::optional<std::string> text = read_text(_path);
    // A file that cannot be read counts as changed, since its text cannot be shown to be the known
    // one.
    return !text || hash_of(*text) != _known->content_hash;
}

ProjectFile::WriteOutcome ProjectFile::write(const ProjectData& data, std::string& error) {
    if (read_only()) {
        error = "the project is open in another program";
        return WriteOutcome::read_only;
    }
    std::lock_guard guard(_mutex);
    // _diverged is tested first, so a refusal stands even if the old content has since been put
    // back.
    if (_diverged || _changed_outside()) {
        _diverged = true;
        error = "the file was changed by another program after Orvanta last read or saved it";
        return WriteOutcome::changed_outside;
    }
    std::string text;
    try {
        text = dump_json_file_text(project_data_to_json(data));
    } catch (const std::exception& e) {
        error = e.what();
        return WriteOutcome::failed;
    }
    FileState written;
    if (!write_json_file_text(_path, text, error, &written)) return WriteOutcome::failed;
    // The hash comes from the text just written, which spares reading the file back.
    _known = Version{written, hash_of(text)};
    return WriteOutcome::written;
}

std::string ProjectFile::conflict_copy_path(const std::string& path) {
    const fs::path original(path);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[32];
    // No colons: the name must be valid on every file system a card or a share may use.
    std::strftime(when, sizeof when, "%Y-%m-%d %H-%M-%S", &local);
    const std::string stem = original.stem().string() + " (conflict " + when;
    // For trip.json the first name tried ends in ").json" after the time, the second in ",
    // 2).json", then ", 3).json", until one is free.
    for (int number = 1;; ++number) {
        const std::string suffix = number == 1 ? ")" : ", " + std::to_string(number) + ")";
        const fs::path candidate = original.parent_path() / (stem + suffix + original.extension().string());
        std::error_code ec;
        // symlink_status does not follow links, so a link whose target is gone still counts as a
        // taken name.
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate.string();
    }
}

}  // namespace orvanta
