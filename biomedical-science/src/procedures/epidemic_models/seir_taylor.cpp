// Taylor-series integration of the SEIR system. The coefficients come from the Cauchy products
// of s and i (exact sums, rounded once), the step length from the size of the series' last two
// terms against a 1e-17 relative tail, and the peak from bisection on the series of
// g = k e - i (di/dtau) inside the step where it turns from positive to non-positive.
#include "bms/procedures/epidemic_models/seir_taylor.h"

#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "ov/f64/f64.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/context.h"
#include "ov/py/convert.h"
#include "ov/py/fsum.h"
#include "ov/py/methods.h"
#include "ov/py/ops.h"
#include "ov/py/subscript.h"

namespace bms {

namespace {

using ov::py::Result;

constexpr std::string_view MSG_NEVER_RISES = "no epidemic peak: the infectious fraction never rises";
// Where the steps stall or run out before the peak, nothing is known about it: the series' tail
// forces steps too short for the time they must cover, which happens when one rate is many
// orders of magnitude above gamma.
constexpr std::string_view MSG_CANNOT_FOLLOW =
    "the integration could not follow this epidemic to its peak (the rates beta, sigma and gamma differ by too many "
    "orders of magnitude)";
// A start fraction so close to 0 (a subnormal) that its tail bound makes the first step zero.
constexpr std::string_view MSG_START_TOO_SMALL =
    "the integration could not follow this epidemic to its peak (e0 and i0 must each be 0 or at least 1e-300)";
constexpr double STEP_CAP = 2.0;
constexpr double TAIL_TOLERANCE = 1e-17;
constexpr int64_t STEP_LIMIT = 200000;
constexpr double TIME_CAP = 100000.0;
constexpr double GROWTH_THRESHOLD = 1.0;
constexpr int64_t BISECTION_LIMIT = 200;

// list.append(item) on one of the integrator's own lists, which no one else holds: in place,
// with the method's bound on the length.
Result<void> append(const PyValue& list, PyValue item) {
  ov::py::ListBox& box = list.list();
  ov::py::WriteBorrow w(box.cell);
  if (box.items.size() >= ov::py::LIST_RESULT_MAX_ITEMS)
    return ov::py::unsupported(std::string(ov::py::MSG_LIST_RESULT_TOO_LONG));
  box.items.push_back(std::move(item));
  return {};
}

// series_eval below in binary64, for a list of floats at a finite float x with every power and
// partial sum finite: the same operations in the same order (x ** 0 is 1.0, as the power makes
// it), so the same bits, and its three work steps per term counted at once, only when the budget
// holds them all. Nothing, with nothing counted, when the case does not hold.
std::optional<PyValue> series_eval_fast(const PyValue& a, const PyValue& x) {
  using ov::py::Tag;
  if (!a.is(Tag::List) || !x.is(Tag::Float) || !std::isfinite(x.as_float())) return std::nullopt;
  const double xf = x.as_float();
  const ov::py::ListBox& box = a.list();
  ov::py::ReadBorrow r(box.cell);
  const uint64_t steps = 3 * static_cast<uint64_t>(box.items.size());
  if (!ov::py::work_room_for(steps)) return std::nullopt;
  // The integrator evaluates several series at one x in a row: the powers of the last x are
  // kept on the thread (the same bits as computing them again).
  struct Powers {
    double x = 0.0;
    std::vector<double> of;  // of[j] = x ** j; empty: none kept
  };
  thread_local Powers kept;
  if (kept.of.empty() || std::bit_cast<uint64_t>(kept.x) != std::bit_cast<uint64_t>(xf)) {
    kept.x = xf;
    kept.of.assign(1, 1.0);
  }
  while (kept.of.size() < box.items.size())
    kept.of.push_back(ov::f64::f64_pow(xf, static_cast<double>(kept.of.size())));
  double total = 0.0;  // the int 0 that the first term is added to, as a float operand
  for (size_t j = 0; j < box.items.size(); ++j) {
    const PyValue& coefficient = box.items[j];
    if (!coefficient.is(Tag::Float)) return std::nullopt;
    const double power = kept.of[j];
    if (!std::isfinite(power)) return std::nullopt;
    total = total + coefficient.as_float() * power;
  }
  if (box.items.empty()) return std::nullopt;           // the sum is then the int 0
  if (!ov::py::work_steps(steps)) return std::nullopt;  // the budget was checked above
  return PyValue::from_float(total);
}

// The series with coefficients `a` at x, through the function value as the integrator calls it.
PyResult eval_at(const PyValue& fn, const PyValue& a, const PyValue& x) {
  const std::array<PyValue, 2> args = {a, x};
  return ov::py::py_call(fn, args);
}

// The first `count` items of one of the integrator's own lists are all floats.
bool float_items(const PyValue& list, int64_t count) {
  const std::vector<PyValue>& items = list.list().items;
  if (items.size() < static_cast<size_t>(count)) return false;
  for (int64_t j = 0; j < count; ++j)
    if (!items[static_cast<size_t>(j)].is(ov::py::Tag::Float)) return false;
  return true;
}

std::unexpected<ov::py::PyErr> never_rises() { return ov::py::value_error(std::string(MSG_NEVER_RISES)); }
std::unexpected<ov::py::PyErr> cannot_follow(std::string_view why = MSG_CANNOT_FOLLOW) {
  return ov::py::value_error(std::string(why));
}

// How the iterations after a cycle end, when they reach an end.
enum class CycleEnd : uint8_t { None, NeverRises, CannotFollow };

// t + h left t where it was: the step cannot advance, and no later step can either.
bool stalled(double before, double after) { return std::bit_cast<uint64_t>(before) == std::bit_cast<uint64_t>(after); }

// The state an iteration of the integrator starts from: its operations depend on it alone (and
// on R0, k and N), apart from t, which they only move on by h and compare with the time cap.
struct StepState {
  PyValue s, e, i;
  bool rising;
};

bool same_float(const PyValue& a, const PyValue& b) {
  return a.is(ov::py::Tag::Float) && b.is(ov::py::Tag::Float) &&
         std::bit_cast<uint64_t>(a.as_float()) == std::bit_cast<uint64_t>(b.as_float());
}

bool same_state(const StepState& a, const StepState& b) {
  return a.rising == b.rising && same_float(a.s, b.s) && same_float(a.e, b.e) && same_float(a.i, b.i);
}

// One iteration that ran: where it started, the work it counted and its step length.
struct StepRun {
  StepState start;
  uint64_t work;
  PyValue h;
};

// The iterations after two that form a cycle: the later one ended in the state the earlier one
// started from (a state that does not change is the cycle of one state met twice; NaN states
// alternate their signs). Each later iteration then repeats one of the two in turn, `first`
// next: the same operations, work and step length, only t moving on by t + h until the time
// cap, a stalled step or the step limit refuses. As many of them as the budget holds are counted
// at once and t advanced as they would advance it: the refusal when that reaches one; otherwise
// None, and t, step
// and `repeated` (the one of the two that the last skipped iteration repeated, the loop's
// previous iteration from then on) are where the skipped iterations leave them, and the loop runs
// the rest one by one, so that the budget stops at the very step it stops at.
CycleEnd skip_cycle(const StepRun& first, const StepRun& second, PyValue& t, int64_t& step, const StepRun*& repeated) {
  if (!t.is(ov::py::Tag::Float) || !first.h.is(ov::py::Tag::Float) || !second.h.is(ov::py::Tag::Float))
    return CycleEnd::None;
  if (first.work == 0 || second.work == 0) return CycleEnd::None;
  const ov::py::PyContext& c = ov::py::py_context();
  uint64_t room = c.work_count < c.work_limit ? c.work_limit - c.work_count : 0;
  double tf = t.as_float();
  uint64_t taken = 0, work = 0;
  CycleEnd end = CycleEnd::None;
  while (step + 1 < STEP_LIMIT) {
    const StepRun& next = taken % 2 == 0 ? first : second;
    if (room < next.work) break;
    room -= next.work;
    work += next.work;
    const double before = tf;
    tf = tf + next.h.as_float();
    ++step;
    ++taken;
    if (TIME_CAP < tf) {
      end = CycleEnd::NeverRises;
      break;
    }
    if (stalled(before, tf)) {
      end = CycleEnd::CannotFollow;
      break;
    }
  }
  // The loop ends after the last iteration taken.
  if (end == CycleEnd::None && step + 1 >= STEP_LIMIT) end = CycleEnd::CannotFollow;
  if (work != 0 && !ov::py::take_work_steps(work)) ov::py::internal_failure("_seir_taylor_peak: the budget changed");
  t = PyValue::from_float(tf);
  repeated = taken % 2 == 1 ? &first : &second;
  return end;
}

// The step length that keeps the tail of every series below 1e-17 of its current value.
PyResult step_length(const std::array<const PyValue*, 3>& lists, const PyValue& N, int64_t order) {
  using namespace ov::py;
  PyValue h = PyValue::from_float(STEP_CAP);
  for (const PyValue* X : lists) {
    PyValue last = OV_TRY(at(*X, order));
    PyValue A = OV_TRY(py_abs(last));
    PyValue before = OV_TRY(at(*X, order - 1));
    PyValue B = PyValue::from_float(0.0);
    if (value_is_true(before)) {
      PyValue magnitude = OV_TRY(py_abs(before));
      PyValue n_minus_1 = OV_TRY(py_sub(N, int_value(1)));
      PyValue power = OV_TRY(py_truediv(N, n_minus_1));
      B = OV_TRY(py_pow_shift(magnitude, power));
    }
    const std::array<PyValue, 2> pair = {std::move(A), std::move(B)};
    PyValue m = OV_TRY(py_min_max(pair, true));
    const bool m_positive = OV_TRY(positive(m));
    if (!m_positive) continue;
    PyValue current = OV_TRY(at(*X, 0));
    const bool current_positive = OV_TRY(positive(current));
    if (!current_positive) continue;
    PyValue scaled = OV_TRY(py_mul(PyValue::from_float(TAIL_TOLERANCE), current));
    PyValue ratio = OV_TRY(py_truediv(scaled, m));
    PyValue root = OV_TRY(py_truediv(PyValue::from_float(1.0), N));
    PyValue bound = OV_TRY(py_pow_shift(ratio, root));
    const std::array<PyValue, 2> candidates = {std::move(h), std::move(bound)};
    h = OV_TRY(py_min_max(candidates, false));
  }
  return h;
}

}  // namespace

PyResult series_eval(const PyValue& a, const PyValue& x) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = series_eval_fast(a, x)) return std::move(*fast);
  PyValue len = OV_TRY(py_len(a));
  const int64_t n = OV_TRY(value_to_i64(len));
  // The terms are added left to right from the int 0, with no compensation: the series is
  // summed as its model states, not as the built-in sum (which compensates floats) would.
  PyValue total = PyValue::from_int(0);
  for (int64_t j = 0; j < n; ++j) {
    PyValue coefficient = OV_TRY(at(a, j));
    PyValue power = OV_TRY(py_pow_shift(x, int_value(j)));
    PyValue term = OV_TRY(py_mul(coefficient, power));
    total = OV_TRY(py_add(total, term));
  }
  return total;
}

PyValue series_eval_fn() {
  return PyValue::new_function([](std::span<const PyValue> args) -> PyResult {
    const PyValue a = args.size() > 0 ? args[0] : PyValue::none();
    const PyValue x = args.size() > 1 ? args[1] : PyValue::none();
    return series_eval(a, x);
  });
}

PyResult _seir_taylor_peak(const PyValue& R0, const PyValue& k, const PyValue& s0, const PyValue& e0, const PyValue& i0,
                           const PyValue& N) {
  using namespace ov::py;
  const int64_t order = OV_TRY(value_to_i64(N));
  PyValue s = s0, e = e0, i = i0, t = PyValue::from_float(0.0);
  PyValue ke0 = OV_TRY(py_mul(k, e));
  PyValue g0 = OV_TRY(py_sub(ke0, i));
  bool rising = OV_TRY(positive(g0));

  std::optional<StepRun> last;
  for (int64_t step = 0; step < STEP_LIMIT; ++step) {
    const uint64_t work_before = py_context().work_count;
    const StepState start{s, e, i, rising};
    const PyValue S = PyValue::new_list({s});
    const PyValue E = PyValue::new_list({e});
    const PyValue I = PyValue::new_list({i});
    std::vector<PyValue> products;
    std::vector<double> float_products;
    for (int64_t n = 0; n < order; ++n) {
      products.clear();
      products.reserve(static_cast<size_t>(n + 1));
      if (R0.is(Tag::Float) && k.is(Tag::Float) && float_items(S, n + 1) && float_items(E, n + 1) &&
          float_items(I, n + 1) && static_cast<size_t>(n + 1) < LIST_RESULT_MAX_ITEMS) {
        // Floats throughout: none of the n + 1 products and nine operations below can fail, so
        // their steps are counted at once first, and the same operations run on doubles.
        OV_TRY_VOID(work_steps(static_cast<uint64_t>(n + 10)));
        std::vector<PyValue>& si = S.list().items;
        std::vector<PyValue>& ei = E.list().items;
        std::vector<PyValue>& ii = I.list().items;
        const auto f = [](const std::vector<PyValue>& xs, int64_t j) { return xs[static_cast<size_t>(j)].as_float(); };
        float_products.clear();
        for (int64_t j = 0; j <= n; ++j) float_products.push_back(f(si, j) * f(ii, n - j));
        const double p = math_fsum_f64(float_products);
        const double divisor = static_cast<double>(n + 1);
        const double r0 = R0.as_float(), kf = k.as_float();
        si.push_back(PyValue::from_float(((-r0) * p) / divisor));
        const double en = f(ei, n);
        ei.push_back(PyValue::from_float((r0 * p - kf * en) / divisor));
        ii.push_back(PyValue::from_float((kf * en - f(ii, n)) / divisor));
        continue;
      }
      for (int64_t j = 0; j <= n; ++j) {
        PyValue sj = OV_TRY(at(S, j));
        PyValue ij = OV_TRY(at(I, n - j));
        products.push_back(OV_TRY(py_mul(sj, ij)));
      }
      PyValue p = OV_TRY(math_fsum_values(products));
      const PyValue divisor = int_value(n + 1);

      PyValue neg_r0 = OV_TRY(py_neg(R0));
      PyValue ds = OV_TRY(py_mul(neg_r0, p));
      OV_TRY_VOID(append(S, OV_TRY(py_truediv(ds, divisor))));

      PyValue en = OV_TRY(at(E, n));
      PyValue infection = OV_TRY(py_mul(R0, p));
      PyValue ke = OV_TRY(py_mul(k, en));
      PyValue de = OV_TRY(py_sub(infection, ke));
      OV_TRY_VOID(append(E, OV_TRY(py_truediv(de, divisor))));

      PyValue en_again = OV_TRY(at(E, n));
      PyValue in = OV_TRY(at(I, n));
      PyValue onset = OV_TRY(py_mul(k, en_again));
      PyValue di = OV_TRY(py_sub(onset, in));
      OV_TRY_VOID(append(I, OV_TRY(py_truediv(di, divisor))));
    }

    PyValue h = OV_TRY(step_length({&S, &E, &I}, N, order));

    std::vector<PyValue> g_coefficients;
    g_coefficients.reserve(static_cast<size_t>(order + 1));
    for (int64_t j = 0; j <= order; ++j) {
      PyValue ej = OV_TRY(at(E, j));
      PyValue ij = OV_TRY(at(I, j));
      PyValue kej = OV_TRY(py_mul(k, ej));
      g_coefficients.push_back(OV_TRY(py_sub(kej, ij)));
    }
    const PyValue G = PyValue::new_list(std::move(g_coefficients));
    const PyValue eval = series_eval_fn();
    PyValue g1 = OV_TRY(eval_at(eval, G, h));

    if (!rising) {
      // Once i rises the step is completed in full, so a minimum of i inside it is passed over.
      const bool g1_positive = OV_TRY(positive(g1));
      if (g1_positive) rising = true;
    } else {
      PyValue falls = OV_TRY(py_le(g1, int_value(0)));
      if (falls.as_bool()) {
        // The maximum lies in this step: the sign change of g on [0, h].
        PyValue lo = PyValue::from_float(0.0), hi = h;
        const PyValue half = PyValue::from_float(0.5);
        for (int64_t b = 0; b < BISECTION_LIMIT; ++b) {
          PyValue sum = OV_TRY(py_add(lo, hi));
          PyValue mid = OV_TRY(py_mul(half, sum));
          PyValue at_end = OV_TRY(py_contains(PyValue::new_tuple({lo, hi}), mid));
          if (value_is_true(at_end)) break;
          PyValue gm = OV_TRY(eval_at(eval, G, mid));
          const bool up = OV_TRY(positive(gm));
          if (up) {
            lo = std::move(mid);
          } else {
            hi = std::move(mid);
          }
        }
        PyValue sum = OV_TRY(py_add(lo, hi));
        PyValue r = OV_TRY(py_mul(half, sum));
        PyValue tau = OV_TRY(py_add(t, r));
        PyValue sr = OV_TRY(eval_at(eval, S, r));
        PyValue er = OV_TRY(eval_at(eval, E, r));
        PyValue ir = OV_TRY(eval_at(eval, I, r));
        return PyValue::new_tuple({std::move(tau), std::move(sr), std::move(er), std::move(ir)});
      }
    }

    s = OV_TRY(eval_at(eval, S, h));
    e = OV_TRY(eval_at(eval, E, h));
    i = OV_TRY(eval_at(eval, I, h));
    const PyValue t_before = t;
    t = OV_TRY(py_add(t, h));
    if (!rising) {
      PyValue r0s = OV_TRY(py_mul(R0, s));
      PyValue spent = OV_TRY(py_le(r0s, PyValue::from_float(GROWTH_THRESHOLD)));
      if (spent.as_bool()) return never_rises();
    }
    PyValue late = OV_TRY(py_lt(PyValue::from_float(TIME_CAP), t));
    if (late.as_bool()) return never_rises();
    // A step too short to move t on (a subnormal fraction makes the tail bound, and so h, zero):
    // the integration would stand still until the step limit. At the start, the fraction is one
    // the user gave; later, s fell that far because R0 is huge.
    if (t.is(Tag::Float) && t_before.is(Tag::Float) && stalled(t_before.as_float(), t.as_float()))
      return cannot_follow(t_before.as_float() == 0.0 ? MSG_START_TOO_SMALL : MSG_CANNOT_FOLLOW);

    StepRun run{start, py_context().work_count - work_before, h};
    if (last && same_state(StepState{s, e, i, rising}, last->start)) {
      const StepRun* repeated = &run;
      switch (skip_cycle(*last, run, t, step, repeated)) {
        case CycleEnd::NeverRises: return never_rises();
        case CycleEnd::CannotFollow: return cannot_follow();
        case CycleEnd::None: break;
      }
      if (repeated == &*last) {
        // The next iteration starts where `last` ended: at the start of this one.
        s = start.s;
        e = start.e;
        i = start.i;
        rising = start.rising;
        continue;  // `last` stays the previous iteration
      }
    }
    last = std::move(run);
  }
  return cannot_follow();
}

}  // namespace bms
