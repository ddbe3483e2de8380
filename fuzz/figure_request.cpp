// libFuzzer target for figure requests: any bytes sent to the JSON figure entry give a JSON
// array of at most four figures, each with its slug, title, SVG document and caption, never a
// crash or a hang. The capability's answer holds complex, matrix, text, boolean and edge
// values made from its inputs, so that every figure kind is reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "figures/every_kind_pack.h"
#include "fuzz/figure_request.h"
#include "ov/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view request(reinterpret_cast<const char*>(data), size);
  const std::string answer = ov::fuzzing::figure_request::first_step(request);
  auto read = ov::json::read(answer);
  if (!read || !read->is_array() || read->as_array().size() > 4) std::abort();
  for (const ov::json::Value& f : read->as_array())
    for (const char* member : {"slug", "title", "svg", "caption"}) {
      const ov::json::Value* v = f.find(member);
      if (v == nullptr || !v->is_string()) std::abort();
    }
  // No figure writes a position that is not finite.
  for (const ov::json::Value& f : read->as_array())
    if (!ov::figures::testing::non_finite_attribute(f.find("svg")->as_string()).empty()) std::abort();
  return 0;
}
