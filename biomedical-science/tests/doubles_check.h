// Holding a run on doubles against the same run on runtime values: both must give the same bits,
// count the same work and, when the budget runs out part-way, stop at the same step with the same
// refusal.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/double_stores.h"
#include "ov/py/context.h"
#include "ov/py/text.h"
#include "test_values.h"

namespace bms::testing {

// A compute's arguments as a table row, and their text for a failure's message.
template <size_t N>
using Args = std::array<PyValue, N>;

template <size_t N>
std::string args_text(const Args<N>& a) {
  std::string out = "(";
  for (size_t i = 0; i < N; ++i) out += (i ? ", " : "") + ov::py::value_repr(a[i]);
  return out + ")";
}

struct Counted {
  std::string text;  // the float's bits, the value's repr, or the error
  uint64_t steps;
  bool limit_hit;
  bool operator==(const Counted&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Counted& r) {
  return os << r.text << " after " << r.steps << " steps" << (r.limit_hit ? " (limit hit)" : "");
}

// f() with room for `room` more steps (none: no limit), the limit state restored afterwards.
inline Counted run(const std::function<PyResult()>& f, std::optional<uint64_t> room = std::nullopt) {
  ov::py::PyContext& c = ov::py::py_context();
  const uint64_t before = c.work_count;
  c.work_limit_hit = false;
  if (room) c.work_limit = before + *room;
  const PyResult r = f();
  Counted out{r && r->is(ov::py::Tag::Float) ? std::to_string(std::bit_cast<uint64_t>(r->as_float())) : describe(r),
              c.work_count - before, c.work_limit_hit};
  c.work_limit = UINT64_MAX;
  c.work_limit_hit = false;
  return out;
}

// Both forms of a computation agree without a limit and at every budget up to a little past the
// steps it takes.
inline void expect_same(const std::function<PyResult()>& fast, const std::function<PyResult()>& general,
                        const std::string& what) {
  const Counted whole = run(general);
  EXPECT_EQ(run(fast), whole) << what;
  for (uint64_t room = 0; room <= whole.steps + 1; ++room)
    EXPECT_EQ(run(fast, room), run(general, room)) << what << ", room " << room;
}

// The same comparison at a few budgets only, for computations too long to try every budget.
inline void expect_same_at(const std::function<PyResult()>& fast, const std::function<PyResult()>& general,
                           const std::string& what) {
  const Counted whole = run(general);
  EXPECT_EQ(run(fast), whole) << what;
  for (uint64_t room :
       {uint64_t{0}, uint64_t{1}, uint64_t{2}, whole.steps / 3, whole.steps / 2, whole.steps - 1, whole.steps})
    EXPECT_EQ(run(fast, room), run(general, room)) << what << ", room " << room;
}

// f() as it runs, against f() with the double arithmetic turned off, at every budget.
inline void expect_same_paths(const std::function<PyResult()>& f, const std::string& what) {
  expect_same(
      f,
      [&] {
        DoubleArithOff off;
        return f();
      },
      what);
}

// f() answers on doubles (the thread's count of double answers moves by one) and agrees with
// its run on runtime values as expect_same_paths holds them; a long run is held at a few budgets
// only.
inline void expect_answered_on_doubles(const std::function<PyResult()>& f, const std::string& what,
                                       bool long_run = false) {
  const uint64_t before = t_double_answers;
  const PyResult r = f();
  EXPECT_TRUE(r.has_value()) << what << ": " << describe(r);
  EXPECT_EQ(t_double_answers, before + 1) << what << " did not answer on doubles";
  if (long_run) {
    expect_same_at(
        f,
        [&] {
          DoubleArithOff off;
          return f();
        },
        what);
  } else {
    expect_same_paths(f, what);
  }
}

// A compute's worked example: its arguments in call order.
struct WorkedExample {
  std::string what;
  ComputeFn compute;
  std::vector<PyValue> args;
  bool long_run = false;  // too many steps to try every budget
};

inline void expect_worked_examples(const std::vector<WorkedExample>& examples) {
  for (const WorkedExample& e : examples)
    expect_answered_on_doubles([&] { return e.compute(e.args); }, e.what, e.long_run);
}

}  // namespace bms::testing
