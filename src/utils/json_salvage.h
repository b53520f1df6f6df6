#pragma once
// What can still be read from a JSON file that does not parse: the members of its
// top-level object that were read whole, up to the first error. A member counts
// as whole once the parser has gone past the comma after it, so a typo never
// shortens or changes a value that is taken; the member holding the typo and all
// after it are left out. Plain function; any thread.

#include <string>

#include "utils/json_text.h"

namespace orvanta {

// An object with those members, in the text's order; an empty object when the
// text holds no top-level object or nothing of it was read whole. Strings escaped
// as in our files (utils/json_byte_escapes.h) come back as their bytes, and
// nesting deeper than MAX_JSON_DEPTH ends the reading there.
OrderedJson whole_members_before_error(const std::string& text);

}  // namespace orvanta
