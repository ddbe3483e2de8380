// libFuzzer target for engine requests: any bytes sent to the JSON compute entry give an answer
// that reads back as a JSON object with an outcome, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/compute_request.h"
#include "ov/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view request(reinterpret_cast<const char*>(data), size);
  auto read = ov::json::read(ov::fuzzing::compute_request::first_step(request));
  if (!read || !read->is_object() || read->find("outcome") == nullptr) std::abort();
  return 0;
}
