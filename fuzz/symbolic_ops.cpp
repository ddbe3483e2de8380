// libFuzzer target for symbolic values built by runtime operations: the bytes are a program
// over a small stack of values (symbols, numbers, the operators, functions by name, diff, subs,
// expand, Poly); every step answers a value or one of the runtime's errors, within its bounds,
// and every value prints.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/symbolic_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)ov::fuzzing::symbolic_ops::first_step(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
