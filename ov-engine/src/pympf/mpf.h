// Multi-precision floats: the per-thread working precision, the Mpf number and payload, and the
// conversions between runtime values, decimal text, Mpf numbers and binary64.
#pragma once

#include <mpfr.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "ov/py/value.h"

namespace ov::pympf {

// One number of the float library (value 0.m × 2^e, mantissa words least significant first).
// Owns its mpfr_t; copies are deep, payload boxes are never changed once shared.
class MpfNum {
 public:
  explicit MpfNum(uint64_t bits);  // NaN at that precision (clamped to what the library takes)
  MpfNum(const MpfNum& o);
  MpfNum(MpfNum&& o) noexcept;
  MpfNum& operator=(const MpfNum& o);
  MpfNum& operator=(MpfNum&& o) noexcept;
  ~MpfNum();

  mpfr_ptr get() { return value_; }
  mpfr_srcptr get() const { return value_; }
  uint64_t precision() const;

 private:
  mpfr_t value_;
  bool live_ = false;
};

// The payload of tag 17.
struct MpfBox : py::Box {
  explicit MpfBox(MpfNum n) : num(std::move(n)) {}
  MpfNum num;
};

inline const MpfNum& mpf_of(const py::PyValue& v) { return v.box_as<MpfBox>().num; }

// The largest and smallest precisions the engine hands to the library; others are refused.
uint64_t mp_prec_max();

py::Result<uint64_t> mp_set_workprec(std::string_view name, const py::PyValue& n);
std::optional<MpfNum> value_to_mpf(const py::PyValue& x);
MpfNum mpf_from_text(std::string_view text, uint64_t bits);
py::PyValue value_from_mpf(MpfNum x);
MpfNum mpf_round(MpfNum x, uint64_t bits);
double mpf_to_f64(const MpfNum& x);
py::PyResult mp_mpf(const py::PyValue& x);

// The operator hand-over of mpf operands; answers *not mine* until the multi-precision
// operators are built, and for operands that hold no mpf.
py::HandOff<py::PyValue> mpf_binop(const py::PyValue& a, const py::PyValue& b, std::string_view op);

// Runs `body` at a working precision of `digits` decimal digits (as "workdps" computes it) and
// writes the previous precision back when it ends, also on failure.
template <class F>
auto with_workdps(double digits, F&& body) -> decltype(body());

}  // namespace ov::pympf
