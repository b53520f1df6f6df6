#pragma once
// File names on Linux are bytes, not text: a name written by an old Latin-1
// system ("caf\xe9.png") is not valid UTF-8, and a JSON writer refuses it. So
// that such a photo can still be decided and saved, each byte that does not
// decode is written as the escape "\udcXX", the form a common scripting
// language's JSON writer gives names read with its "surrogateescape" handler,
// and that escape reads back as the same byte.
//
// The JSON library holds UTF-8 only and rejects lone surrogates, so the bytes
// travel through it in a form it accepts: a NUL followed by the character
// U+00XX stands for the byte XX, and a NUL stands for itself doubled. The
// functions below translate between that form and the file's text. Plain
// functions on values; any thread.

#include <string>

#include "utils/json_text.h"

namespace orvanta::json_bytes {

// Whether any string of `value` (object keys included) is not valid UTF-8.
bool holds_undecodable_bytes(const OrderedJson& value);

// A copy of `value` in which every string is in the NUL form.
OrderedJson to_nul_form(const OrderedJson& value);

// The writer's text of a NUL-form value turned into the file's form:
// "\u0000\u0000" becomes "\u0000", "\u0000\u00XX" becomes "\udcXX".
std::string nul_pairs_to_surrogate_escapes(const std::string& dumped);

// Whether `text` holds an escape that to_nul_escapes would change.
bool may_hold_byte_escapes(const std::string& text);

// A file's text turned into text the JSON library parses: a lone "\udcXX"
// (XX from 80 to ff) becomes "\u0000\u00XX" and "\u0000" becomes
// "\u0000\u0000". Escapes inside strings only; valid pairs stay as they are.
std::string surrogate_escapes_to_nul_pairs(const std::string& text);

// Turns every string of `value` from the NUL form back into its bytes.
void from_nul_form(OrderedJson& value);

}  // namespace orvanta::json_bytes
