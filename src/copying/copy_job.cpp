/*
 * Takes one job from its path check to a named file, returning at the first step that fails with
 * the reason in the result. The source is opened before the folder is made, the name is chosen and
 * claimed before the temporary is written, and sidecars come last because they follow the name the
 * copy really got.
 */
#include "copying/copy_job.h"

#include <filesystem>

#include "copying/copy_destination.h"
#include "copying/copy_hook.h"
#include "copying/copy_naming.h"
#include "copying/copy_sidecars.h"
#include "copying/destination_folder.h"
#include "copying/destination_locks.h"
#include "copying/file_copy.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

// Gives the written temporary the job's name, or the next usable one where a
// file appeared under it meanwhile. Sets the result's dest (and already_there
// when the file that appeared is the same picture); returns the error text.
std::string name_the_copy(TemporaryFile& temporary, int folder_fd, const CopyJob& job,
                          const SourceFile& source, CopyClaims& claims, NameChoice choice,
                          CopyJobResult& result) {
    // Each round ends or tries a later choice: if x.jpg is taken during the copy, choose_name
    // looks at number 1 again and either finds the same picture there or moves on, so that publish
    // tries "x (2).jpg".
    while (true) {
        if (choice.number == 0) return "no free name for " + job.dest;
        result.dest = name_with_number(job.dest, choice.number);
        // Must come before publish: run_copy_job passes an empty temporary when its first choice
        // was already there.
        if (choice.already_there) {
            result.already_there = true;
            return {};
        }
        std::string error;
        switch (temporary.publish(file_name(result.dest), false, error)) {
            case TemporaryFile::Published::yes:
                return {};
            case TemporaryFile::Published::failed:
                return error;
            case TemporaryFile::Published::name_taken:
                // Looked at again: the file that took the name may be the same
                // picture (another copy of it), and stays in any case.
                choice = choose_name(folder_fd, job, source, claims, choice.number);
                break;
        }
    }
}

}  // namespace

nlohmann::json CopyJobResult::to_record() const {
    nlohmann::json record = {{"src", src}, {"dest", dest}, {"ok", ok}};
    if (!ok) record["reason"] = reason;
    if (!xmp_error.empty()) record["xmp_error"] = xmp_error;
    if (already_there) record["already_there"] = true;
    return record;
}

CopyJobResult run_copy_job(const CopyJob& job, const std::string& destination, DestinationLocks& locks) {
    // Starts as a failure under the planned path, so an early return needs only a reason.
    CopyJobResult result{job.src, job.dest, false, {}};
    // Also names the folder to open: "D/a/x.jpg" in "D" gives "a/x.jpg", whose parent "a" is
    // opened below "D".
    const std::optional<std::string> below = path_below(job.dest, destination);
    if (!below) {
        result.reason.append(OUTSIDE_DESTINATION_REASON).append(": ").append(job.dest);
        return result;
    }
    // Held until the function returns, so choosing the name, publishing it and carrying the
    // sidecars all happen under it.
    const DestinationLocks::Guard hold = locks.lock(job.dest);
    run_copy_hook(CopyStage::opening, job.src);
    SourceFile source;
    result.reason = open_source(job.src, source);
    if (!result.reason.empty()) return result;
    const FileHandle folder =
        open_destination_folder(destination, fs::path(*below).parent_path().string(), result.reason);
    if (!folder.valid()) return result;

    CopyClaims& claims = locks.claims();
    // The normalised path makes "D/a" and "D/./a" one key. The cleaning comes before this job
    // makes its own temporary; the 0 only satisfies settle, and nothing reads it.
    claims.settle("folder\n" + fs::path(job.dest).parent_path().lexically_normal().string(), [&] {
        remove_stale_temporaries(folder.get());
        return 0;
    });
    // If the RAW's name is free only from 2 on, the photo starts from 2 as well, though its own
    // number 1 may be free.
    const int first = job.pair ? pair_number(folder.get(), job, source, claims) : 1;
    const NameChoice choice = choose_name(folder.get(), job, source, claims, first);
    TemporaryFile temporary;
    // Skipped when no name is free, for which name_the_copy gives the reason, and when the picture
    // is already there.
    if (choice.number != 0 && !choice.already_there) {
        const std::string name = name_with_number(job.dest, choice.number);
        temporary = TemporaryFile::create(folder.get(), file_name(name), result.reason);
        if (!temporary.valid()) return result;
        const XmpDecision* decision = job.decision ? &*job.decision : nullptr;
        result.reason = write_copy(source, temporary, name, decision, result.xmp_error);
        if (!result.reason.empty()) return result;
    }
    result.reason = name_the_copy(temporary, folder.get(), job, source, claims, choice, result);
    result.ok = result.reason.empty();
    if (!result.ok) {
        // name_the_copy may have left a numbered name that was never published. A failed job
        // reports its planned path, and no decision error for a copy that does not exist.
        result.dest = job.dest;
        result.xmp_error.clear();
        return result;
    }
    // A file that was already there gets no sidecars from this job. An error from writing the
    // decision into the copy takes precedence over one from the sidecars.
    if (!result.already_there) {
        std::string error =
            carry_sidecars(folder.get(), job.src, result.dest, job.decision ? &*job.decision : nullptr, locks);
        if (result.xmp_error.empty()) result.xmp_error = std::move(error);
    }
    return result;
}

}  // namespace orvanta
