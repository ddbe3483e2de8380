// Ridders' numeric derivative of a plain function value, and the item-by-item list adapters.
#include "ov/sym/numeric_derivative.h"

#include <cmath>
#include <limits>
#include <string>

#include "ov/py/convert.h"
#include "ov/pysym/diff_root.h"

namespace ov::sym {

namespace {

constexpr int RIDDERS_ROUNDS = 12;
constexpr double RIDDERS_FIRST_STEP = 0.1;
constexpr double RIDDERS_STEP_RATIO = 1.4;
constexpr double RIDDERS_FACTOR = 1.96;  // the step ratio squared: the error is even in h
constexpr double RIDDERS_STOP_MARGIN = 2.0;

py::Result<double> central_difference(const py::PyValue& f, double x, double h) {
  // x + h first, so a failure there is reported before x - h is tried.
  const double up = OV_TRY(pysym::call_fn_f64(f, x + h));
  const double down = OV_TRY(pysym::call_fn_f64(f, x - h));
  return (up - down) / (2.0 * h);
}

}  // namespace

py::Result<double> ridders_derivative(const py::PyValue& f, double x) {
  double a[RIDDERS_ROUNDS][RIDDERS_ROUNDS];
  double h = RIDDERS_FIRST_STEP * std::fmax(std::fabs(x), 1.0);
  a[0][0] = OV_TRY(central_difference(f, x, h));
  double answer = a[0][0];
  double err = std::numeric_limits<double>::infinity();
  for (int i = 1; i < RIDDERS_ROUNDS; ++i) {
    h = h / RIDDERS_STEP_RATIO;
    a[0][i] = OV_TRY(central_difference(f, x, h));
    double fac = RIDDERS_FACTOR;
    for (int j = 1; j <= i; ++j) {
      a[j][i] = (a[j - 1][i] * fac - a[j - 1][i - 1]) / (fac - 1.0);
      fac = fac * RIDDERS_FACTOR;
      // fmax and fmin drop a NaN operand, so one undefined difference does not poison the estimate.
      const double errt = std::fmax(std::fabs(a[j][i] - a[j - 1][i]), std::fabs(a[j][i] - a[j - 1][i - 1]));
      if (errt <= err) answer = a[j][i];
      err = std::fmin(err, errt);
    }
    // Once the diagonal moves away again, rounding error has overtaken truncation error.
    if (std::fabs(a[i][i] - a[i - 1][i - 1]) >= RIDDERS_STOP_MARGIN * err) break;
  }
  return answer;
}

std::optional<double> next_value_as_f64(ValueCursor& items, std::optional<py::PyErr>& error) {
  if (items.pos >= items.items.size()) return std::nullopt;
  py::Result<double> x = py::value_to_float(items.items[items.pos]);
  if (!x) {
    error = std::move(x).error();
    items.pos = items.items.size();
    return std::nullopt;
  }
  ++items.pos;
  return *x;
}

std::optional<pympf::MpfNum> next_value_as_mpf(ValueCursor& items, std::optional<py::PyErr>& error) {
  if (items.pos >= items.items.size()) return std::nullopt;
  std::optional<pympf::MpfNum> x = pympf::value_to_mpf(items.items[items.pos]);
  if (!x) {
    error = py::PyErr{py::PyErrKind::Type, std::string(py::MSG_NUMBER_REQUIRED)};
    items.pos = items.items.size();
    return std::nullopt;
  }
  ++items.pos;
  return x;
}

}  // namespace ov::sym
