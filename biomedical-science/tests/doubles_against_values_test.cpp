// Procedures and their helpers on doubles against the same on runtime values. The doubles take
// only float arguments; the same numbers given as ints run on runtime values, whose arithmetic on
// them is the same binary64 arithmetic. Both must give the same bits, count the same work,
// and, when the budget runs out part-way, stop at the same step with the same refusal.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bms/procedures/biomechanics/bmi.h"
#include "bms/procedures/biomechanics/respiratory_mechanics.h"
#include "bms/procedures/diagnostic_tests/youden.h"
#include "bms/procedures/epidemic_models/seir_peak.h"
#include "bms/procedures/epidemic_models/seir_taylor.h"
#include "bms/procedures/epidemic_models/sir_peak.h"
#include "bms/procedures/medical_imaging/hounsfield.h"
#include "bms/procedures/pharmacokinetic_models/iv_bolus.h"
#include "bms/procedures/pharmacokinetic_models/lambert_w.h"
#include "bms/procedures/survival_analysis/cox_partial_likelihood.h"
#include "bms/procedures/survival_analysis/survival_data.h"
#include "doubles_check.h"
#include "ov/py/context.h"
#include "ov/py/ops.h"
#include "ov/py/text.h"
#include "ov/py/value.h"
#include "ov/pympf/mpf.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

TEST(ProceduresOnDoubles, SeriesEvaluation) {
  // The doubles read a list of floats; the same coefficients in a tuple run on runtime values.
  const std::vector<double> a = {0.99, -0.0123, 4.5e-4, -7.25e-6, 1.0e-7, -3.0e-9, 2.5e-11, 0.0, -1.0e-14};
  auto list = [&] { return PyValue::new_float_list(a); };
  auto tuple = [&] {
    std::vector<PyValue> items;
    for (double c : a) items.push_back(F(c));
    return PyValue::new_tuple(std::move(items));
  };
  for (double x : {0.0, -0.0, 0.37, 1.0, 2.0, -1.75, 1e30, 1e300}) {
    const PyValue l = list(), t = tuple();
    expect_same([&] { return series_eval(l, F(x)); }, [&] { return series_eval(t, F(x)); }, "x = " + std::to_string(x));
  }
  // Coefficients that are not all floats, and an empty series, go the general way.
  const PyValue mixed = LIST({F(1.0), I(2), F(0.5)});
  EXPECT_EQ(run([&] { return series_eval(mixed, F(3.0)); }).text, std::to_string(std::bit_cast<uint64_t>(11.5)));
  EXPECT_EQ(run([] { return series_eval(LIST({}), F(3.0)); }), (Counted{"0", 0, false}));
}

TEST(ProceduresOnDoubles, SeirNaNStatesThatRepeat) {
  // An infinite R0 (a huge beta or a tiny gamma) or an infinite k (a huge sigma) makes every
  // series NaN from the first step; the NaN states then alternate their signs, each iteration
  // repeating the one two before it until the time cap refuses. Those iterations are counted
  // without running them: the same refusal after the work that running them all counted
  // (recorded from the integrator that ran every one), and a budget that runs out on the way
  // stops at its very step, as inside the first iteration.
  constexpr uint64_t RECORDED = 49051004;
  const std::string never = "refused: no epidemic peak: the infectious fraction never rises";
  struct Case {
    double beta, sigma, gamma;
  };
  for (const Case& k : {Case{5.78704e-06, 2.31481e-06, 5e-324}, Case{1e308, 2.31481e-06, 1.15741e-06},
                        Case{5.78704e-06, 1e308, 1.15741e-06}}) {
    const auto seir = [&] {
      return bmed_epi_seir_peak(F(k.beta), F(k.sigma), F(k.gamma), F(0.99), F(0.008), F(0.002));
    };
    const std::string what = std::to_string(k.beta) + ", " + std::to_string(k.sigma) + ", " + std::to_string(k.gamma);
    EXPECT_EQ(run(seir), (Counted{never, RECORDED, false})) << what;
    EXPECT_EQ(run(seir, RECORDED), (Counted{never, RECORDED, false})) << what;
    const Counted early = run(seir, 500);
    ASSERT_TRUE(early.limit_hit) << what;
    EXPECT_EQ(early.steps, 501u);
    for (uint64_t room : {uint64_t{5000}, RECORDED / 3, RECORDED / 2 + 7, RECORDED - 1000, RECORDED - 1})
      EXPECT_EQ(run(seir, room), (Counted{early.text, room + 1, true})) << what << ", room " << room;
  }
}

// An mpf result as its exact number and precision, anything else as it is.
PyResult exact_mpf(const PyResult& r) {
  if (!r || !r->is(ov::py::Tag::Mpf)) return r;
  const ov::pympf::MpfNum& n = ov::pympf::mpf_of(*r);
  char* text = nullptr;
  mpfr_asprintf(&text, "%Ra", n.get());
  const std::string out = std::string(text) + " at " + std::to_string(n.precision()) + " bits";
  mpfr_free_str(text);
  return PyValue::new_str(out);
}

TEST(ProceduresOnDoubles, SirPeakIntegrand) {
  // A float s takes the operations on the numbers themselves; the same number as an mpf takes
  // the runtime's operators. At s0 the logarithm is zero, at 0 and beyond it a value is zero,
  // negative under the logarithm or not finite: those go the general way in both forms, and
  // fail or answer alike.
  ov::py::PyContext& c = ov::py::py_context();
  const uint64_t saved = c.mp_prec;
  c.mp_prec = ov::pympf::workdps_bits(25);
  const auto mpf = [](double d) { return *ov::pympf::mp_mpf(F(d)); };
  const PyValue f = sir_peak_integrand(mpf(3.472222222222222e-06), mpf(0.999), mpf(0.001), mpf(1.1574074074074074e-06));
  for (double s :
       {0.33333333333333337, 0.5, 0.9, 0.998, 0.999 - 1e-12, 0.999, 0.9995, 1.0, 1.5, 1e-300, 0.0, -0.2, INF, NaN}) {
    expect_same([&] { return exact_mpf(call1(f, F(s))); }, [&] { return exact_mpf(call1(f, mpf(s))); },
                "s = " + std::to_string(s));
  }
  c.mp_prec = saved;
}

// The event-time table as (u, n, d) numbers, whatever kind u is.
PyResult table_numbers(const PyResult& table) {
  if (!table) return table;
  std::string text;
  for (const PyValue& row : table->list().items) {
    const auto& item = row.tuple().items;
    const double u = item[0].is(ov::py::Tag::Float) ? item[0].as_float() : static_cast<double>(item[0].as_int());
    text += std::to_string(u) + " " + describe(item[1]) + " " + describe(item[2]) + "; ";
  }
  return PyValue::new_str(text);
}

TEST(ProceduresOnDoubles, EventTimeTable) {
  // Float times are counted from their sorted order; the same times as ints are compared one by
  // one. Ties, censored times equal to event times, and a zero time are in the data.
  const std::vector<int64_t> times = {6,  6,  6,  7,  10, 13, 16, 22, 23, 6, 9, 10,
                                      11, 17, 19, 20, 25, 32, 32, 34, 35, 0, 0};
  const std::vector<int64_t> events = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  std::vector<PyValue> ft, it, ev;
  for (int64_t t : times) {
    ft.push_back(F(static_cast<double>(t)));
    it.push_back(I(t));
  }
  for (int64_t e : events) ev.push_back(I(e));
  const PyValue floats = PyValue::new_list(ft), ints = PyValue::new_list(it), es = PyValue::new_list(ev);
  expect_same([&] { return table_numbers(_km_table(floats, es)); }, [&] { return table_numbers(_km_table(ints, es)); },
              "table");
  // -0.0 and 0.0 are one event time, listed as the first of them.
  const PyValue signed_zeros = FLOATS({0.0, -0.0, 1.0, -0.0});
  EXPECT_EQ(describe(_km_table(signed_zeros, LIST({I(0), I(1), I(1), I(1)}))), "[(-0.0, 4, 2), (1.0, 1, 1)]");
}

TEST(ProceduresOnDoubles, CoxRiskSets) {
  // Float times take the risk sums kept exact as the set grows; int times take the sums of each
  // risk set in subject order. The exact sum rounded once does not depend on the order, so the
  // likelihood, score and information agree to the bit, with the same work.
  uint64_t state = 2024;
  const auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  std::vector<PyValue> ft, it, ev, xs;
  for (int i = 0; i < 150; ++i) {
    const int64_t t = 1 + next() % 40;
    ft.push_back(F(static_cast<double>(t)));
    it.push_back(I(t));
    ev.push_back(I(next() % 4 != 0 ? 1 : 0));
    xs.push_back(F(static_cast<double>(next() % 1000) / 137.0 - 3.0));
  }
  const PyValue floats = PyValue::new_list(ft), ints = PyValue::new_list(it);
  const PyValue es = PyValue::new_list(ev), x = PyValue::new_list(xs);
  for (double beta : {0.0, 0.731, -1.9}) {
    const auto fast = [&] { return _cox_loglik(floats, es, x, F(beta)); };
    const auto general = [&] { return _cox_loglik(ints, es, x, F(beta)); };
    const Counted whole = run(general);
    EXPECT_EQ(run(fast), whole) << beta;
    for (uint64_t room :
         {uint64_t{0}, uint64_t{150}, uint64_t{151}, uint64_t{420}, whole.steps / 2, whole.steps - 1, whole.steps})
      EXPECT_EQ(run(fast, room), run(general, room)) << beta << ", room " << room;
  }
}

// The cheap formulas: all floats answer on doubles; one input given as an int (a whole number,
// so that the arithmetic is the same) takes the general path. Outside the accepted ranges both
// go the general way and must word the same refusal after the same steps.
TEST(ProceduresOnDoubles, CheapFormulas) {
  const double inf = INFINITY, nan = NAN;
  for (auto [m, h] : std::vector<std::pair<double, double>>{{70, 1.75},
                                                            {1, 0.3},
                                                            {700, 2.8},
                                                            {83, 1.8300000000000001},
                                                            {701, 1.7},
                                                            {70, 0.29},
                                                            {70, 2.81},
                                                            {-3, 1.7},
                                                            {0, 1.7},
                                                            {70, nan},
                                                            {70, inf},
                                                            {70, -inf}}) {
    expect_same([=] { return bmed_bmi(F(m), F(h)); }, [=] { return bmed_bmi(I(static_cast<int64_t>(m)), F(h)); },
                "bmi " + std::to_string(m) + ", " + std::to_string(h));
  }
  // A fractional mass, with the double arithmetic on and off.
  for (auto [m, h] : std::vector<std::pair<double, double>>{{70.3, 1.75}, {0.999, 1.75}, {700.0000000000001, 1.5}})
    expect_same_paths([=] { return bmed_bmi(F(m), F(h)); }, "bmi " + std::to_string(m) + ", " + std::to_string(h));
  for (auto [mu, w, a] : std::vector<std::tuple<double, double, double>>{{38.0, 19.0, 0.0},
                                                                         {0.17, 0.19, 0.0},
                                                                         {0.5, 0.19, 0.0},
                                                                         {2.5e-300, 5e-324, 0.0},
                                                                         {1e308, 1e-308, 0.0},
                                                                         {0.19, 0.19, 1.0},
                                                                         {0.19, 0.2, 0.0},
                                                                         {0.0, 0.19, 0.0},
                                                                         {nan, 0.19, 0.0},
                                                                         {0.2, inf, 0.0}}) {
    expect_same([=] { return bmed_hounsfield_units(F(mu), F(w), F(a)); },
                [=] { return bmed_hounsfield_units(F(mu), F(w), I(static_cast<int64_t>(a))); },
                "hounsfield " + std::to_string(mu) + ", " + std::to_string(w) + ", " + std::to_string(a));
  }
  // t below zero refuses; a large k * t underflows exp to zero; an overflowing one gives exp(-inf).
  for (auto [d, v, k, t] :
       std::vector<std::tuple<double, double, double, double>>{{0.0005, 0.04, 2.777777777777778e-05, 21600.0},
                                                               {1.0, 2.0, 0.5, 0.0},
                                                               {1.0, 2.0, 0.5, -1.0},
                                                               {1.0, 2.0, 1e300, 1e10},
                                                               {1.0, 2.0, 3.0, 400.0},
                                                               {0.0, 2.0, 0.5, 1.0},
                                                               {1.0, 2.0, nan, 1.0},
                                                               {1.0, inf, 0.5, 1.0}}) {
    expect_same([=] { return bmed_pk_iv_bolus_concentration(F(d), F(v), F(k), F(t)); },
                [=] { return bmed_pk_iv_bolus_concentration(F(d), F(v), F(k), I(static_cast<int64_t>(t))); },
                "iv bolus " + std::to_string(k) + ", " + std::to_string(t));
  }
}

TEST(ProceduresOnDoubles, LambertW) {
  // L as a float takes the binary64 solve, the same L as an int the runtime's; below about -373
  // both end in the math domain error.
  for (int64_t L : {int64_t{-800}, int64_t{-300}, int64_t{-40}, int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{2},
                    int64_t{3}, int64_t{50}, int64_t{1000}, int64_t{1000000000000000}}) {
    expect_same([L] { return _lambert_w(F(static_cast<double>(L))); }, [L] { return _lambert_w(I(L)); },
                "L = " + std::to_string(L));
  }
}

PyValue tuple_of(const std::vector<double>& xs) {
  std::vector<PyValue> items;
  for (double x : xs) items.push_back(F(x));
  return PyValue::new_tuple(std::move(items));
}

TEST(ProceduresOnDoubles, YoudenCutoff) {
  // Lists of floats take the integer scan, the same scores in tuples the runtime's Fractions.
  // 0.0 and -0.0 are one cut-off, spelt as the positives first give it; equal J keeps the higher
  // cut-off; a scan with no positive J and a score that is not finite are refused.
  struct Case {
    std::vector<double> pos, neg;
  };
  const std::vector<Case> cases = {
      {{0.9, 0.8, 0.7, 0.55, 0.4}, {0.6, 0.45, 0.4, 0.3, 0.2, 0.1}},
      {{0.0, 1.0}, {-0.0, -1.0}},
      {{-0.0, 2.0, 2.0}, {0.0, 1.0}},
      {{1.0}, {-0.0, 0.0, -1.0}},
      {{3.0, 1.0}, {2.0, 0.0}},
      {{0.1, 0.2}, {0.5, 0.6}},
      {{5.0}, {5.0}},
      {{0.3, NaN}, {0.1}},
      {{1e308, -1e308, 4.0, 4.0, 3.0}, {4.0, 2.0, 2.0, -5.0}},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    expect_same([&] { return bmed_dx_youden_cutoff(PyValue::new_float_list(c.pos), PyValue::new_float_list(c.neg)); },
                [&] { return bmed_dx_youden_cutoff(tuple_of(c.pos), tuple_of(c.neg)); }, "case " + std::to_string(k));
  }
}

TEST(ProceduresOnDoubles, RespiratoryFit) {
  // Lists of floats take the binary64 fit, the same samples in tuples the runtime's. Flows of one
  // value are singular, falling pressures give no positive elastance, products beyond the binary64
  // range make the sums infinite or NaN, and flows above 1 keep the first pivot in place.
  struct Case {
    std::vector<double> P, Q, V;
  };
  const std::vector<Case> cases = {
      {{5.2, 9.8, 13.1, 15.9, 18.6, 20.2}, {0.5, 0.5, 0.45, 0.4, 0.35, 0.3}, {0, 0.1, 0.19, 0.27, 0.34, 0.4}},
      {{10, 10, 9.8, 9.4, 8.8}, {0.5, 0.4, 0.3, 0.2, 0.1}, {0, 0.05, 0.09, 0.12, 0.14}},
      {{10, 8, 6.2, 4.6, 3.2, 2}, {0.5, 0.5, 0.45, 0.4, 0.35, 0.3}, {0, 0.1, 0.19, 0.27, 0.34, 0.4}},
      {{1, 2, 3, 4}, {0.5, 0.5, 0.5, 0.5}, {0, 0.1, 0.2, 0.3}},
      {{1, 2, 3, 4}, {1, 2, 3, 4}, {0, 0, 0, 0}},
      {{40, 31, 22, 18}, {12, 9, 5, 2}, {0.1, 0.4, 0.9, 1.5}},
      {{1, 2, 3, 4}, {1e200, 1, 2, 3}, {0, 1, 2, 4}},
      {{1, 2, 3}, {1, 2, 3}, {1, 2, 4}},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    expect_same(
        [&] {
          return bmed_respiratory_mechanics_fit(PyValue::new_float_list(c.P), PyValue::new_float_list(c.Q),
                                                PyValue::new_float_list(c.V));
        },
        [&] { return bmed_respiratory_mechanics_fit(tuple_of(c.P), tuple_of(c.Q), tuple_of(c.V)); },
        "case " + std::to_string(k));
  }
}

TEST(ProceduresOnDoubles, SetOfManyFloats) {
  // Beyond 32 floats the first occurrences are found through a sort: the same items in the same
  // order as the pairwise scan, 0.0 and -0.0 being one item, its first spelling kept.
  std::vector<double> xs;
  for (int k = 0; k < 90; ++k) xs.push_back(static_cast<double>((k * 37) % 23) - 11.0);
  xs.insert(xs.begin() + 5, -0.0);
  xs.push_back(1e-300);
  xs.push_back(-1e-300);
  std::vector<double> first;
  for (double x : xs) {
    bool seen = false;
    for (double k : first) seen = seen || k == x;
    if (!seen) first.push_back(x);
  }
  ASSERT_LE(first.size(), 32u);  // the expected set below is built by the pairwise scan
  PyResult set = ov::py::py_set(PyValue::new_float_list(xs));
  ASSERT_TRUE(set);
  EXPECT_EQ(ov::py::value_repr(*set), ov::py::value_repr(ov::py::set_of_items([&] {
              std::vector<PyValue> v;
              for (double x : first) v.push_back(F(x));
              return v;
            }())));
  EXPECT_EQ(set->list().items.size(), first.size());
  EXPECT_NE(ov::py::value_repr(*set).find("-0.0"), std::string::npos);
}

}  // namespace
}  // namespace bms
