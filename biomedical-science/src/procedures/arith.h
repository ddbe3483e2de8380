// The arithmetic a procedure's body is written over, and the one function that runs a body.
// ValueArith is the runtime itself: every operation is the runtime's own on runtime values, so a
// refusal carries its words and a short work budget stops at its very step. DoubleArith computes
// the same operations on binary64 numbers, tallies the work steps the runtime operation counts
// and declines wherever the runtime would fail, refuse, meet another kind of number or run out of
// budget; the body then runs again on runtime values from its start.
//
// A body is a template over the arithmetic, one statement per operation (the order of operations,
// and so of work steps, is the code's), answering its outputs in the order of its KEYS:
//   struct Bmi {
//     static constexpr std::array KEYS = {std::string_view("BMI"), ...};
//     template <class A>
//     static Outputs<A, 2> body(A& a, const PyValue& m_arg, const PyValue& h_arg);
//   };
//   PyResult bmed_bmi(const PyValue& m, const PyValue& h) { return compute<Bmi>(m, h); }
// compute<P> is the one runner of every body; its section below says what else a body's struct
// may declare.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "bms/procedures/double_stores.h"
#include "bms/procedures/framework.h"
#include "bms/procedures/kept_outputs.h"
#include "ov/f64/f64.h"
#include "ov/py/builtins.h"
#include "ov/py/comb.h"
#include "ov/py/compare.h"
#include "ov/py/context.h"
#include "ov/py/convert.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/py/normal_quantile.h"
#include "ov/py/ops.h"
#include "ov/py/subscript.h"
#include "ov/pymath/math_module.h"

namespace bms {

using ov::pymath::MathFn;

// The double arithmetic's answer where the runtime would do anything but the plain double
// operation: run the body again on runtime values.
struct Decline {
  friend bool operator==(Decline, Decline) = default;
};

// ---------------------------------------------------------------------------------------------
// On runtime values

class ValueArith {
 public:
  using Num = PyValue;  // a number of any kind; ints stay ints
  using List = PyValue;
  using Items = std::vector<PyValue>;
  template <class T>
  using Result = ov::py::Result<T>;

  // The runtime's sum() of floats as math.fsum takes it: the terms, summed at the end.
  struct Sum {
    std::vector<PyValue> terms;
    void reserve(size_t n) { terms.reserve(n); }
    void add(PyValue x) { terms.push_back(std::move(x)); }
  };
  // Numbers computed on the way.
  using Vec = std::vector<PyValue>;
  // An output of a body that answers a list beside its numbers (see ListOutputs).
  using Output = PyValue;

  static PyValue f(double x) { return PyValue::from_float(x); }
  static PyValue i(int64_t x) { return PyValue::from_int(x); }

  // An argument as a number, a whole number or a list: the value itself; the checks that follow
  // word what it is not.
  static Result<PyValue> num(const PyValue& v) { return v; }
  static Result<PyValue> whole(const PyValue& v) { return v; }
  static Result<PyValue> list(const PyValue& v) { return v; }
  // A module constant: the value its getter holds (`x` is its value on doubles).
  template <PyResult (*Get)()>
  static PyResult constant(double /*x*/) {
    return Get();
  }
  // A whole number that passed its range check, as a machine integer.
  static int64_t machine_int(const PyValue& v) { return v.as_int(); }
  // A whole number as a machine integer for a loop's count: the runtime's conversion, which
  // refuses a big int and any other kind; a count the body gives is itself.
  static Result<int64_t> machine_count(const PyValue& n) { return ov::py::value_to_i64(n); }
  static Result<int64_t> machine_count(int64_t n) { return n; }

  static PyResult add(const PyValue& x, const PyValue& y) { return ov::py::py_add(x, y); }
  static PyResult sub(const PyValue& x, const PyValue& y) { return ov::py::py_sub(x, y); }
  static PyResult mul(const PyValue& x, const PyValue& y) { return ov::py::py_mul(x, y); }
  static PyResult div(const PyValue& x, const PyValue& y) { return ov::py::py_truediv(x, y); }
  static PyResult neg(const PyValue& x) { return ov::py::py_neg(x); }
  static PyResult abs(const PyValue& x) { return ov::py::py_abs(x); }
  // x ** k as the procedures write it: one step, then the runtime's power.
  static PyResult pow(const PyValue& x, int64_t k) { return py_pow_shift(x, PyValue::from_int(k)); }
  // The same where the body words an Overflow of the power as its own refusal.
  static PyResult pow_or_refuse(const PyValue& x, int64_t k, std::string_view message) {
    PyResult r = pow(x, k);
    if (!r && r.error().kind == ov::py::PyErrKind::Overflow) return _require(false, message);
    return r;
  }
  static Result<bool> lt(const PyValue& x, const PyValue& y) {
    PyValue r = OV_TRY(ov::py::py_lt(x, y));
    return r.as_bool();
  }
  static Result<bool> le(const PyValue& x, const PyValue& y) {
    PyValue r = OV_TRY(ov::py::py_le(x, y));
    return r.as_bool();
  }
  static bool eq(const PyValue& x, const PyValue& y) { return ov::py::value_eq(x, y); }
  static PyResult fn(MathFn f, const PyValue& x) { return ov::pymath::math_fn(f, x); }
  static PyResult atan2(const PyValue& y, const PyValue& x) { return ov::pymath::math_atan2(y, x); }
  static PyResult hypot(const PyValue& x, const PyValue& y) { return ov::pymath::math_hypot(x, y); }

  static PyResult len(const PyValue& v) { return ov::py::py_len(v); }
  static Result<std::vector<PyValue>> items(const PyValue& v) { return ov::py::value_iter(v); }
  static PyResult at(const PyValue& v, int64_t i) { return ov::py::py_getitem(v, PyValue::from_int(i)); }
  static PyResult slice_from(const PyValue& v, int64_t start) { return ov::py::py_slice_from(v, start); }
  static PyResult fsum(const Sum& s) { return ov::py::math_fsum_values(s.terms); }
  // sum() of the numbers, and of a list (a row of a table).
  static PyResult sum(const std::vector<PyValue>& xs) { return ov::py::py_sum(PyValue::new_list(xs)); }
  static PyResult sum(const PyValue& v) { return ov::py::py_sum(v); }
  // x + y of two lists, and [x] * n.
  static PyResult join(const PyValue& x, const PyValue& y) { return ov::py::py_add(x, y); }
  static PyResult repeat(const PyValue& x, const PyValue& n) { return ov::py::py_mul(PyValue::new_list({x}), n); }
  // The work step of a list operation that cannot otherwise fail here (a join of a short row).
  static ov::py::Result<void> count_step() { return ov::py::work_step(); }
  static PyResult fsum(const PyValue& v) { return ov::py::math_fsum(v); }
  // A list of rows (a table of numbers): the value itself; items() gives the rows, len() counts
  // them.
  static Result<PyValue> rows(const PyValue& v) { return v; }
  // 2 <= len(set(v)).
  static Result<bool> two_distinct(const PyValue& v) {
    PyValue set = OV_TRY(ov::py::py_set(v));
    PyValue n = OV_TRY(ov::py::py_len(set));
    return le(PyValue::from_int(2), n);
  }
  // The index of the text `v` among `names` (v in names, as a tuple of them tests it); -1 when
  // it is none of them.
  static Result<int64_t> one_of(const PyValue& v, std::span<const std::string_view> names);

  static PyResult require(bool cond, std::string_view message) { return _require(cond, message); }
  // The same with the message made only for a refusal.
  template <std::invocable F>
  static PyResult require(bool cond, F&& message) {
    if (cond) return PyValue::none();
    return ov::py::value_error(std::string(message()));
  }
  static PyResult positive(std::string_view what, std::initializer_list<PyValue> v) { return _positive(what, v); }
  static PyResult nonnegative(std::string_view what, std::initializer_list<PyValue> v) { return _nonnegative(what, v); }
  static PyResult finite(std::string_view what, std::initializer_list<PyValue> v) { return _finite(what, v); }
  static Result<bool> real_number(const PyValue& x) { return _real_number(x); }

  // x ** k with k a whole number as whole() reads it (an argument, so of any kind here): one
  // step, then the runtime's power.
  static PyResult pow(const PyValue& x, const PyValue& k) { return py_pow_shift(x, k); }
  // math.comb(n, k); no step.
  static PyResult comb(const PyValue& n, const PyValue& k) { return ov::py::math_comb(n, k); }

  // _whole_at_least: x an int (not a bool, not a float) with n <= x.
  static PyResult whole_at_least(std::string_view what, const PyValue& x, int64_t n) {
    return _whole_at_least(what, x, n);
  }
  // _z_level: the two-sided standard normal quantile of a confidence level 0.5 <= level < 1.
  static PyResult z_level(const PyValue& level) { return _z_level(level); }

  // math.ceil(x), an int; no step.
  static PyResult ceil(const PyValue& x) { return ov::pymath::math_ceil(x); }
  // float(x) of a number; no step.
  static PyResult to_float(const PyValue& x) { return ov::py::py_float(x); }
  // int(x) of a number, truncated toward zero; no step.
  static PyResult to_int(const PyValue& x) { return ov::py::py_int(x); }
  // math.isfinite(x); no step.
  static Result<bool> is_finite(const PyValue& x) {
    PyValue r = OV_TRY(ov::pymath::math_isfinite(x));
    return ov::py::value_is_true(r);
  }
  // x in (k0, k1, ...), a tuple of ints; no step. A check runs it once per item with the same
  // ints, so the thread keeps the last tuple it made.
  static Result<bool> among(const PyValue& x, std::initializer_list<int64_t> ks) {
    thread_local std::vector<int64_t> kept_ks;
    thread_local PyValue kept;
    if (!std::equal(ks.begin(), ks.end(), kept_ks.begin(), kept_ks.end())) {
      std::vector<PyValue> items;
      items.reserve(ks.size());
      for (int64_t k : ks) items.push_back(PyValue::from_int(k));
      kept = PyValue::new_tuple(std::move(items));
      kept_ks.assign(ks.begin(), ks.end());
    }
    PyValue r = OV_TRY(ov::py::py_contains(kept, x));
    return ov::py::value_is_true(r);
  }
  // Whole numbers computed on the way: [int(x) for x in items], a list.
  using Wholes = PyValue;
  // [float(x) for x in items] and [int(x) for x in items], new lists; no step.
  static PyResult floats(const std::vector<PyValue>& items) {
    std::vector<PyValue> out;
    out.reserve(items.size());
    for (const PyValue& x : items) out.push_back(OV_TRY(ov::py::py_float(x)));
    return PyValue::new_list(std::move(out));
  }
  static PyResult ints(const std::vector<PyValue>& items) {
    std::vector<PyValue> out;
    out.reserve(items.size());
    for (const PyValue& x : items) out.push_back(OV_TRY(ov::py::py_int(x)));
    return PyValue::new_list(std::move(out));
  }

  // 0 <(=) x <(=) 1, the ends excluded as the flags say.
  static PyResult fraction(std::string_view what, const PyValue& x, bool exclude_zero, bool exclude_one) {
    return _fraction(what, x, exclude_zero, exclude_one);
  }
  // min(x, y) and max(x, y) of two numbers: one comparison; a tie keeps x.
  static PyResult min(const PyValue& x, const PyValue& y) {
    const std::array<PyValue, 2> pair = {x, y};
    return ov::py::py_min_max(pair, false);
  }
  static PyResult max(const PyValue& x, const PyValue& y) {
    const std::array<PyValue, 2> pair = {x, y};
    return ov::py::py_min_max(pair, true);
  }
  // max() of numbers computed on the way: one comparison for each after the first; of none, the
  // runtime's refusal.
  static PyResult max(const Vec& xs) {
    const PyValue list = PyValue::new_list(xs);
    return ov::py::py_min_max(std::span<const PyValue>(&list, 1), true);
  }

  // The work of f(*this, x), a computation of x that the runtime makes and the body does not use
  // (a helper that answers more than the body needs): run as written, its answer dropped and its
  // failure kept. `safe_from` is for the doubles (see DoubleArith::unused).
  template <class F>
  PyResult unused(const PyValue& x, double /*safe_from*/, F&& f) {
    OV_TRY(f(*this, x));
    return PyValue::none();
  }
};

// ---------------------------------------------------------------------------------------------
// On binary64 numbers

// Up to N objects of type T made in place on first use and ended with their holder: a holder that
// makes none pays for none, and a made one is left uninitialised but for what T's own default
// constructor sets (a list reader's 64 numbers in place are not zeroed).
template <class T, size_t N>
class KeptPlaces {
 public:
  KeptPlaces() = default;
  ~KeptPlaces() {
    for (size_t i = 0; i < used_; ++i) std::destroy_at(at(i));
  }
  KeptPlaces(const KeptPlaces&) = delete;
  KeptPlaces& operator=(const KeptPlaces&) = delete;

  // A new T, or nullptr once all N are made.
  T* make() {
    if (used_ == N) return nullptr;
    T* made = ::new (static_cast<void*>(places_[used_].bytes)) T;
    ++used_;
    return made;
  }

 private:
  T* at(size_t i) { return std::launder(reinterpret_cast<T*>(places_[i].bytes)); }
  struct Place {
    alignas(T) std::byte bytes[sizeof(T)];
  };
  std::array<Place, N> places_;  // the first used_ hold a T
  size_t used_ = 0;
};

// An output of a body on doubles that answers a list beside its numbers: a float, or the items
// of a list of floats.
class DoubleOutput {
 public:
  // Implicit, so that a body answers its numbers and its list as they are.
  DoubleOutput(double x) : value_(x) {}
  DoubleOutput(std::vector<double> xs) : value_(std::move(xs)) {}
  // The runtime value it stands for, before the outputs are finished.
  PyValue value() const {
    if (const double* x = std::get_if<double>(&value_)) return PyValue::from_float(*x);
    return PyValue::new_float_list(std::get<std::vector<double>>(value_));
  }

 private:
  std::variant<double, std::vector<double>> value_;
};

// The numbers of the double arithmetic: a float argument, or a whole number (an int argument, a
// list's length, a count).
template <class T>
concept Binary64Number = std::same_as<T, double> || std::same_as<T, int64_t>;

class DoubleArith {
 public:
  using Num = double;
  using List = std::span<const double>;
  using Items = std::span<const double>;
  template <class T>
  using Result = std::expected<T, Decline>;
  struct Sum : ov::py::ExactSum {
    void reserve(size_t) {}
  };
  using Vec = SmallDoubles;
  using Output = DoubleOutput;

  // Two ints give an int, anything with a float a float, as the runtime's operators do.
  template <Binary64Number X, Binary64Number Y>
  using Mixed = std::conditional_t<std::same_as<X, int64_t> && std::same_as<Y, int64_t>, int64_t, double>;

  DoubleArith() = default;
  DoubleArith(const DoubleArith&) = delete;
  DoubleArith& operator=(const DoubleArith&) = delete;

  // The work steps tallied so far.
  uint64_t steps() const { return steps_; }

  static double f(double x) { return x; }
  static int64_t i(int64_t x) { return x; }

  static Result<double> num(const PyValue& v) {
    if (!v.is(ov::py::Tag::Float)) return decline();
    return v.as_float();
  }
  static Result<int64_t> whole(const PyValue& v) {
    if (!v.is(ov::py::Tag::Int)) return decline();
    return v.as_int();
  }
  // A list of finite floats, kept by this arithmetic for the body's run.
  Result<std::span<const double>> list(const PyValue& v);
  template <PyResult (*Get)()>
  static Result<double> constant(double x) {
    return x;
  }
  static int64_t machine_int(int64_t v) { return v; }
  static Result<int64_t> machine_count(int64_t n) { return n; }

  template <Binary64Number X, Binary64Number Y>
  Result<Mixed<X, Y>> add(X x, Y y) {
    ++steps_;
    if constexpr (std::same_as<Mixed<X, Y>, int64_t>) {
      int64_t r;
      if (__builtin_add_overflow(x, y, &r)) return decline();
      return r;
    } else {
      return static_cast<double>(x) + static_cast<double>(y);
    }
  }
  template <Binary64Number X, Binary64Number Y>
  Result<Mixed<X, Y>> sub(X x, Y y) {
    ++steps_;
    if constexpr (std::same_as<Mixed<X, Y>, int64_t>) {
      int64_t r;
      if (__builtin_sub_overflow(x, y, &r)) return decline();
      return r;
    } else {
      return static_cast<double>(x) - static_cast<double>(y);
    }
  }
  template <Binary64Number X, Binary64Number Y>
  Result<Mixed<X, Y>> mul(X x, Y y) {
    ++steps_;
    if constexpr (std::same_as<Mixed<X, Y>, int64_t>) {
      int64_t r;
      if (__builtin_mul_overflow(x, y, &r)) return decline();
      return r;
    } else {
      return static_cast<double>(x) * static_cast<double>(y);
    }
  }
  // No integer rule: x / y divides the two binary64 numbers; a zero divisor is ZeroDivision.
  template <Binary64Number X, Binary64Number Y>
  Result<double> div(X x, Y y) {
    ++steps_;
    const double d = static_cast<double>(y);
    if (d == 0.0) return decline();
    return static_cast<double>(x) / d;
  }
  static Result<double> neg(double x) { return -x; }
  static Result<int64_t> neg(int64_t x) {
    if (x == INT64_MIN) return decline();
    return -x;
  }
  static Result<double> abs(double x) { return std::fabs(x); }
  // x ** k as float_pow computes it: NaN stays NaN, a zero to a negative power is ZeroDivision
  // and an infinite power of a finite x Overflow.
  Result<double> pow(double x, int64_t k) {
    ++steps_;
    if (k == 0) return 1.0;
    if (std::isnan(x)) return x;
    if (k < 0 && x == 0.0) return decline();
    // A power of a constant is kept by the thread; any other is taken afresh.
    const double r = __builtin_constant_p(x) && __builtin_constant_p(k) ? kept_pow(x, k)
                                                                        : ov::f64::f64_pow(x, static_cast<double>(k));
    if (std::isfinite(x) && std::isinf(r)) return decline();
    return r;
  }
  // The refusal is the runtime's words, so an Overflow declines as it does in pow.
  Result<double> pow_or_refuse(double x, int64_t k, std::string_view /*message*/) { return pow(x, k); }
  // An int to a power k >= 0 stays an int, as small_int_pow computes it; a negative power (a
  // float) and a power beyond 64 bits decline.
  Result<int64_t> pow(int64_t x, int64_t k) {
    ++steps_;
    if (k < 0) return decline();
    if (x == -1) return (k & 1) != 0 ? -1 : 1;
    if (x == 0) return k == 0 ? 1 : 0;
    if (x == 1) return 1;
    int64_t r = 1, p = x;
    for (uint64_t bits = static_cast<uint64_t>(k);;) {
      if ((bits & 1) != 0 && __builtin_mul_overflow(r, p, &r)) return decline();
      bits >>= 1;
      if (bits == 0) return r;
      if (__builtin_mul_overflow(p, p, &p)) return decline();
    }
  }
  // Two ints compare exactly, anything with a float as binary64 (NaN is never less nor equal).
  template <Binary64Number X, Binary64Number Y>
  Result<bool> lt(X x, Y y) {
    ++steps_;
    if constexpr (std::same_as<Mixed<X, Y>, int64_t>)
      return x < y;
    else
      return static_cast<double>(x) < static_cast<double>(y);
  }
  template <Binary64Number X, Binary64Number Y>
  Result<bool> le(X x, Y y) {
    ++steps_;
    if constexpr (std::same_as<Mixed<X, Y>, int64_t>)
      return x <= y;
    else
      return static_cast<double>(x) <= static_cast<double>(y);
  }
  template <Binary64Number X, Binary64Number Y>
  static bool eq(X x, Y y) {
    if constexpr (std::same_as<Mixed<X, Y>, int64_t>)
      return x == y;
    else
      return static_cast<double>(x) == static_cast<double>(y);
  }
  static Result<double> fn(MathFn f, double x) {
    const std::expected<double, ov::pymath::MathFailure> r = ov::pymath::math_fn_f64(f, x);
    if (!r) return decline();
    return *r;
  }
  // Of a whole number, of its float: the runtime converts an int to the nearest double first.
  static Result<double> fn(MathFn f, int64_t x) { return fn(f, static_cast<double>(x)); }
  static Result<double> atan2(double y, double x) { return std::atan2(y, x); }
  // math.comb(n, k), exact: negative arguments and a coefficient beyond a machine int (the
  // runtime's big int or refusal) decline.
  static Result<int64_t> comb(int64_t n, int64_t k) {
    if (n < 0 || k < 0) return decline();
    if (n < k) return 0;
    const int64_t m = std::min(k, n - k);
    // acc = comb(n, i) after step i, each division exact; the coefficients grow up to i = m, so
    // one beyond a machine int on the way leaves the answer beyond it too.
    uint64_t acc = 1;
    for (int64_t i = 1; i <= m; ++i) {
      const uint64_t factor = static_cast<uint64_t>(n - i + 1);
      uint64_t product;
      if (!__builtin_mul_overflow(acc, factor, &product)) {
        acc = product / static_cast<uint64_t>(i);
      } else {
        __extension__ typedef unsigned __int128 U128;
        const U128 wide = static_cast<U128>(acc) * factor / static_cast<uint64_t>(i);
        if (wide > static_cast<U128>(INT64_MAX)) return decline();
        acc = static_cast<uint64_t>(wide);
      }
      if (acc > static_cast<uint64_t>(INT64_MAX)) return decline();
    }
    return static_cast<int64_t>(acc);
  }
  // The accurate norm of the two magnitudes, as math.hypot takes it.
  static Result<double> hypot(double x, double y) {
    std::array<double, 2> values{std::fabs(x), std::fabs(y)};
    double max = 0.0;
    bool found_nan = false;
    for (double v : values) {
      found_nan |= std::isnan(v);
      if (v > max) max = v;
    }
    return ov::f64::math_vector_norm(values, found_nan, max);
  }

  static Result<int64_t> len(std::span<const double> v) { return static_cast<int64_t>(v.size()); }
  static Result<std::span<const double>> items(std::span<const double> v) { return v; }
  static Result<double> at(std::span<const double> v, int64_t i) {
    const int64_t n = static_cast<int64_t>(v.size());
    if (i < 0) i += n;
    if (i < 0 || i >= n) return decline();
    return v[static_cast<size_t>(i)];
  }
  static Result<std::span<const double>> slice_from(std::span<const double> v, int64_t start) {
    const int64_t n = static_cast<int64_t>(v.size());
    if (start < 0) start = start < -n ? 0 : start + n;
    if (start > n) start = n;
    return v.subspan(static_cast<size_t>(start));
  }
  static Result<double> fsum(const ov::py::ExactSum& s) { return s.rounded(); }
  // sum() of floats after its start, the int 0: a compensated running sum. Of no numbers it is
  // 0.0 here where the runtime's is the int 0, which every operation takes as 0.0.
  static Result<double> sum(const SmallDoubles& xs) {
    ov::py::CompensatedSum s;
    for (size_t i = 0; i < xs.size(); ++i) s.add(xs[i]);
    return s.result();
  }
  // The joined and the repeated list are kept by this arithmetic for the body's run, as the lists
  // it reads are.
  Result<std::span<const double>> join(std::span<const double> x, std::span<const double> y) {
    ++steps_;
    if (x.size() + y.size() > ov::py::LIST_RESULT_MAX_ITEMS) return decline();
    SmallDoubles* out = made_.make();
    if (out == nullptr) return decline();
    out->reserve(x.size() + y.size());
    out->append(x);
    out->append(y);
    return out->items();
  }
  Result<std::span<const double>> repeat(double x, int64_t n) {
    ++steps_;
    if (n > static_cast<int64_t>(ov::py::LIST_RESULT_MAX_ITEMS)) return decline();
    SmallDoubles* out = made_.make();
    if (out == nullptr) return decline();
    out->assign(n < 0 ? 0 : static_cast<size_t>(n), x);
    return out->items();
  }
  Result<void> count_step() {
    ++steps_;
    return {};
  }
  static Result<double> fsum(std::span<const double> v) { return ov::py::math_fsum_f64(v); }
  // A list of rows, each a list of finite floats, kept by this arithmetic for the body's run; the
  // rows' len, items and sum are those of a list.
  using Rows = std::span<const std::span<const double>>;
  Result<Rows> rows(const PyValue& v);
  static Result<int64_t> len(Rows v) { return static_cast<int64_t>(v.size()); }
  static Result<Rows> items(Rows v) { return v; }
  static Result<std::span<const double>> at(Rows v, int64_t i) {
    const int64_t n = static_cast<int64_t>(v.size());
    if (i < 0) i += n;
    if (i < 0 || i >= n) return decline();
    return v[static_cast<size_t>(i)];
  }
  static Result<double> sum(std::span<const double> xs) {
    ov::py::CompensatedSum s;
    for (double x : xs) s.add(x);
    return s.result();
  }
  // 2 <= len(set(v)) for finite floats: two distinct values (0.0 and -0.0 are one); a set of
  // too many items is the runtime's refusal.
  Result<bool> two_distinct(std::span<const double> v) {
    if (v.size() > ov::py::SET_MAX_ITEMS) return decline();
    ++steps_;
    for (double x : v)
      if (x != v[0]) return true;
    return false;
  }
  static Result<int64_t> one_of(const PyValue& v, std::span<const std::string_view> names) {
    if (v.is(ov::py::Tag::Str)) {
      const std::string_view s = v.str();
      for (size_t k = 0; k < names.size(); ++k)
        if (s == names[k]) return static_cast<int64_t>(k);
    }
    return decline();
  }

  static Result<void> require(bool cond, std::string_view /*message*/) { return check(cond); }
  template <std::invocable F>
  static Result<void> require(bool cond, F&& /*message*/) {
    return check(cond);
  }
  // _positive and _nonnegative: each finite, then one comparison each, stopping at the first
  // that fails.
  Result<void> positive(std::string_view /*what*/, std::initializer_list<double> v) {
    for (double x : v) {
      if (!std::isfinite(x)) return decline();
      ++steps_;
      if (!(0 < x)) return decline();
    }
    return {};
  }
  Result<void> nonnegative(std::string_view /*what*/, std::initializer_list<double> v) {
    for (double x : v) {
      if (!std::isfinite(x)) return decline();
      ++steps_;
      if (!(0 <= x)) return decline();
    }
    return {};
  }
  static Result<void> finite(std::string_view /*what*/, std::initializer_list<double> v) {
    for (double x : v)
      if (!std::isfinite(x)) return decline();
    return {};
  }
  static Result<bool> real_number(double x) { return std::isfinite(x); }
  // _whole_at_least of a whole number (whole() declined every other kind): one comparison.
  Result<void> whole_at_least(std::string_view /*what*/, int64_t x, int64_t n) {
    const bool ok = OV_TRY(le(n, x));
    return check(ok);
  }
  // _z_level of a float: finite, 0.5 <= level and then level < 1, p = 0.5 + level / 2.0, and the
  // quantile of p, which refuses a p that rounds to 1.0.
  Result<double> z_level(double level) {
    if (!std::isfinite(level)) return decline();
    const bool low = OV_TRY(le(0.5, level));
    if (!low) return decline();
    const bool high = OV_TRY(lt(level, int64_t{1}));
    if (!high) return decline();
    const double half = OV_TRY(div(level, 2.0));
    const double p = OV_TRY(add(0.5, half));
    if (!(0.0 < p && p < 1.0)) return decline();
    return ov::py::normal_quantile(p, 0.0, 1.0);
  }

  // |x| of a whole number; the magnitude of the least int64 is a big int on values.
  static Result<int64_t> abs(int64_t x) {
    if (x == INT64_MIN) return decline();
    return x < 0 ? -x : x;
  }

  // math.ceil of a float as a machine int; NaN, the infinities and a ceiling the runtime keeps
  // as a big int decline.
  static Result<int64_t> ceil(double x) {
    const double c = std::ceil(x);
    if (!(std::fabs(c) < 9.2e18)) return decline();
    return static_cast<int64_t>(c);
  }
  // float(x): an int rounded to the nearest double, as the runtime converts it.
  static Result<double> to_float(int64_t x) { return static_cast<double>(x); }
  static Result<double> to_float(double x) { return x; }
  // int(x): a finite float truncated toward zero, as a machine int; NaN, the infinities and a
  // value the runtime keeps as a big int decline.
  static Result<int64_t> to_int(double x) {
    if (!(std::fabs(x) < 9.2e18)) return decline();
    return static_cast<int64_t>(x);  // the conversion truncates
  }
  static Result<int64_t> to_int(int64_t x) { return x; }
  static Result<bool> is_finite(double x) { return std::isfinite(x); }
  static Result<bool> among(double x, std::initializer_list<int64_t> ks) {
    bool found = false;
    for (int64_t k : ks) found = found | eq(x, k);
    return found;
  }
  // Whole numbers computed on the way, kept by this arithmetic for the body's run, with their
  // sum() taken once as they are made (a body sums a list of indicators more than once).
  class Wholes {
   public:
    const int64_t* begin() const { return items_.data(); }
    const int64_t* end() const { return items_.data() + items_.size(); }
    size_t size() const { return items_.size(); }

   private:
    friend class DoubleArith;
    std::span<const int64_t> items_;
    int64_t sum_ = 0;
    bool sum_fits_ = true;  // no partial sum left the machine ints
  };
  // float(x) of finite floats is each itself; int(x) of each as to_int takes it.
  static Result<std::span<const double>> floats(std::span<const double> items) { return items; }
  Result<Wholes> ints(std::span<const double> items) {
    SmallItems<int64_t>* kept = wholes_.make();
    if (kept == nullptr) return decline();
    int64_t* ks = kept->extend(items.size());
    Wholes out;
    for (size_t i = 0; i < items.size(); ++i) {
      ks[i] = OV_TRY(to_int(items[i]));
      // Past an overflow the sum wraps and is never used.
      const bool over = __builtin_add_overflow(out.sum_, ks[i], &out.sum_);
      out.sum_fits_ = out.sum_fits_ & !over;
    }
    out.items_ = kept->items();
    return out;
  }
  // sum() of whole numbers: an int addition, one step, for each.
  Result<int64_t> sum(const Wholes& xs) {
    if (!xs.sum_fits_) return decline();
    steps_ += xs.size();
    return xs.sum_;
  }

  // _fraction: finite, then one comparison with each end it reaches.
  Result<void> fraction(std::string_view /*what*/, double x, bool exclude_zero, bool exclude_one) {
    if (!std::isfinite(x)) return decline();
    ++steps_;
    if (!(exclude_zero ? 0.0 < x : 0.0 <= x)) return decline();
    ++steps_;
    if (!(exclude_one ? x < 1.0 : x <= 1.0)) return decline();
    return {};
  }
  // min and max of two numbers of one kind (of two kinds the answer's kind would depend on the
  // comparison): one comparison; a tie, or NaN, keeps x.
  template <Binary64Number X>
  Result<X> min(X x, X y) {
    ++steps_;
    return y < x ? y : x;
  }
  template <Binary64Number X>
  Result<X> max(X x, X y) {
    ++steps_;
    return x < y ? y : x;
  }
  // max() of numbers computed on the way: a later one is taken only when the one kept is less
  // than it, so a tie or a NaN keeps the first.
  Result<double> max(const Vec& xs) {
    if (xs.size() == 0) return decline();
    size_t best = 0;
    for (size_t i = 1; i < xs.size(); ++i) {
      const bool better = OV_TRY(lt(xs[best], xs[i]));
      if (better) best = i;
    }
    return xs[best];
  }

  // The work of f(arith, x), a computation of x that the runtime makes and the body does not use.
  // For x at or above `safe_from`, where the caller knows that none of its operations fails and
  // that none of its steps hangs on the value of a math function, it runs with the math
  // functions unevaluated (UnevaluatedFns): only its steps are tallied. Below, or for NaN, it
  // runs as written.
  template <class F>
  Result<void> unused(double x, double safe_from, F&& f);

 private:
  static std::unexpected<Decline> decline() { return std::unexpected(Decline{}); }
  // f64_pow(x, k), the last such power the thread took kept: a body's power of a constant
  // (pi ** 2) costs one comparison after its first time.
  static double kept_pow(double x, int64_t k) {
    struct Last {
      uint64_t x_bits = 0;
      int64_t k = 0;  // 0: none kept (pow answers x ** 0 before asking)
      double r = 0.0;
    };
    thread_local Last last;
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    if (last.k == k && last.x_bits == bits) return last.r;
    const double r = ov::f64::f64_pow(x, static_cast<double>(k));
    last = {bits, k, r};
    return r;
  }
  static Result<void> check(bool cond) {
    if (!cond) return decline();
    return {};
  }

  uint64_t steps_ = 0;
  // The lists read, the lists made (joined or repeated) and the whole numbers made so far are the
  // only ones kept: a body without lists makes and ends none; a body with more declines.
  KeptPlaces<FiniteFloats, 4> lists_;
  KeptPlaces<SmallDoubles, 4> made_;
  KeptPlaces<SmallItems<int64_t>, 4> wholes_;
  // A table's cells and its rows, in place for a small table: no allocation, and nothing made
  // when a body reads no table.
  struct Table {
    static constexpr size_t ROWS_INLINE = 16;
    SmallDoubles cells;
    alignas(std::span<const double>) std::byte rows_inline[ROWS_INLINE * sizeof(std::span<const double>)];
    std::vector<std::span<const double>> rows_heap;
  };
  KeptPlaces<Table, 1> tables_;
};

// The double arithmetic with its math functions unevaluated: each answers NaN at no cost and never
// fails, and a NaN stays NaN through every other operation, so nothing computed from one is read.
class UnevaluatedFns : public DoubleArith {
 public:
  static Result<double> fn(MathFn /*f*/, double /*x*/) { return std::numeric_limits<double>::quiet_NaN(); }
  static Result<double> fn(MathFn /*f*/, int64_t /*x*/) { return std::numeric_limits<double>::quiet_NaN(); }
};

template <class F>
DoubleArith::Result<void> DoubleArith::unused(double x, double safe_from, F&& f) {
  if (x >= safe_from) {
    // The thread's one tally, so that no run pays for making and ending an arithmetic; the
    // computations it runs read and make no lists.
    thread_local UnevaluatedFns tally;
    const uint64_t before = tally.steps();
    const auto r = f(tally, x);
    if (!r) return decline();
    steps_ += tally.steps() - before;
    return {};
  }
  const auto r = f(*this, x);
  if (!r) return decline();
  return {};
}

// ---------------------------------------------------------------------------------------------
// Running a body
//
// A body's struct declares what it answers and where it runs:
// - KEYS, the names of its outputs: it answers them in that order and they are finished as a
//   dict. A body without KEYS answers one number as it is: a helper that a runtime function
//   calls once a value (the Hodgkin-Huxley current of the resting-potential search).
// - ON_VALUES_ONLY = true: its work is the runtime's own with no form on doubles (a
//   multi-precision quadrature, a series integrator on runtime values), so it runs on runtime
//   values from the start and is written over ValueArith alone.

// What a body answers: its outputs in the order of its keys, or the arithmetic's error.
template <class A, size_t N>
using Outputs = typename A::template Result<std::array<typename A::Num, N>>;
// The same for a body that answers a list among its outputs: on doubles each a float or a list
// of floats, finished as the runtime values are (a list does not go into the kept dict).
template <class A, size_t N>
using ListOutputs = typename A::template Result<std::array<typename A::Output, N>>;
// The same for outputs of several kinds, each its own: a number of the arithmetic, a whole
// number (int64_t on doubles), a bool.
template <class A, class... T>
using MixedOutputs = typename A::template Result<std::tuple<T...>>;

// Whether body P answers named outputs (else one number), and whether it runs on values only.
template <class P>
inline constexpr bool answers_outputs = requires {
  P::KEYS;
};
template <class P>
inline constexpr bool on_values_only = requires {
  requires P::ON_VALUES_ONLY;
};

// _finish(output_dict(...)) of the keys and values, in their order.
PyResult finish_outputs(std::span<const std::string_view> keys, std::span<PyValue> values);

// Whether the double answer `fast` and the runtime values' answer `again` are the same: dicts
// with the same keys and the same values, anything else of the same kind and value; floats (and
// the floats of a list) bit for bit.
bool same_answer(const PyValue& fast, const PyValue& again);

// One output as a runtime value, before the outputs are finished.
template <class T>
PyValue output_value(T&& x) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::same_as<U, PyValue>) {
    return std::forward<T>(x);
  } else if constexpr (std::same_as<U, double>) {
    return PyValue::from_float(x);
  } else if constexpr (std::same_as<U, bool>) {
    return PyValue::from_bool(x);
  } else if constexpr (std::same_as<U, int64_t>) {
    return PyValue::from_int(x);
  } else {
    static_assert(std::same_as<U, DoubleOutput>, "an output is a number, a whole number, a bool or a list");
    return x.value();
  }
}

// The finished answer of float outputs on doubles, into the procedure's kept dict.
template <class P, size_t N>
PyResult kept_answer(const std::array<double, N>& out) {
  thread_local KeptFloatOutputs<N> outputs(P::KEYS);
  return outputs(out);
}

// The answer of body P's outputs on either arithmetic: its one number, or its outputs finished
// as a dict (floats on doubles into the kept dict).
template <class P, class Out>
PyResult body_answer(Out& out) {
  if constexpr (!answers_outputs<P>) {
    return output_value(out);
  } else {
    constexpr size_t N = std::tuple_size_v<std::remove_cvref_t<decltype(P::KEYS)>>;
    using O = std::remove_cvref_t<Out>;
    static_assert(std::tuple_size_v<O> == N, "a body answers one output per key");
    if constexpr (std::same_as<O, std::array<double, N>>) {
      return kept_answer<P>(out);
    } else if constexpr (std::same_as<O, std::array<PyValue, N>>) {
      return finish_outputs(P::KEYS, out);
    } else {
      std::array<PyValue, N> values =
          std::apply([](auto&... x) { return std::array<PyValue, N>{output_value(x)...}; }, out);
      return finish_outputs(P::KEYS, values);
    }
  }
}

// How many answers the doubles gave on this thread, for the tests that hold a worked example's
// double answer against its values answer.
inline thread_local uint64_t t_double_answers = 0;

// The body on runtime values, answered.
template <class P, class... V>
PyResult compute_on_values(const V&... args) {
  ValueArith a;
  auto out = OV_TRY(P::body(a, args...));
  return body_answer<P>(out);
}

// Runs body P on the arguments, the one way every body runs: on doubles first where the double
// arithmetic may run (the body does not run on values only, and no comparison guard is closed),
// counting its steps at once; on runtime values where the doubles decline or the budget does not
// hold their steps. In the build with asserts on, every double answer is computed again on
// runtime values and must agree in every bit and every step; the thread's work count stays as
// the double run left it.
template <class P, class... V>
PyResult compute(const V&... args) {
  if constexpr (!on_values_only<P>) {
    if (t_double_arith && ov::py::detail::compare_guard_open()) {
      DoubleArith d;
      auto out = P::body(d, args...);
      if (out && ov::py::take_work_steps(d.steps())) {
        PyResult answer = body_answer<P>(*out);
        ++t_double_answers;
#if defined(OV_ASSERTS) && OV_ASSERTS
        ov::py::PyContext& c = ov::py::py_context();
        const ov::py::PyContext kept = c;
        c.work_count -= d.steps();
        const PyResult again = compute_on_values<P>(args...);
        const uint64_t steps = c.work_count - (kept.work_count - d.steps());
        c = kept;
        OV_ASSERT(answer.has_value() && again.has_value() && steps == d.steps() && same_answer(*answer, *again));
#endif
        return answer;
      }
    }
  }
  return compute_on_values<P>(args...);
}

// ---------------------------------------------------------------------------------------------
// Helpers that bodies share

// (lo <= x <= hi), the second comparison made only when the first holds.
template <class A, class L, class X, class H>
typename A::template Result<bool> within(A& a, const L& lo, const X& x, const H& hi) {
  const bool low = OV_TRY(a.le(lo, x));
  if (!low) return false;
  return a.le(x, hi);
}

// exp((-rate) * t), the negation first.
template <class A, class R, class T>
typename A::template Result<typename A::Num> decay(A& a, const R& rate, const T& t) {
  auto n = OV_TRY(a.neg(rate));
  auto x = OV_TRY(a.mul(n, t));
  return a.fn(MathFn::Exp, x);
}

// p * (1 - p) / n, the binomial variance of a proportion p of n.
template <class A, class N>
typename A::template Result<typename A::Num> binomial_variance(A& a, const typename A::Num& p, const N& n) {
  auto q = OV_TRY(a.sub(a.i(1), p));
  auto pq = OV_TRY(a.mul(p, q));
  return a.div(pq, n);
}

// 1 - exp(x) as -expm1(x): full relative precision near zero.
template <class A, class X>
typename A::template Result<typename A::Num> one_minus_exp(A& a, const X& x) {
  auto m = OV_TRY(a.fn(MathFn::Expm1, x));
  return a.neg(m);
}

// ts[i] < ts[i + 1] for every consecutive pair, each pair compared before the answer is used
// (as all() over a list built first).
template <class A, class Items>
typename A::template Result<bool> increasing(A& a, const Items& ts) {
  bool up = true;
  for (size_t i = 0; i + 1 < ts.size(); ++i) {
    const bool r = OV_TRY(a.lt(ts[i], ts[i + 1]));
    up = up && r;
  }
  return up;
}

// The times of a sampled profile increasing strictly (every pair compared first) and its
// concentrations zero or more (up to the first that is not).
template <class A, class Items>
typename A::template Result<void> profile_in_order(A& a, const Items& ts, const Items& cs) {
  const bool up = OV_TRY(increasing(a, ts));
  OV_TRY(a.require(up, "the times must increase strictly"));
  const auto zero = a.i(0);
  bool nonnegative = true;
  for (size_t i = 0; nonnegative && i < cs.size(); ++i) nonnegative = OV_TRY(a.le(zero, cs[i]));
  OV_TRY(a.require(nonnegative, "concentrations cannot be negative"));
  return {};
}

// The exact sum of the linear trapezoids (t[i+1] - t[i]) * (c[i] + c[i+1]) / 2.0, in order.
template <class A, class Items>
typename A::template Result<typename A::Num> linear_trapezoids(A& a, const Items& ts, const Items& cs) {
  typename A::Sum area;
  area.reserve(ts.size());
  const auto two = a.f(2.0);
  for (size_t i = 0; i + 1 < ts.size(); ++i) {
    auto dt = OV_TRY(a.sub(ts[i + 1], ts[i]));
    auto sc = OV_TRY(a.add(cs[i], cs[i + 1]));
    auto prod = OV_TRY(a.mul(dt, sc));
    auto term = OV_TRY(a.div(prod, two));
    area.add(term);
  }
  return a.fsum(area);
}

// The halvings of _bisect over the arithmetic: a root of `f` (a callable of one number answering
// the arithmetic's result) on the bracket [lo, hi] (either order) by at most n halvings, n a count
// the body gives or a runtime value (_bisect's argument) read only once the bracket has passed
// its checks. The same calls, comparisons and midpoints in the same order as _bisect of a
// runtime function; both signs are tested afresh at each halving, as (0 < fm) == (0 < fa) is
// written.
template <class A, class F, class N>
typename A::template Result<typename A::Num> bisect(A& a, const F& f, typename A::Num lo, typename A::Num hi,
                                                    const N& n) {
  const auto zero = a.i(0);
  auto f_lo = OV_TRY(f(lo));
  auto f_hi = OV_TRY(f(hi));
  if (a.eq(f_lo, zero)) return lo;
  if (a.eq(f_hi, zero)) return hi;
  bool p_lo = OV_TRY(a.lt(zero, f_lo));
  const bool p_hi = OV_TRY(a.lt(zero, f_hi));
  OV_TRY(a.require(p_lo != p_hi, BISECT_NO_ROOT));
  const int64_t k = OV_TRY(a.machine_count(n));
  const auto half = a.f(0.5);
  for (int64_t i = 0; i < k; ++i) {
    auto sum = OV_TRY(a.add(lo, hi));
    auto m = OV_TRY(a.mul(half, sum));
    if (a.eq(m, lo) || a.eq(m, hi)) break;
    auto f_m = OV_TRY(f(m));
    if (a.eq(f_m, zero)) return m;
    const bool p_m = OV_TRY(a.lt(zero, f_m));
    p_lo = OV_TRY(a.lt(zero, f_lo));
    if (p_m == p_lo) {
      lo = std::move(m);
      f_lo = std::move(f_m);
    } else {
      hi = std::move(m);
    }
  }
  auto sum = OV_TRY(a.add(lo, hi));
  return a.mul(half, sum);
}

// The linear-trapezoid area under a sampled profile, after checking it; refusals start with
// `label` and ": ".
template <class A>
typename A::template Result<typename A::Num> conc_time_check(A& a, const typename A::List& t,
                                                             const typename A::List& conc, std::string_view label);

// The least-squares line ln y = intercept + slope * t as (slope, intercept); `what` names the
// values in the positivity refusal.
template <class A>
typename A::template Result<std::pair<typename A::Num, typename A::Num>> loglinear_fit(A& a, const typename A::List& t,
                                                                                       const typename A::List& y,
                                                                                       std::string_view what);

extern template ValueArith::Result<PyValue> conc_time_check(ValueArith&, const PyValue&, const PyValue&,
                                                            std::string_view);
extern template DoubleArith::Result<double> conc_time_check(DoubleArith&, const std::span<const double>&,
                                                            const std::span<const double>&, std::string_view);
extern template ValueArith::Result<std::pair<PyValue, PyValue>> loglinear_fit(ValueArith&, const PyValue&,
                                                                              const PyValue&, std::string_view);
extern template DoubleArith::Result<std::pair<double, double>> loglinear_fit(DoubleArith&,
                                                                             const std::span<const double>&,
                                                                             const std::span<const double>&,
                                                                             std::string_view);

}  // namespace bms
