// The model's three built-in documents, merged from the sources under data/ when the program
// is built: the engine's model definition, the application's model index and the catalog.
#pragma once

#include <string_view>

namespace bms {

// Each is the whole document as UTF-8 JSON text, valid for the life of the process.
std::string_view definition_document();
std::string_view index_document();
std::string_view catalog_document();

}  // namespace bms
