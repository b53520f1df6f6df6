#pragma once
// The rows of the built-in translation table, in the table's own order.

#include <string>
#include <vector>

namespace orvanta {

struct TranslationRow {
    std::string key;
    std::string en;
    std::string ka;
};

const std::vector<TranslationRow>& translation_rows();

}  // namespace orvanta
