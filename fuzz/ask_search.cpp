// libFuzzer target for capability search: any bytes as a query against the built-in model give
// a JSON array of hits, never a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/ask_search.h"
#include "ov/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view query(reinterpret_cast<const char*>(data), size);
  auto hits = ov::json::read(ov::fuzzing::ask_search::first_step(query));
  if (!hits || !hits->is_array()) std::abort();
  return 0;
}
