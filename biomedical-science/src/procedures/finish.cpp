// Output finishing: every procedure's outputs are rounded to 12 significant digits, the value
// float(format(x, ".12g")) would give, before they leave the compute.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <vector>

#include "bms/procedures/double_stores.h"
#include "bms/procedures/framework.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/iter.h"
#include "ov/py/methods.h"
#include "ov/pyfmt/format_spec.h"
#include "ov/pymath/math_module.h"

namespace bms {

using ov::py::Tag;

namespace {

constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// x scaled by 10^s with one rounding (10^|s| is exact for |s| <= 22).
double scale10(double x, int s) { return s >= 0 ? x * POW10[s] : x / POW10[-s]; }

// The correctly rounded text route: twelve significant digits are scientific notation with
// eleven after the point. to_chars rounds the exact binary value half to even like the format
// language, and from_chars reads the digits back correctly rounded like float(); only the
// layout of the text differs from ".12g", which does not change the value read back.
double round12_by_digits(double x) {
  char buf[32];
  auto w = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 11);
  if (w.ec != std::errc()) ov::py::internal_failure("round12: the digits do not fit");
  double out = 0;
  auto r = std::from_chars(buf, w.ptr, out);
  if (r.ec != std::errc()) ov::py::internal_failure("round12: the digits do not read back");
  return out;
}

}  // namespace

double round12_f64(double x) {
  // Fast path: y = x * 10^s in [1e11, 1e12) carries the twelve digits before the point. The
  // product is off by at most 2^-53 relative (about 1.2e-4 here), so unless y lies within 1e-3 of
  // a rounding boundary its nearest integer n is the correctly rounded digit string; n < 2^53
  // and 10^|s| are exact, so n / 10^s is one correctly rounded operation, the value float()
  // reads from those digits. Near a boundary, and outside the exact powers, take the digits.
  // ax is normal here, so frexp's exponent is the biased exponent less 1022; the floor of the
  // small product is its truncation, less one for a negative non-integer; and adding and
  // subtracting 2^52 rounds a y below 2^52 to the nearest integer, ties to even, as nearbyint
  // does in the rounding mode the program keeps.
  const double ax = std::fabs(x);
  if (ax >= 1e-10 && ax < 1e32) {
    const int e2 = static_cast<int>((std::bit_cast<uint64_t>(ax) >> 52) & 0x7ff) - 1022;
    const double t = (e2 - 1) * 0.30102999566398120;
    int floor_t = static_cast<int>(t);
    if (floor_t > t) --floor_t;
    int s = 11 - floor_t;
    if (s >= -22 && s <= 22) {
      double y = scale10(ax, s);
      if (y >= 1e12 && s - 1 >= -22)
        y = scale10(ax, --s);
      else if (y < 1e11 && s + 1 <= 22)
        y = scale10(ax, ++s);
      if (y >= 1e11 && y < 1e12) {
        constexpr double TWO52 = 4503599627370496.0;
        const double shifted = y + TWO52;
        const double n = shifted - TWO52;
        if (std::fabs(y - n) < 0.499) {
          const double out = s >= 0 ? n / POW10[s] : n * POW10[-s];
          return std::copysign(out, x) + 0.0;
        }
      }
    }
  }
  return round12_by_digits(x) + 0.0;
}

PyResult _round12(const PyValue& x) {
  switch (x.tag()) {
    case Tag::Bool:
    case Tag::Str:
    case Tag::None:
    case Tag::Int:
    case Tag::BigInt: return x;
    case Tag::Float: {
      const double f = x.as_float();
      if (f == 0) return PyValue::from_float(0.0);
      if (!std::isfinite(f)) return x;
      return PyValue::from_float(round12_f64(f));
    }
    case Tag::List:
    case Tag::Tuple: {
      // A snapshot of the items: rounding an element never reaches back into the container.
      std::vector<PyValue> items = x.is(Tag::List) ? x.list().items : x.tuple().items;
      std::vector<PyValue> out;
      out.reserve(items.size());
      for (const PyValue& item : items) out.push_back(OV_TRY(_round12(item)));
      return PyValue::new_list(std::move(out));
    }
    default: break;
  }
  if (ov::py::value_eq(x, PyValue::from_int(0))) return PyValue::from_float(0.0);
  PyValue finite = OV_TRY(ov::pymath::math_isfinite(x));
  if (!ov::py::value_is_true(finite)) return x;
  std::string text = OV_TRY(ov::pyfmt::format_with_spec(x, ".12g"));
  return ov::py::py_float(PyValue::new_str_owned(std::move(text)));
}

PyResult _finish(const PyValue& outputs) {
  std::vector<ov::py::DictEntry> entries;
  if (outputs.is(Tag::Dict)) {
    // Rounding reads values and builds new ones, so the dict is only borrowed for reading.
    ov::py::ReadBorrow borrow(outputs.dict().cell);
    const std::vector<ov::py::DictEntry>& source = outputs.dict().entries;
    entries.reserve(source.size());
    for (const ov::py::DictEntry& e : source) {
      // Rounded before the entry is formed: an early return must not leave a half-built entry.
      PyValue rounded = OV_TRY(_round12(e.value));
      entries.push_back({e.key, std::move(rounded)});
    }
    return PyValue::new_dict(std::move(entries));
  }
  // Not a dict: the method call reports what the receiver lacks; a receiver whose items() does
  // answer (none among the runtime's kinds) is read as (key, value) pairs.
  PyValue items = OV_TRY(ov::py::call_method(outputs, "items", {}));
  std::vector<PyValue> pairs = OV_TRY(ov::py::value_iter(items));
  for (const PyValue& pair : pairs) {
    std::vector<PyValue> kv = OV_TRY(ov::py::value_iter(pair));
    if (kv.size() != 2) return ov::py::value_error("not enough values to unpack");
    PyValue rounded = OV_TRY(_round12(kv[1]));
    entries.push_back({kv[0], std::move(rounded)});
  }
  return PyValue::new_dict(std::move(entries));
}

PyResult _finish(PyValue&& outputs) {
  if (!outputs.is(Tag::Dict) || outputs.box()->strong != 1) return _finish(static_cast<const PyValue&>(outputs));
  ov::py::WriteBorrow borrow(outputs.dict().cell);
  for (ov::py::DictEntry& e : outputs.dict().entries) {
    PyValue rounded = OV_TRY(_round12(e.value));
    e.value = std::move(rounded);
  }
  return std::move(outputs);
}

double round12_float(double x) {
  if (x == 0) return 0.0;
  if (!std::isfinite(x)) return x;
  return round12_f64(x);
}

PyValue finished_floats(std::initializer_list<std::pair<std::string_view, double>> entries) {
  std::vector<ov::py::DictEntry> out;
  out.reserve(entries.size());
  for (const auto& [key, value] : entries)
    out.push_back({PyValue::new_str(key), PyValue::from_float(round12_float(value))});
  return PyValue::new_dict(std::move(out));
}

PyValue output_dict(std::initializer_list<std::pair<std::string_view, PyValue>> entries) {
  std::vector<ov::py::DictEntry> out;
  out.reserve(entries.size());
  for (const auto& [key, value] : entries) out.push_back({PyValue::new_str(key), value});
  return PyValue::new_dict(std::move(out));
}

bool FiniteFloats::read(const PyValue& v) {
  items_.clear();
  if (!t_double_arith || !v.is(ov::py::Tag::List)) return false;
  const ov::py::ListBox& box = v.list();
  ov::py::ReadBorrow r(box.cell);
  const size_t n = box.items.size();
  double* out = items_.extend(n);
  for (size_t i = 0; i < n; ++i) {
    const PyValue& x = box.items[i];
    if (!x.is(ov::py::Tag::Float) || !std::isfinite(x.as_float())) {
      items_.clear();
      return false;
    }
    out[i] = x.as_float();
  }
  return true;
}

std::optional<std::vector<double>> finite_floats(const PyValue& v) {
  FiniteFloats f;
  if (!f.read(v)) return std::nullopt;
  return std::vector<double>(f.items().begin(), f.items().end());
}

}  // namespace bms
