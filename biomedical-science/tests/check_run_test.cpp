// The run-and-check wrapper: how a first result becomes an outcome, how the second run is
// compared, the residual between two values, and the OV_DEBUG lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bms/procedures/framework.h"
#include "ov/engine/border.h"
#include "ov/py/builtins.h"
#include "ov/py/context.h"
#include "ov/py/ops.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using ov::engine::ArgMap;
using ov::engine::InputArg;
using ov::engine::ProcedureOutcome;

// The behaviour of the fake procedure: the answer of each run (1 for the first, 2 for the
// second), and the arguments each run received.
std::function<PyResult(int, std::span<const PyValue>)> g_behaviour;
// Number of fake_compute calls since the last reset; the behaviour gets it as its run number.
int g_runs = 0;
// The repr of every argument of each run, one row per run.
std::vector<std::vector<std::string>> g_seen;

// Records the run and its arguments, then answers whatever the current behaviour gives for that
// run number.
PyResult fake_compute(std::span<const PyValue> args) {
  ++g_runs;
  std::vector<std::string> seen;
  for (const PyValue& a : args) seen.push_back(ov::py::value_repr(a));
  g_seen.push_back(seen);
  return g_behaviour(g_runs, args);
}

// x has no default; an absent c becomes the float 1540.0 and an absent N becomes None, which is
// what the second run receives when the map lacks them.
constexpr InputDecl FAKE_INPUTS[] = {{"x"}, {"c", Absent::AsFloat, 1540.0}, {"N", Absent::AsNone}};
// Names the fake procedure and ties it to its compute function and inputs, from which check_run
// builds the second run's arguments.
constexpr ProcedureEntry FAKE{"bmed_fake_entry", &fake_compute, FAKE_INPUTS};

PyValue dict_of(std::initializer_list<std::pair<std::string_view, PyValue>> entries) { return output_dict(entries); }

class CheckRun : public ::testing::Test {
 protected:
  // The globals are shared by every test, so they are reset here; the map supplies only x, and
  // OV_DEBUG is removed so diagnostics start off.
  void SetUp() override {
    g_runs = 0;
    g_seen.clear();
    args_["x"] = InputArg{InputArg::Number{2.0}};
    unsetenv("OV_DEBUG");
  }
  void TearDown() override { unsetenv("OV_DEBUG"); }

  // Runs the wrapper as the dispatcher does: the first run here, the second inside check_run.
  // Returns the outcome and leaves what went to standard error in stderr_.
  ProcedureOutcome run(std::function<PyResult(int, std::span<const PyValue>)> behaviour, bool debug) {
    // first_args matches what the second run builds from args_: x = 2.0, then the defaults of c
    // and N.
    g_behaviour = std::move(behaviour);
    if (debug) setenv("OV_DEBUG", "", 1);
    std::vector<PyValue> first_args = {F(2.0), F(1540.0), NONE()};
    ::testing::internal::CaptureStderr();
    ProcedureOutcome out = check_run(fake_compute(first_args), args_, FAKE);
    stderr_ = ::testing::internal::GetCapturedStderr();
    return out;
  }
  // Gives -1 after a failed expectation when the outcome is not DONE, so a wrong outcome does not
  // crash the test.
  static double residual(const ProcedureOutcome& o) {
    const auto* done = std::get_if<ProcedureOutcome::DONE>(&o.result);
    EXPECT_NE(done, nullptr);
    return done ? done->residual : -1.0;
  }

  ArgMap args_;
  std::string stderr_;
};

TEST_F(CheckRun, ARefusalPassesUnchangedAndSilently) {
  // value_error is the kind that becomes a refusal; OV_DEBUG is set to show that nothing is
  // printed even then.
  auto out = run([](int, auto) -> PyResult { return ov::py::value_error("TE must be shorter than TR"); }, true);
  const auto* refused = std::get_if<ProcedureOutcome::REFUSED>(&out.result);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->message, "TE must be shorter than TR");
  EXPECT_EQ(stderr_, "");
  EXPECT_EQ(g_runs, 1);  // a refusal is not run again
}

// Errors of any other kind and results that are not dicts become FAILED; with OV_DEBUG set an
// error prints its kind and its message with quotes, backslash, newline and control bytes escaped
// while a non-ASCII character is kept, and a non-dict prints nothing.
TEST_F(CheckRun, OtherErrorsAndNonDictsFail) {
  struct Case {
    PyResult first;
    bool debug;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {ov::py::zero_division(), true, "internal error: ZeroDivision\n"},
      {ov::py::zero_division(), false, ""},
      {ov::py::unsupported("work limit"), true, "internal error: Unsupported(\"work limit\")\n"},
      {ov::py::type_error("say \"hi\"\\\n\x01"), true, "internal error: Type(\"say \\\"hi\\\"\\\\\\n\\u{1}\")\n"},
      {ov::py::other_error("€ ok"), true, "internal error: Other(\"€ ok\")\n"},
      {LIST({F(1.0)}), true, ""},
      {NONE(), true, ""},
  };
  for (const Case& c : cases) {
    auto out = run([&](int, auto) { return c.first; }, c.debug);
    EXPECT_TRUE(std::holds_alternative<ProcedureOutcome::FAILED>(out.result)) << describe(c.first);
    EXPECT_EQ(stderr_, c.printed) << describe(c.first);
    // run only sets the variable, so each case removes it for the next.
    unsetenv("OV_DEBUG");
  }
}

// The keys come back in the order the compute put them, not sorted; an identical second run gives
// residual 0 and prints nothing.
TEST_F(CheckRun, OutputsKeepTheComputesOrderAndBecomeJson) {
  auto out = run(
      [](int, auto) {
        return dict_of({{"z", F(2.5)}, {"a", I(3)}, {"s", S("sealed")}, {"n", NONE()}, {"l", LIST({F(1.0), F(INF)})}});
      },
      true);
  const auto* done = std::get_if<ProcedureOutcome::DONE>(&out.result);
  ASSERT_NE(done, nullptr);
  std::vector<std::string> keys;
  for (const auto& [k, v] : done->outputs) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "s", "n", "l"}));
  EXPECT_EQ(done->outputs[0].second.number_text(), "2.5");
  EXPECT_EQ(done->outputs[2].second.as_string(), "sealed");
  EXPECT_TRUE(done->outputs[3].second.is_null());
  EXPECT_EQ(done->residual, 0.0);
  EXPECT_EQ(stderr_, "");
  EXPECT_EQ(g_runs, 2);
}

TEST_F(CheckRun, TheSecondRunGetsTheSuppliedAndTheAbsentValues) {
  run([](int, auto) { return dict_of({{"y", F(1.0)}}); }, false);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1], (std::vector<std::string>{"2.0", "1540.0", "None"}));
  // Supplied values replace the defaults, an integer stays an integer, and a key that is not an
  // input is ignored.
  args_["c"] = InputArg{InputArg::Number{1480.0}};
  args_["N"] = InputArg{InputArg::Integer{4}};
  args_["unused"] = InputArg{InputArg::Text{"ignored"}};
  g_runs = 0;
  g_seen.clear();
  run([](int, auto) { return dict_of({{"y", F(1.0)}}); }, false);
  EXPECT_EQ(g_seen[1], (std::vector<std::string>{"2.0", "1480.0", "4"}));
}

// The residual is the difference over the larger magnitude: 4 against 3 gives 1/4 = 0.25, and 1
// against -1 gives 2/1 = 2. A refused, overflowing, None or extra-key second run is infinite; a
// key of the first run missing from the second is not compared; a work-limit error or a non-dict
// gives NaN with a check error line. A tiny residual such as 1e-10 is not printed.
TEST_F(CheckRun, ResidualsAndDiagnosticsOfTheSecondRun) {
  struct Case {
    std::string name;
    std::function<PyResult(int, std::span<const PyValue>)> behaviour;
    double residual;  // NaN: expect NaN
    std::string printed;
  };
  // Makes a behaviour whose first run answers y = 1 and w = 5 and whose later runs answer r2.
  auto second = [](PyResult r2) {
    return [r2](int run, auto) -> PyResult {
      return run == 1 ? PyResult(dict_of({{"y", F(1.0)}, {"w", F(5.0)}})) : r2;
    };
  };
  const std::vector<Case> cases = {
      {"relative 1e-10", second(dict_of({{"y", F(1.0 + 1e-10)}})), ((1.0 + 1e-10) - 1.0) / (1.0 + 1e-10), ""},
      {"a quarter",
       [](int run, auto) {
         return dict_of({{"y", F(run == 1 ? 4.0 : 3.0)}});
       },
       0.25, "check failed: residual 0.25\n"},
      {"opposite signs", second(dict_of({{"y", F(-1.0)}})), 2.0, "check failed: residual 2\n"},
      {"refusal", second(ov::py::value_error("no")), INF, "check failed: residual inf\n"},
      {"overflow", second(ov::py::overflow_error()), INF, "check failed: residual inf\n"},
      {"None", second(NONE()), INF, "check failed: residual inf\n"},
      {"new key", second(dict_of({{"y", F(1.0)}, {"q", F(1.0)}})), INF, "check failed: residual inf\n"},
      {"fewer keys", second(dict_of({{"w", F(5.0)}})), 0.0, ""},
      {"work limit", second(ov::py::unsupported("work limit")), NAN,
       "check error: Unsupported(\"work limit\")\ncheck failed: residual NaN\n"},
      {"not a dict", second(LIST({})), NAN, "*"},
      {"NaN in both",
       [](int, auto) {
         return dict_of({{"y", F(NAN)}});
       },
       INF, "check failed: residual inf\n"},
  };
  for (const Case& c : cases) {
    g_runs = 0;
    auto out = run(c.behaviour, true);
    const double r = residual(out);
    if (std::isnan(c.residual)) {
      EXPECT_TRUE(std::isnan(r)) << c.name << " " << r;
    } else {
      EXPECT_EQ(r, c.residual) << c.name;
    }
    // "*" marks a case whose error text is not fixed; only its first and last parts are checked.
    if (c.printed == "*") {
      EXPECT_TRUE(stderr_.starts_with("check error: ") && stderr_.ends_with("check failed: residual NaN\n"))
          << c.name << ": " << stderr_;
    } else {
      EXPECT_EQ(stderr_, c.printed) << c.name;
    }
    unsetenv("OV_DEBUG");
  }
}

// The comparison is made with the runtime's operators, so it counts against the work budget
// and can itself be stopped by the work limit.
TEST_F(CheckRun, TheComparisonCountsAgainstTheWorkBudget) {
  // Equal values cost the subtraction and zero test, then the max; 4 against 5 costs the four
  // steps of the residual and the max, and gives 1/5 = 0.2.
  ov::py::PyContext& ctx = ov::py::py_context();
  struct Case {
    double first, second;
    uint64_t steps;  // the key's _residual, then max(worst, it)
  };
  for (const Case& c : {Case{4.0, 4.0, 1 + 1}, Case{4.0, 5.0, 4 + 1}}) {
    g_behaviour = [c](int run, auto) { return dict_of({{"y", F(run == 1 ? c.first : c.second)}}); };
    g_runs = 0;
    PyResult first = fake_compute(std::vector<PyValue>{F(2.0), F(1540.0), NONE()});
    const uint64_t before = ctx.work_count;
    const double r = residual(check_run(std::move(first), args_, FAKE));
    EXPECT_EQ(ctx.work_count - before, c.steps) << c.second;
    EXPECT_EQ(r, c.first == c.second ? 0.0 : 0.2);
  }

  g_behaviour = [](int, auto) { return dict_of({{"y", F(4.0)}}); };
  g_runs = 0;
  PyResult first = fake_compute(std::vector<PyValue>{F(2.0), F(1540.0), NONE()});
  setenv("OV_DEBUG", "1", 1);
  const uint64_t saved = ctx.work_limit;
  ctx.work_limit = ctx.work_count;  // the second run counts nothing; the subtraction is refused
  ::testing::internal::CaptureStderr();
  const double r = residual(check_run(std::move(first), args_, FAKE));
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // The limit and its hit flag are restored so later tests can count again.
  ctx.work_limit = saved;
  ctx.work_limit_hit = false;
  EXPECT_TRUE(std::isnan(r)) << r;
  EXPECT_EQ(printed, "check error: Unsupported(\"work limit\")\ncheck failed: residual NaN\n");
}

// OV_DEBUG is looked up on each call: unset prints nothing, set prints the residual |1 - 2|/2 =
// 0.5, unset again is silent once more.
TEST_F(CheckRun, DiagnosticsNeedTheVariableAndReadItEachTime) {
  auto differing = [](int run, auto) { return dict_of({{"y", F(run == 1 ? 1.0 : 2.0)}}); };
  run(differing, false);
  EXPECT_EQ(stderr_, "");
  g_runs = 0;
  run(differing, true);
  EXPECT_EQ(stderr_, "check failed: residual 0.5\n");
  unsetenv("OV_DEBUG");
  g_runs = 0;
  run(differing, false);
  EXPECT_EQ(stderr_, "");
}

// Below a small floor both values count as equal: 0 against 1e-16 and 1e-16 against 2e-16 give 0,
// while 1e-16 against 1e-15 gives 9e-16/1e-15 = 0.9. Lists and tuples compare pairwise and take
// the worst, with unequal lengths infinite; non-numbers use runtime equality, and NaN, complex
// values and empty dicts give infinity even when equal.
TEST(Residual, TableOfValuePairs) {
  struct Case {
    PyValue a, b;
    double expected;
  };
  const std::vector<Case> cases = {
      {F(1.0), F(1.0), 0.0},
      {F(0.0), F(1e-16), 0.0},
      {F(1e-16), F(2e-16), 0.0},
      {F(1e-16), F(1e-15), 0.9},
      {F(1e-16), F(-1e-15), 1.1},
      {F(2.0), F(-2.0), 2.0},
      {F(4.0), F(5.0), 0.2},
      {I(1), F(1.0), 0.0},
      {I(3), I(4), 0.25},
      {LIST({F(1.0), F(2.0)}), LIST({F(1.0), F(2.0), F(3.0)}), INF},
      {LIST({}), LIST({}), 0.0},
      {LIST({F(1.0), F(2.0)}), TUPLE({F(1.0), F(2.5)}), 0.2},
      {LIST({LIST({F(1.0)})}), LIST({LIST({F(1.0)})}), 0.0},
      {LIST({F(1.0)}), F(1.0), INF},
      {S("sealed"), S("sealed"), 0.0},
      {S("1"), I(1), INF},
      {NONE(), NONE(), 0.0},
      {B(true), B(true), 0.0},
      {B(true), I(1), 0.0},  // runtime equality: True == 1
      {B(true), B(false), INF},
      {F(NAN), F(NAN), INF},
      {F(INF), F(INF), 0.0},
      {F(INF), F(-INF), INF},
      {F(INF), F(1.0), INF},
      {PyValue::from_complex(1, 1), PyValue::from_complex(1, 1), INF},
      {output_dict({}), output_dict({}), INF},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    PyResult r = _residual(cases[i].a, cases[i].b);
    ASSERT_TRUE(r.has_value()) << i << " " << describe(r);
    EXPECT_DOUBLE_EQ(r->as_float(), cases[i].expected) << i;
  }
  // The Overflow of a big int beyond binary64 is the result's error, not infinity.
  mpz_class big;
  mpz_ui_pow_ui(big.get_mpz_t(), 10, 400);
  PyResult r = _residual(ov::py::value_from_big_int(big), F(1.0));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, PyErrKind::Overflow);
}

TEST(Residual, CountsTheRuntimeOperationsItUses) {
  struct Case {
    PyValue a, b;
    uint64_t steps;
  };
  const std::vector<Case> cases = {
      {F(1.0), F(1.0), 1},                                           // a - b, then d == 0
      {F(4.0), F(5.0), 4},                                           // a - b, |a| < floor, max, /
      {F(1e-16), F(2e-16), 3},                                       // a - b, both floor tests
      {F(NAN), F(NAN), 0},                                           // not finite: equality only
      {S("x"), S("x"), 0},                                           // runtime equality only
      {LIST({F(1.0), F(2.0)}), TUPLE({F(1.0), F(2.5)}), 1 + 4 + 2},  // pairs, then max of three
  };
  ov::py::PyContext& ctx = ov::py::py_context();
  for (size_t i = 0; i < cases.size(); ++i) {
    const uint64_t before = ctx.work_count;
    ASSERT_TRUE(_residual(cases[i].a, cases[i].b).has_value()) << i;
    EXPECT_EQ(ctx.work_count - before, cases[i].steps) << i;
  }
}

// Whole values print without a decimal point, small ones in plain decimals with no exponent, and
// NaN and infinity by name.
TEST(Residual, TextOfTheDiagnostics) {
  EXPECT_EQ(residual_text(2.0), "2");
  EXPECT_EQ(residual_text(3.2e-7), "0.00000032");
  EXPECT_EQ(residual_text(1.5e-9), "0.0000000015");
  EXPECT_EQ(residual_text(0.1), "0.1");
  EXPECT_EQ(residual_text(NAN), "NaN");
  EXPECT_EQ(residual_text(INF), "inf");
}

}  // namespace
}  // namespace bms
