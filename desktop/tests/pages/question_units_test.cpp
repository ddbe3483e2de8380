// A typed question opens its page with each value it states in the value field and its unit in
// the unit field, and the compute the page starts gets that value in SI.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asked_page.h"
#include "desktop/data/capability_form.h"

namespace desktop::page_test {
namespace {

struct Field {
  std::string_view symbol;
  std::string_view value;
  std::string_view unit;
  double si;
};

struct Case {
  std::string_view question;
  std::string_view key;
  std::vector<Field> fields;
};

const InputRow* row(const CapabilityPage& page, std::string_view symbol) {
  for (const InputRow& r : page.form.rows)
    if (r.symbol == symbol) return &r;
  return nullptr;
}

void check(const Case& c) {
  AskedPage asked;
  const CapabilityPage* page = asked.ask(c.question);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->key, c.key);
  for (const Field& f : c.fields) {
    const InputRow* r = row(*page, f.symbol);
    ASSERT_NE(r, nullptr) << f.symbol;
    EXPECT_EQ(r->value_text, f.value) << f.symbol;
    EXPECT_EQ(r->unit_text, f.unit) << f.symbol;
    EXPECT_NE(r->default_unit, f.unit) << f.symbol << ": the case cannot tell the unit from the default";
  }
  // Every question here is complete: the page computes it as it opens.
  ASSERT_EQ(asked.held(), 1u);
  const std::optional<RanCompute> ran = asked.run_held();
  ASSERT_TRUE(ran.has_value());
  ASSERT_EQ(ran->result.outcome, "SOLVED") << ran->result.message;
  for (const Field& f : c.fields) {
    const std::optional<double> si = ran->si_of(f.symbol);
    ASSERT_TRUE(si.has_value()) << f.symbol;
    EXPECT_NEAR(*si, f.si, std::abs(f.si) * 1e-12) << f.symbol;
  }
}

// Documented questions, some with values of their own, and one that only the free reader reads.
// No unit here is its row's default, so a unit left at the default shows in the field and in SI.
TEST(QuestionUnits, EachStatedUnitReachesItsFieldAndTheComputeInSI) {
  const Case cases[] = {
      {"Body mass index: m = 70 kg, h = 175 cm", "bmed_bmi", {{"h", "175", "cm", 1.75}}},
      {"IV bolus concentration: D = 1 g, V = 50 L, k = 0.25 1/h, t = 90 min",
       "bmed_pk_iv_bolus_concentration",
       {{"D", "1", "g", 1e-3}, {"V", "50", "L", 0.05}, {"k", "0.25", "1/h", 0.25 / 3600}, {"t", "90", "min", 5400}}},
      {"IV bolus concentration: D = 0.5 g, V = 40000 mL, k = 0.1 1/h, t = 360 min",
       "bmed_pk_iv_bolus_concentration",
       {{"V", "40000", "mL", 0.04}, {"t", "360", "min", 21600}}},
      {"Concentration after a bolus: D = 500 mg, V = 40 L, k = 0.1 h^-1, t = 6 h",
       "bmed_pk_iv_bolus_concentration",
       {{"D", "500", "mg", 5e-4}, {"k", "0.1", "h^-1", 0.1 / 3600}, {"t", "6", "h", 21600}}},
      {"AUC of an IV bolus: D = 100 mg, CL = 120 mL/min, V = 30 L, t = 1 day",
       "bmed_pk_auc_iv_bolus",
       {{"CL", "120", "mL/min", 2e-6}, {"t", "1", "day", 86400}}},
      {"GHK current density: P = 5e-9 m/s, z = 2, C_in = 0.0001 mmol/L, C_out = 2 mmol/L, V = -70 mV, T = 37 degC",
       "bmed_ghk_current_density",
       {{"V", "-70", "mV", -0.07}, {"T", "37", "degC", 310.15}}},
      {"Ernst angle: TR = 10 ms, T1 = 1000 ms",
       "bmed_mri_ernst_angle",
       {{"TR", "10", "ms", 0.01}, {"T1", "1000", "ms", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    check(c);
  }
}

}  // namespace
}  // namespace desktop::page_test
