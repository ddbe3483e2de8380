// libFuzzer target for the built-in model's procedures through the JSON compute entry: any bytes
// give one JSON answer with an outcome, and a SOLVED answer never lacks an output's value.
// Its seeds (every worked example and the inputs of every documented question) come from
// tools/fuzz_seeds.py.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bms/lib/bundled_model.h"
#include "fuzz/compute_builtin.h"
#include "ov/json/json.h"

namespace {

using ov::json::Value;

bool every_value_present(const Value& v) {
  if (v.is_null()) return false;
  if (v.is_array())
    for (const Value& item : v.as_array())
      if (!every_value_present(item)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The model is read once here, so that its loading is not taken for the first input's work.
  (void)bms::bundled_model();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view request(reinterpret_cast<const char*>(data), size);
  std::string answer = ov::fuzzing::compute_builtin::first_step(request);
  auto read = ov::json::read(answer);
  if (!read || !read->is_object()) std::abort();
  const Value* outcome = read->find("outcome");
  if (outcome == nullptr || !outcome->is_string()) std::abort();
  if (outcome->as_string() == "SOLVED") {
    // Only the Kaplan-Meier median has a null that answers ("not reached"). A SOLVED request
    // is JSON with a key.
    auto parsed = ov::json::read(request);
    const Value* key = parsed ? parsed->find("key") : nullptr;
    const bool km = key && key->as_string() == "bmed_km_survival_median";
    if (const Value* values = read->find("values"))
      for (const Value& row : values->as_array())
        if (!(km && row.as_array()[0].as_string() == "median") && !every_value_present(row.as_array()[1])) std::abort();
  }
  return 0;
}
