#pragma once
// Writing one photo's copy, whole, into a temporary file, before the copy job
// gives it its name (copy_job.h).
//
// The temporary gets the photo's contents, with the decision's XMP written in
// where the decision goes into the file itself, then the photo's permission
// bits and its access and modification times, and is flushed to disk. Only
// then is the photo looked at again: one that changed while it was copied
// (written to, shrunk, replaced) fails. So a copy that is interrupted (an
// error, a full disk, a killed program) never stands under a final name, and
// one that is named is the photo as it was, whole.
//
// Without a decision to write in, the kernel copies the data (copy_file_range,
// or sendfile across file systems). With one, a JPEG's header alone is read
// into memory, exiv2 writes the XMP there (xmp_decision.h), the new header is
// written out and the kernel copies the rest of the photo after it
// (file_copy_jpeg.h); other formats, and a JPEG whose header cannot be taken
// apart that way, are read whole, written by exiv2 and written out.
//
// Any thread, for its own SourceFile and TemporaryFile. Nothing is logged.

#include <string>

#include "copying/source_file.h"
#include "copying/temporary_file.h"
#include "copying/xmp_decision.h"

namespace orvanta {

// Fills `temporary` with the copy of `source`; `dest` names the copy in the
// errors. `decision`, when given, is written into the copy; when that fails the
// copy holds the photo as it is and `xmp_error` says why. Returns an empty text,
// or why there is no whole copy (the system's text, or CHANGED_WHILE_COPYING).
std::string write_copy(const SourceFile& source, TemporaryFile& temporary, const std::string& dest,
                       const XmpDecision* decision, std::string& xmp_error);

}  // namespace orvanta
