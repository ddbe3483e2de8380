// Gaussian point-spread MTF: values against Python's float arithmetic, the half-transfer
// frequency, underflow of the transfer, and the refusals in the order they are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "bms/procedures/medical_imaging/psf_mtf.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

TEST(BmedGaussianPsfMtf, ValuesAgainstPythonFloats) {
  struct Case {
    double fwhm, f, mtf, f50;
  };
  const std::vector<Case> cases = {
      {0.0005, 1000.0, 0.410685800378, 882.542400611},  // the worked example
      {0.004, 100.0, 0.565778187198, 110.317800076},    // eight times the blur: f50 / 8
      {0.0005, 0.0, 1.0, 882.542400611},
      {0.001, 0.5, 0.999999110074, 441.271200305},
      // The unrounded f50 of the worked example: the transfer is one half.
      {0.0005, 882.5424006106064, 0.5, 882.542400611},
      // Far beyond the resolution the transfer underflows to zero without an error.
      {0.0005, 1e6, 0.0, 882.542400611},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_gaussian_psf_mtf(F(c.fwhm), F(c.f))), (Items{{"MTF", c.mtf}, {"f50", c.f50}}))
        << c.fwhm << " " << c.f;
}

TEST(BmedGaussianPsfMtf, RefusalsInOrder) {
  const std::string fwhm = "refused: the FWHM must be a positive number";
  const std::string freq = "refused: the spatial frequency f must be zero or positive";
  const std::vector<std::pair<std::pair<PyValue, PyValue>, std::string>> cases = {
      {{F(0.0), F(1000.0)}, fwhm},      {{F(-0.0005), F(1000.0)}, fwhm}, {{F(INFINITY), F(1000.0)}, fwhm},
      {{F(NAN), F(1000.0)}, fwhm},      {{F(0.0), F(-1.0)}, fwhm},       {{F(0.0005), F(-1.0)}, freq},
      {{F(0.0005), F(INFINITY)}, freq}, {{F(0.0005), F(NAN)}, freq},     {{F(0.0005), B(false)}, freq},
  };
  for (const auto& [in, expected] : cases)
    EXPECT_EQ(describe(bmed_gaussian_psf_mtf(in.first, in.second)), expected)
        << describe(in.first) << " " << describe(in.second);
}

TEST(BmedGaussianPsfMtf, SubnormalWidthIsAFailureNotARefusal) {
  // sigma underflows to zero, so f50 divides by zero.
  const PyResult r = bmed_gaussian_psf_mtf(F(5e-324), F(1.0));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, PyErrKind::ZeroDivision);
}

TEST(BmedGaussianPsfMtf, WidthRatioOnEveryThread) {
  EXPECT_EQ(float_of(fwhm_per_sigma_get()), 2.3548200450309493);
  double other = 0.0;
  std::thread([&] { other = fwhm_per_sigma_get()->as_float(); }).join();
  EXPECT_EQ(other, 2.3548200450309493);
}

}  // namespace
}  // namespace bms
