// The shared root finder on runtime values, for a function value as the runtime calls it.
#include <array>
#include <optional>

#include "bms/procedures/arith.h"
#include "bms/procedures/framework.h"

namespace bms {

PyResult _bisect(const PyValue& f, const PyValue& a, const PyValue& b, const PyValue& n) {
  ValueArith values;
  const auto call = [&f](const PyValue& x) { return call1(f, x); };
  return bisect(values, call, a, b, n);
}

PyResult _bisect(const PyValue& f, const PyValue& a, const PyValue& b) {
  return _bisect(f, a, b, PyValue::from_int(BISECT_DEFAULT_STEPS));
}

PyResult _bisect_call(std::span<const PyValue> positional, std::span<const KeywordArg> keywords) {
  static constexpr std::array<std::string_view, 4> NAMES = {"f", "a", "b", "n"};
  if (positional.size() > NAMES.size()) return ov::py::type_error("_bisect() takes fewer positional arguments");
  std::array<std::optional<PyValue>, 4> bound;
  for (size_t i = 0; i < positional.size(); ++i) bound[i] = positional[i];
  // A keyword fills a parameter that no position did; one left over is reported only after
  // every parameter has been bound, so a missing argument is named first.
  bool left_over = false;
  for (const KeywordArg& kw : keywords) {
    size_t slot = NAMES.size();
    for (size_t i = 0; i < NAMES.size(); ++i)
      if (NAMES[i] == kw.name && !bound[i]) slot = i;
    if (slot == NAMES.size()) {
      left_over = true;
      continue;
    }
    bound[slot] = kw.value;
  }
  for (size_t i = 0; i < 3; ++i)
    if (!bound[i]) return ov::py::type_error("_bisect() missing argument " + std::string(NAMES[i]));
  if (left_over) return ov::py::type_error("_bisect() got an unexpected keyword argument");
  return _bisect(*bound[0], *bound[1], *bound[2], bound[3] ? *bound[3] : PyValue::from_int(BISECT_DEFAULT_STEPS));
}

}  // namespace bms
