// The Hodgkin-Huxley rate functions: the shape of their result, the exact values at the
// singular and reference potentials, and the overflow far below the physiological range.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "bms/procedures/neuron_models/hh_rates.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using ov::py::Tag;

// ((am, bm), (ah, bh), (an, bn)) flattened, after checking the shape.
std::array<double, 6> rates_at(const PyValue& v) {
  std::array<double, 6> out{};
  PyResult r = _hh_rates(v);
  EXPECT_TRUE(r && r->is(Tag::Tuple)) << describe(r);
  if (!r || !r->is(Tag::Tuple)) return out;
  const auto& pairs = r->tuple().items;
  EXPECT_EQ(pairs.size(), 3u);
  for (size_t i = 0; i < 3 && i < pairs.size(); ++i) {
    EXPECT_TRUE(pairs[i].is(Tag::Tuple));
    const auto& ab = pairs[i].tuple().items;
    EXPECT_EQ(ab.size(), 2u);
    for (size_t j = 0; j < 2; ++j) {
      EXPECT_TRUE(ab[j].is(Tag::Float));
      out[2 * i + j] = ab[j].as_float();
    }
  }
  return out;
}

TEST(NeuronHhRates, ValuesInTheOrderMHN) {
  struct Case {
    const char* name;
    double v;
    std::array<double, 6> rates;  // am, bm, ah, bh, an, bn
  };
  const Case cases[] = {
      {"-65 mV", -65.0, {0.22356372458463003, 4.0, 0.07, 0.04742587317756678, 0.05819767068693265, 0.125}},
      {"-55 mV, alpha_n's singular point",
       -55.0,
       {0.43082537518330233, 2.295013682949731, 0.042457146179884345, 0.11920292202211755, 0.1, 0.11031211282307443}},
      {"-40 mV, alpha_m's singular point",
       -40.0,
       {1.0, 0.9974088351091849, 0.020055335780213308, 0.3775406687981454, 0.19308253751833024, 0.09145195361833022}},
      {"-35 mV",
       -35.0,
       {1.2707470412683992, 0.7555024113502473, 0.015619111210390089, 0.5, 0.23130352854993316, 0.08591115984887153}},
      {"0 mV",
       0.0,
       {4.074629441455096, 0.10808722380483625, 0.002714194548220541, 0.9706877692486436, 0.5522569479214587,
        0.055468413760134984}},
      {"-150 mV",
       -150.0,
       {0.00018372177715885303, 449.6711704617304, 4.907378864268151, 1.0129990980873921e-05, 7.111456144837164e-05,
        0.36169949302147014}},
      {"+100 mV",
       100.0,
       {14.000011641411747, 0.00041785657532682126, 1.828809901111673e-05, 0.999998629042793, 1.5500002875857146,
        0.01589196661650445}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::array<double, 6> got = rates_at(F(c.v));
    for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(got[k], c.rates[k], c.rates[k] * 1e-15) << k;
  }
}

TEST(NeuronHhRates, ExactAtTheReferencePotentials) {
  const std::array<double, 6> at65 = rates_at(F(-65.0));
  EXPECT_EQ(at65[1], 4.0);
  EXPECT_EQ(at65[2], 0.07);
  EXPECT_EQ(at65[5], 0.125);
  EXPECT_EQ(rates_at(F(-55.0))[4], 0.1);
  EXPECT_EQ(rates_at(F(-40.0))[0], 1.0);
  EXPECT_EQ(rates_at(F(-35.0))[3], 0.5);
  // An int potential is taken as a float.
  EXPECT_EQ(rates_at(I(-65)), at65);
}

TEST(NeuronHhRates, RuntimeErrorsPassThrough) {
  // Down to about -7.1 V every rate is finite; below it beta_h's exponential overflows.
  const std::array<double, 6> deep = rates_at(F(-7000.0));
  for (double r : deep) EXPECT_TRUE(std::isfinite(r));
  PyResult overflow = _hh_rates(F(-7200.0));
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().kind, PyErrKind::Overflow);
  PyResult none = _hh_rates(PyValue::none());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, PyErrKind::Type);
}

}  // namespace
}  // namespace bms
