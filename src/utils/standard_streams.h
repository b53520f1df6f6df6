#pragma once
// A program started with standard input, output or error closed would hand
// those descriptor numbers to the next files it opens: the X connection could
// become descriptor 2, and the log's error output would then be written into
// it. Called first thing in main, before anything opens a file.

namespace orvanta {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Returns how
// many were reopened.
int reopen_closed_standard_streams();

}  // namespace orvanta
