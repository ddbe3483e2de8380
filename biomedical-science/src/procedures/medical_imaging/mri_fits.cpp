// MRI T2 and ADC fits: both take the slope and intercept of the shared decay fit; T2 is the
// negative reciprocal of the slope, the ADC its negation, and S0 the exponential of the
// intercept (which can overflow for extreme data: an internal error, not a refusal).
#include "bms/procedures/medical_imaging/mri_fits.h"

#include <optional>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/medical_imaging/decay_fit.h"
#include "bms/procedures/profiles_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

struct Line {
  PyValue slope;
  PyValue intercept;
};

ov::py::Result<Line> decay_line(const PyValue& t, const PyValue& S, std::string_view label) {
  PyValue fit = OV_TRY(_decay_fit(t, S, PyValue::new_str(label)));
  const auto& items = fit.tuple().items;
  return Line{items[0], items[1]};
}

// _decay_fit on two lists of finite floats: the pairing check, the log-linear line and the
// falling slope, tallied in `c`; nothing when a check fails or `c` failed.
std::optional<LogLine> decay_line_f64(const PyValue& t, const PyValue& S, CountedF64& c) {
  if (!ov::py::detail::compare_guard_open()) return std::nullopt;
  FiniteFloats ts, ys;
  if (!ts.read(t) || !ys.read(S) || ts.size() != ys.size()) return std::nullopt;
  if (!c.le(2.0, static_cast<double>(ts.size()))) return std::nullopt;
  std::optional<LogLine> line = loglinear_fit_f64(ts.items(), ys.items(), c);
  if (!line || !c.lt(line->slope, 0.0)) return std::nullopt;
  return line;
}

}  // namespace

PyResult bmed_mri_t2_fit(const PyValue& TE, const PyValue& S) {
  using namespace ov::py;
  {
    CountedF64 c;
    if (std::optional<LogLine> fast = decay_line_f64(TE, S, c)) {
      const double T2 = c.div(-1.0, fast->slope);
      const double S0 = c.fn(ov::pymath::MathFn::Exp, fast->intercept);
      if (c.finish()) {
        thread_local ReusedFloatOutputs<2> outputs({"T2", "S0"});
        return outputs({T2, S0});
      }
    }
  }
  Line line = OV_TRY(decay_line(TE, S, "echo time"));
  PyValue minus_one = OV_TRY(py_neg(PyValue::from_float(1.0)));
  PyValue T2 = OV_TRY(py_truediv(minus_one, line.slope));
  PyValue S0 = OV_TRY(ov::pymath::math_exp(line.intercept));
  return _finish(output_dict({{"T2", std::move(T2)}, {"S0", std::move(S0)}}));
}

PyResult bmed_mri_adc_fit(const PyValue& b, const PyValue& S) {
  using namespace ov::py;
  {
    CountedF64 c;
    if (std::optional<LogLine> fast = decay_line_f64(b, S, c)) {
      const double S0 = c.fn(ov::pymath::MathFn::Exp, fast->intercept);
      if (c.finish()) {
        thread_local ReusedFloatOutputs<2> outputs({"ADC", "S0"});
        return outputs({-fast->slope, S0});
      }
    }
  }
  Line line = OV_TRY(decay_line(b, S, "b"));
  PyValue ADC = OV_TRY(py_neg(line.slope));
  PyValue S0 = OV_TRY(ov::pymath::math_exp(line.intercept));
  return _finish(output_dict({{"ADC", std::move(ADC)}, {"S0", std::move(S0)}}));
}

}  // namespace bms
