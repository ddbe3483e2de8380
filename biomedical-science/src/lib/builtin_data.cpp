// Views of the built-in documents that the build compiles into read-only data.
#include "bms/lib/builtin_data.h"

extern "C" {
extern const char bms_doc_definition[], bms_doc_definition_end[];
extern const char bms_doc_index[], bms_doc_index_end[];
extern const char bms_doc_catalog[], bms_doc_catalog_end[];
}

namespace bms {

namespace {
std::string_view between(const char* begin, const char* end) { return {begin, static_cast<size_t>(end - begin)}; }
}  // namespace

std::string_view definition_document() { return between(bms_doc_definition, bms_doc_definition_end); }
std::string_view index_document() { return between(bms_doc_index, bms_doc_index_end); }
std::string_view catalog_document() { return between(bms_doc_catalog, bms_doc_catalog_end); }

}  // namespace bms
