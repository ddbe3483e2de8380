// libFuzzer target for the question reader: any bytes as a typed question against the built-in
// model give an ask result object with an outcome, never a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/ask_question.h"
#include "ov/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view question(reinterpret_cast<const char*>(data), size);
  ov::json::Value result = ov::fuzzing::ask_question::first_step(question);
  const ov::json::Value* outcome = result.find("outcome");
  if (!outcome || !outcome->is_string()) std::abort();
  if (!ov::json::read(ov::json::write(result))) std::abort();
  return 0;
}
