// The shared root finder: halving a sign-changing bracket until its midpoint stops moving.
#include <array>
#include <optional>

#include "bms/procedures/framework.h"
#include "ov/py/compare.h"
#include "ov/py/convert.h"
#include "ov/py/ops.h"

namespace bms {

PyResult _bisect(const PyValue& f, const PyValue& a_in, const PyValue& b_in, const PyValue& n) {
  PyValue a = a_in;
  PyValue b = b_in;
  const PyValue zero = PyValue::from_int(0);
  PyValue fa = OV_TRY(call1(f, a));
  PyValue fb = OV_TRY(call1(f, b));
  if (ov::py::value_eq(fa, zero)) return a;
  if (ov::py::value_eq(fb, zero)) return b;
  bool pa = OV_TRY(positive(fa));
  bool pb = OV_TRY(positive(fb));
  OV_TRY(_require(pa != pb, BISECT_NO_ROOT));
  const int64_t k = OV_TRY(ov::py::value_to_i64(n));
  const PyValue half = PyValue::from_float(0.5);
  for (int64_t i = 0; i < k; ++i) {
    PyValue sum = OV_TRY(ov::py::py_add(a, b));
    PyValue m = OV_TRY(ov::py::py_mul(half, sum));
    if (ov::py::value_eq(m, a) || ov::py::value_eq(m, b)) break;
    PyValue fm = OV_TRY(call1(f, m));
    if (ov::py::value_eq(fm, zero)) return m;
    // Both signs are tested afresh, as (0 < fm) == (0 < fa) is written: each test is a counted
    // comparison.
    bool pm = OV_TRY(positive(fm));
    pa = OV_TRY(positive(fa));
    if (pm == pa) {
      a = std::move(m);
      fa = std::move(fm);
    } else {
      b = std::move(m);
    }
  }
  PyValue sum = OV_TRY(ov::py::py_add(a, b));
  return ov::py::py_mul(half, sum);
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
