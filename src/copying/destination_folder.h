#pragma once
// Opening the folder a copy goes into without following a link below the
// destination folder.
//
// The destination folder itself is the user's choice and may be a link (or lie
// below one); it is made when missing. Below it, each folder (the album's, and
// those that repeat the photo's folders) is made and opened one name at a
// time, relative to the one above and never following a symbolic link: a link
// there, wherever it points, is refused, so nothing is written outside the
// destination folder through it. A folder made is flushed into its parent.
//
// Any thread. Nothing is logged.

#include <string>

#include "copying/file_handle.h"

namespace orvanta {

// Opens `destination`/`relative` (`relative` a normalised path without "..";
// empty for the destination folder itself), making what is missing. An invalid
// handle and `error` set when it cannot: the system's text, or
// "the folder <path> in the destination is a symbolic link; nothing is written through it".
FileHandle open_destination_folder(const std::string& destination, const std::string& relative,
                                   std::string& error);

// Opens a folder for the files in it (following links); invalid with `error` set when it cannot.
FileHandle open_folder(const std::string& folder, std::string& error);

}  // namespace orvanta
