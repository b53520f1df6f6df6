#pragma once
// The one lock every use of exiv2 in the program holds.
//
// exiv2 0.27 keeps process-wide state that its XMP code changes while it
// decodes and encodes: the namespaces it has met (an unknown one, such as a
// phone's motion-photo namespace, is added on the fly) and the XMP toolkit's
// own tables. Two threads in it at once can lose a packet without an error, so
// a copy would come out without its decision. The lock given to
// XmpParser::initialize covers only the registration itself; holding this lock
// for the whole of each exiv2 session (open, read, change, write) covers the rest.
//
// Any thread. The first call also sets exiv2 up (its log muted: errors reach us
// as return values and exceptions). Recursive, so a function holding it may
// call another that takes it.

#include <mutex>

namespace orvanta {

[[nodiscard]] std::unique_lock<std::recursive_mutex> lock_exiv2();

}  // namespace orvanta
