// The procedure framework shared by every topic: the procedure entry, the run-and-check wrapper,
// the input validators, output rounding, bisection, per-thread module constants and the
// concentration-time helpers. Everything here computes on runtime values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "ov/engine/pack.h"
#include "ov/py/error.h"
#include "ov/py/value.h"

namespace bms {

using ov::py::PyErr;
using ov::py::PyResult;
using ov::py::PyValue;

// ---------------------------------------------------------------------------------------------
// Procedure entries

// A compute receives its argument values in the declared call order and answers a dict of
// outputs, or an error whose kind Value is a refusal.
using ComputeFn = PyResult (*)(std::span<const PyValue> args);

// What a declared input receives when the caller left it out.
enum class Absent : uint8_t { Required, AsNone, AsFloat };

struct InputDecl {
  std::string_view symbol;
  Absent absent = Absent::Required;
  double absent_value = 0.0;  // used with Absent::AsFloat only
};

// One procedure of the model: its key, its compute (null while it is not built) and its
// declared inputs in call order.
struct ProcedureEntry {
  std::string_view key;
  ComputeFn compute = nullptr;
  std::span<const InputDecl> inputs;
};

// The value an absent optional input takes (None or its float); None for a required one.
PyValue absent_value(const InputDecl& decl);

// The value a declared input receives: made afresh from its argument, else its absent value;
// nothing for a required input the map lacks.
std::optional<PyValue> input_value(const InputDecl& decl, const ov::engine::ArgMap& args);

// Adapts a compute written with one `const PyValue&` parameter per input, such as
//   PyResult bmed_bmi(const PyValue& m, const PyValue& h);
// to ComputeFn: compute_of<&bmed_bmi>. The span always holds exactly as many values as the
// entry declares inputs, so the adapter does not check the count.
template <auto F>
struct ComputeAdapter;
template <class... A, PyResult (*F)(A...)>
struct ComputeAdapter<F> {
  static PyResult call(std::span<const PyValue> args) {
    return [&]<size_t... I>(std::index_sequence<I...>) { return F(args[I]...); }
    (std::index_sequence_for<A...>{});
  }
};
template <auto F>
inline constexpr ComputeFn compute_of = &ComputeAdapter<F>::call;

// ---------------------------------------------------------------------------------------------
// Run-and-check wrapper

// Turns the first run's result into the engine's ProcedureOutcome and, for a dict, runs the
// compute a second time on inputs rebuilt from `args` and measures the largest difference.
// Writes the OV_DEBUG diagnostics to standard error. Never throws on a runtime error.
ov::engine::ProcedureOutcome check_run(PyResult first, const ov::engine::ArgMap& args, const ProcedureEntry& entry);

// The refusal for a first result whose outputs hold a number beyond the binary64 range (alone
// or inside a list), naming the first such output; nothing otherwise. Both runs agree on an
// infinity, so the check alone would pass an answer that cannot be shown.
std::optional<std::string> out_of_range_refusal(const PyResult& first);

// The distance between a first-run value `a` and a second-run value `b`: 0.0 when they agree,
// a relative difference, or infinity when they cannot be compared.
PyResult _residual(const PyValue& a, const PyValue& b);

// A text in double quotes with \", \\, \t, \r, \n and \u{hex} escapes, as diagnostics quote.
std::string debug_quoted(std::string_view text);

// The diagnostic text of a runtime error: the kind's name, then the quoted message in
// parentheses for the kinds that carry one.
std::string err_debug_text(const PyErr& e);

// The residual as the diagnostics print it: shortest round-trip digits, positional notation.
std::string residual_text(double residual);

// ---------------------------------------------------------------------------------------------
// Small value helpers that many computes share

inline PyValue float_value(double x) { return PyValue::from_float(x); }
inline PyValue int_value(int64_t i) { return PyValue::from_int(i); }

// fn(x): a call with one positional argument.
PyResult call1(const PyValue& fn, const PyValue& x);

// v[i] for an int index.
PyResult at(const PyValue& v, int64_t i);

// 0 < v as a C++ bool (NaN and zero count as not positive).
ov::py::Result<bool> positive(const PyValue& v);

// ---------------------------------------------------------------------------------------------
// Validators: None when the values pass, else a Value error (a refusal) with `what` and the
// validator's ending. The list validators stop at the first value that fails.

PyResult _require(const PyValue& cond, const PyValue& message);
PyResult _require(bool cond, std::string_view message);

PyResult _positive(std::string_view what, std::span<const PyValue> values);
PyResult _positive(std::string_view what, std::initializer_list<PyValue> values);
PyResult _nonnegative(std::string_view what, std::span<const PyValue> values);
PyResult _nonnegative(std::string_view what, std::initializer_list<PyValue> values);
PyResult _finite(std::string_view what, std::span<const PyValue> values);
PyResult _finite(std::string_view what, std::initializer_list<PyValue> values);

// 0 <(=) x <(=) 1, the ends excluded as the flags say.
PyResult _fraction(std::string_view what, const PyValue& x, bool exclude_zero, bool exclude_one);

// x is an int (not a bool, not a float) and n <= x.
PyResult _whole_at_least(std::string_view what, const PyValue& x, const PyValue& n);
PyResult _whole_at_least(std::string_view what, const PyValue& x, int64_t n);

// True for an int, big int or float (not a bool) that is finite. The Overflow of a big int
// beyond binary64 passes through, as math.isfinite's does.
ov::py::Result<bool> _real_number(const PyValue& x);

// The two-sided standard normal quantile of a confidence level 0.5 <= level < 1.
PyResult _z_level(const PyValue& level);

// ---------------------------------------------------------------------------------------------
// Output finishing

// x rounded to 12 significant digits (float(format(x, ".12g"))); bools, texts, None and ints
// unchanged; lists and tuples element by element into a new list.
PyResult _round12(const PyValue& x);

// The binary64 core of _round12 for a finite non-zero float.
double round12_f64(double x);

// A new dict with the same keys in the same order, each value passed through _round12.
PyResult _finish(const PyValue& outputs);
// The same for a dict that nobody else holds (a compute's fresh outputs): it is rounded in place
// and handed back, which no one can tell from a new dict.
PyResult _finish(PyValue&& outputs);

// A new dict from (key, value) pairs; the caller gives distinct keys.
PyValue output_dict(std::initializer_list<std::pair<std::string_view, PyValue>> entries);

// a ** b as the procedures write it: one work step, then the runtime's power.
PyResult py_pow_shift(const PyValue& a, const PyValue& b);

// sum() of a list that holds the int 1 `count` times, as the procedures count subjects and
// events: the additions' work steps, then the count, with no list built.
PyResult sum_of_ones(size_t count);

// ---------------------------------------------------------------------------------------------
// Bisection

inline constexpr int64_t BISECT_DEFAULT_STEPS = 400;
inline constexpr std::string_view BISECT_NO_ROOT = "no root in the interval";

// A root of f on the bracket [a, b] (either order) by at most n halvings.
PyResult _bisect(const PyValue& f, const PyValue& a, const PyValue& b, const PyValue& n);
PyResult _bisect(const PyValue& f, const PyValue& a, const PyValue& b);

// _bisect called with a runtime argument list: positional values, then keyword entries named
// f, a, b or n.
struct KeywordArg {
  std::string_view name;
  PyValue value;
};
PyResult _bisect_call(std::span<const PyValue> positional, std::span<const KeywordArg> keywords);

// ---------------------------------------------------------------------------------------------
// Module constants: one lazily filled cell per constant and thread, no locks.
//
// A new constant is one line in a procedure's source:
//   PyResult kcal_day_to_w_init() { return PyValue::from_float(0.04842592592592593); }
//   PyResult kcal_day_to_w_get() { return module_constant<&kcal_day_to_w_init>(); }

enum class CellState : uint8_t { Uninitialised, Alive, Destroyed };

struct ConstCell {
  CellState state = CellState::Uninitialised;
  PyResult held = PyValue();
  ConstCell() = default;
  ConstCell(const ConstCell&) = delete;
  ConstCell& operator=(const ConstCell&) = delete;
  ~ConstCell();
};

// Marks the cell destroyed and releases what it held; runs at the end of the cell's thread.
void const_cell_destroy(ConstCell& cell);
// Fills an uninitialised cell with `make`'s result and marks it alive; returns the cell.
ConstCell& const_cell_init(ConstCell& cell, PyResult (*make)());
// A copy of the held result (a value gains a share, an error is copied with its text).
PyResult const_cell_read(const ConstCell& cell);

template <PyResult (*Make)()>
PyResult module_constant() {
  thread_local ConstCell cell;
  if (cell.state != CellState::Alive) const_cell_init(cell, Make);
  return const_cell_read(cell);
}

inline constexpr double LN2 = 0.6931471805599453;
PyResult ln2_init();
PyResult ln2_get();

// ---------------------------------------------------------------------------------------------
// Concentration-time profiles

// The linear-trapezoid area under a sampled profile, after checking it; refusals start with
// `label` and ": ".
PyResult _conc_time_check(const PyValue& t, const PyValue& conc, std::string_view label);

// The least-squares line ln y = intercept + slope * t as the tuple (slope, intercept); `what`
// names the values in the positivity refusal.
PyResult _loglinear_fit(const PyValue& t, const PyValue& y, std::string_view what);

}  // namespace bms
