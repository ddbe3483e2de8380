// The per-thread working precision: the mp_set_workprec rules, precision blocks, and the
// refusal of precisions beyond what the engine hands to the library.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <thread>

#include "ov/py/context.h"
#include "ov/py/ops.h"
#include "ov/pympf/mpf.h"

namespace ov::pympf {
namespace {

using py::PyValue;

// Each test starts and ends at the thread's initial 53 bits.
class MpfContextTest : public ::testing::Test {
 protected:
  void SetUp() override { py::py_context().mp_prec = 53; }
  void TearDown() override { py::py_context().mp_prec = 53; }
};

struct WorkprecCase {
  const char* name;
  PyValue n;
  uint64_t start;
  uint64_t expected;
};

TEST_F(MpfContextTest, SetWorkprecFollowsTheNamedRule) {
  const double nan = std::nan("");
  const WorkprecCase cases[] = {
      {"workdps", PyValue::from_int(15), 53, 53},
      {"workdps", PyValue::from_int(25), 53, 86},
      {"workdps", PyValue::from_int(30), 53, 103},
      {"workdps", PyValue::from_int(50), 53, 169},
      {"workdps", PyValue::from_int(0), 53, 3},
      {"workdps", PyValue::from_int(-5), 53, 1},
      {"workdps", PyValue::from_float(30.9), 53, 103},  // the fraction is dropped first
      {"workdps", PyValue::from_float(nan), 53, 1},
      {"workdps", PyValue::from_float(1e300), 53, UINT64_MAX},
      {"workprec", PyValue::from_int(0), 53, 1},
      {"workprec", PyValue::from_float(200.7), 53, 200},
      {"workprec", PyValue::from_bool(true), 53, 1},
      {"workprec", PyValue::from_float(-HUGE_VAL), 53, 1},
      {"workprec", PyValue::from_float(HUGE_VAL), 53, UINT64_MAX},
      {"extradps", PyValue::from_int(10), 53, 87},
      {"extradps", PyValue::from_int(-5), 1, 1},  // 1 + 1 - 3 stays at least 1
      {"extradps", PyValue::from_int(5), UINT64_MAX, UINT64_MAX - 3},
      {"extraprec", PyValue::from_int(-10), 53, 53},
      {"extraprec", PyValue::from_int(11), 53, 64},
      {"extraprec", PyValue::from_float(1e30), 100, UINT64_MAX},
      {"anything", PyValue::from_int(7), 53, 60},
      {"WORKDPS", PyValue::from_int(30), 53, 83},  // names match exactly, else extraprec
  };
  for (const WorkprecCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.start));
    py::py_context().mp_prec = c.start;
    py::Result<uint64_t> old = mp_set_workprec(c.name, c.n);
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(*old, c.start);
    EXPECT_EQ(py::py_context().mp_prec, c.expected);
  }
}

TEST_F(MpfContextTest, SetWorkprecKeepsThePrecisionWhenTheCountIsNoNumber) {
  py::py_context().mp_prec = 77;
  py::Result<uint64_t> r = mp_set_workprec("workdps", PyValue::new_str("30"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), (py::PyErr{py::PyErrKind::Type, "a number is required"}));
  EXPECT_EQ(py::py_context().mp_prec, 77u);

  // A big int beyond the binary64 range fails in the float conversion, unchanged.
  r = mp_set_workprec("workprec", py::value_from_big_int(mpz_class(1) << 2000));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, py::PyErrKind::Overflow);
  EXPECT_EQ(py::py_context().mp_prec, 77u);
}

TEST_F(MpfContextTest, WithWorkdpsRestoresThePrecisionOnEveryExit) {
  const uint64_t inside = with_workdps(30, [] { return py::py_context().mp_prec; });
  EXPECT_EQ(inside, 103u);
  EXPECT_EQ(py::py_context().mp_prec, 53u);

  py::PyResult failed = with_workdps(50, []() -> py::PyResult { return py::value_error("stop"); });
  EXPECT_FALSE(failed.has_value());
  EXPECT_EQ(py::py_context().mp_prec, 53u);

  EXPECT_THROW(with_workdps(50, []() -> int { py::internal_failure("broken"); }), py::InternalFailure);
  EXPECT_EQ(py::py_context().mp_prec, 53u);

  // Nested blocks each write back their own saved value.
  with_workdps(30, [] {
    with_workdps(60, [] { EXPECT_EQ(py::py_context().mp_prec, 203u); });
    EXPECT_EQ(py::py_context().mp_prec, 103u);
  });
  EXPECT_EQ(py::py_context().mp_prec, 53u);
}

TEST_F(MpfContextTest, EachThreadStartsAtFiftyThreeBits) {
  py::py_context().mp_prec = 300;
  uint64_t seen = 0;
  double read_back = 0;
  std::thread t([&] {
    seen = py::py_context().mp_prec;
    // The thread's first numbers and its state's release at exit must work on their own.
    read_back = mpf_to_f64(mpf_from_text("0.1", 200));
  });
  t.join();
  EXPECT_EQ(seen, 53u);
  EXPECT_EQ(read_back, 0.1);
  EXPECT_EQ(py::py_context().mp_prec, 300u);
}

TEST_F(MpfContextTest, BinaryExponentsAreThirtyTwoBit) {
  // 2^(2^31 - 2) exists; doubling past 2^31 - 1 overflows to infinity.
  MpfNum x(64);
  mpfr_set_ui_2exp(x.get(), 1, INT32_MAX - 2, MPFR_RNDN);
  ASSERT_TRUE(x.is_regular());
  EXPECT_EQ(x.exponent(), INT32_MAX - 1);
  mpfr_mul_2ui(x.get(), x.get(), 1, MPFR_RNDN);
  EXPECT_TRUE(x.is_regular());
  mpfr_mul_2ui(x.get(), x.get(), 1, MPFR_RNDN);
  EXPECT_TRUE(x.is_inf());
}

TEST_F(MpfContextTest, HugePrecisionsAreRefusedWithoutReachingTheLibrary) {
  ASSERT_TRUE(mp_set_workprec("workprec", PyValue::from_float(1e30)).has_value());
  ASSERT_EQ(py::py_context().mp_prec, UINT64_MAX);  // stored as asked; consumers refuse it

  EXPECT_EQ(mp_working_prec().error(),
            (py::PyErr{py::PyErrKind::Unsupported, "a working precision beyond 1000000 bits"}));
  EXPECT_EQ(mp_mpf(PyValue::new_str("1.5")).error(), mp_working_prec().error());
  EXPECT_EQ(mp_mpf(PyValue::from_float(1.5)).error(), mp_working_prec().error());

  std::optional<MpfNum> v = value_to_mpf(PyValue::from_int(3));
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE(v->is_nan());

  // An existing mpf keeps its own precision, and rounding to an enormous count changes nothing.
  PyValue kept = value_from_mpf(mpf_from_text("2.5", 128));
  ASSERT_TRUE(kept.is(py::Tag::Mpf));
  EXPECT_EQ(mpf_of(kept).precision(), 128u);
  EXPECT_EQ(mpf_to_f64(mpf_of(kept)), 2.5);
  std::optional<MpfNum> copy = value_to_mpf(kept);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->precision(), 128u);

  // Counts the library cannot take give NaN; the largest accepted one works.
  EXPECT_TRUE(mpf_from_text("1.5", MP_PREC_MAX + 1).is_nan());
  EXPECT_TRUE(mpf_from_text("1.5", UINT64_MAX).is_nan());
  EXPECT_TRUE(mpf_from_text("1.5", 0).is_nan());
  MpfNum widest = mpf_from_text("1.5", MP_PREC_MAX);
  EXPECT_EQ(widest.precision(), MP_PREC_MAX);
  EXPECT_EQ(mpf_to_f64(widest), 1.5);

  // A raw construction clamps instead of aborting.
  EXPECT_EQ(MpfNum(UINT64_MAX).precision(), MP_PREC_MAX);
  EXPECT_EQ(MpfNum(0).precision(), MP_PREC_MIN);
}

}  // namespace
}  // namespace ov::pympf
