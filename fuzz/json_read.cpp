// libFuzzer target for the JSON reader and writer: any bytes either read or give an error
// text with a position, and what was read writes back to text that reads to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/json_read.h"
#include "ov/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = ov::fuzzing::json_read::first_step(text);
  if (!value) {
    if (value.error().find(" at line ") == std::string::npos) std::abort();
    return 0;
  }
  std::string written = ov::json::write(*value);
  auto again = ov::json::read(written);
  if (!again || *again != *value) std::abort();
  // Compact text is a fixed point of reading and writing.
  if (ov::json::write(*again) != written) std::abort();
  return 0;
}
