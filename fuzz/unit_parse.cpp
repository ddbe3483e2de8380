// libFuzzer target for unit texts: any bytes either read as a unit with reduced exponents or
// give one of the parser's own error texts; exponent texts and value splits stay well formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <string_view>

#include "fuzz/unit_parse.h"
#include "ov/engine/units.h"

namespace {

void check_rational(const ov::engine::Rational& r) {
  if (r.den <= 0) std::abort();
  uint64_t n = r.num < 0 ? 0 - static_cast<uint64_t>(r.num) : static_cast<uint64_t>(r.num);
  if (std::gcd(n, static_cast<uint64_t>(r.den)) != 1) std::abort();
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  auto unit = ov::fuzzing::unit_parse::first_step(text);
  if (unit) {
    for (const auto& e : unit->dims.exps) check_rational(e);
    if (unit->offset != 0.0) {
      // Only a lone degree Celsius carries an offset.
      ov::engine::Dims temperature;
      temperature.exps[ov::engine::DIM_TEMPERATURE] = {1, 1};
      if (unit->offset != 273.15 || unit->dims != temperature || unit->scale != 1.0) std::abort();
    }
  } else {
    const std::string& e = unit.error();
    bool known = e == "empty or oversized unit" || e == "unbalanced parenthesis" ||
                 e == "an offset unit cannot be raised to a power" ||
                 e == "an offset unit cannot be combined with another unit" ||
                 e == "not a unit: " + std::string(text) ||
                 (starts_with(e, "unknown unit: ") && e.size() > 14 &&
                  text.find(std::string_view(e).substr(14)) != std::string_view::npos);
    if (!known) std::abort();
  }

  if (auto r = ov::engine::parse_rational(text)) check_rational(*r);

  if (auto split = ov::engine::split_value_unit(text, "kg")) {
    if (split->unit.empty()) std::abort();
  }
  return 0;
}
