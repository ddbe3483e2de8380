// The worked example of each epidemic formula answered on doubles, against the same body on
// runtime values: the same bits and work, and at every budget the same step and refusal; and the
// final-size solver on both arithmetics at the ends of its bracket. The operations themselves are
// held against the runtime's in arith_ops_test.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/epidemic_models/final_size.h"
#include "bms/procedures/epidemic_models/r_from_growth_rate.h"
#include "bms/procedures/epidemic_models/reed_frost.h"
#include "bms/procedures/epidemic_models/seir_final_size.h"
#include "bms/procedures/epidemic_models/seir_growth_rate.h"
#include "bms/procedures/epidemic_models/sir_final_size.h"
#include "bms/procedures/epidemic_models/sis_prevalence.h"
#include "doubles_check.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

TEST(EpidemicOnDoubles, WorkedExamplesAnswerOnDoubles) {
  const std::vector<WorkedExample> examples = {
      {"R from growth rate",
       compute_of<&bmed_epi_r_from_growth_rate>,
       {F(1.1574074074074074e-06), F(432000.0), F(172800.0)}},
      {"Reed-Frost final size", compute_of<&bmed_epi_reed_frost_final_size>, {I(4), I(1), F(0.2)}},
      {"SEIR final size", compute_of<&bmed_epi_seir_final_size>, {F(3.0), F(0.98), F(0.01), F(0.01)}},
      {"SEIR growth rate",
       compute_of<&bmed_epi_seir_growth_rate>,
       {F(2.5), F(2.3148148148148148e-06), F(1.1574074074074074e-06)}},
      {"SIR final size", compute_of<&bmed_epi_sir_final_size>, {F(2.5), F(0.99), F(0.01)}},
      {"SIS prevalence",
       compute_of<&bmed_epi_sis_prevalence>,
       {F(4.6296296296296296e-06), F(1.1574074074074074e-06), F(0.01), F(864000.0)}},
  };
  expect_worked_examples(examples);
}

TEST(EpidemicOnDoubles, FinalSizeAtTheEndsOfItsBracket) {
  // A lower end that underflows to 0 divides by zero; i = 0 with s0 at or below 1/R0 makes the
  // upper end an exact root; R0 = 1 puts the bracket's top at s0.
  struct Case {
    double R0, s0, i;
  };
  const Case cases[] = {{2, 0.99, 0.01}, {1, 0.9, 0.1},     {5, 0.5, 1e-6},       {12, 1.0, 0.0},
                        {2, 0.3, 0.0},   {800, 0.99, 0.01}, {40, 0.999999, 1e-6}, {2, 0.5, 0.0}};
  for (const Case& c : cases) {
    const std::string what =
        "R0 = " + std::to_string(c.R0) + ", s0 = " + std::to_string(c.s0) + ", i = " + std::to_string(c.i);
    DoubleArith d;
    const DoubleArith::Result<double> fast = final_size(d, c.R0, c.s0, c.i);
    const Counted general = run([&] {
      ValueArith a;
      return final_size(a, F(c.R0), F(c.s0), F(c.i));
    });
    if (fast) {
      EXPECT_EQ((Counted{std::to_string(std::bit_cast<uint64_t>(*fast)), d.steps(), false}), general) << what;
    } else {
      // A float answer's text is its bits: digits only.
      const bool float_answer = general.text.find_first_not_of("0123456789") == std::string::npos;
      EXPECT_FALSE(float_answer) << what << ": the doubles decline " << general;
    }
  }
}

}  // namespace
}  // namespace bms
