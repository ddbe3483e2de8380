// normal_inv_cdf: the domain check of Python's NormalDist().inv_cdf, then AS241's rational
// approximations, one for the centre and two for the tails.
#include "ov/py/normal_quantile.h"

#include <cmath>
#include <string>

#include "ov/f64/f64.h"
#include "ov/py/as241_table.h"
#include "ov/py/convert.h"

namespace ov::py {
namespace {

// Horner's rule from the highest coefficient down, each step a rounded product then a rounded sum.
double horner(const as241::Coefficients& c, double r) {
  double acc = c[0];
  for (size_t i = 1; i < c.size(); ++i) acc = acc * r + c[i];
  return acc;
}

}  // namespace

double normal_quantile(double p, double mu, double sigma) noexcept {
  const double q = p - 0.5;
  double z;
  if (std::fabs(q) <= 0.425) {
    const double r = 0.180625 - q * q;
    z = (horner(as241::CENTRAL_NUM, r) * q) / horner(as241::CENTRAL_DEN, r);
  } else {
    double r = q <= 0.0 ? p : 1.0 - p;
    r = std::sqrt(-f64::f64_log(r));
    if (r <= 5.0) {
      r = r - 1.6;
      z = horner(as241::NEAR_TAIL_NUM, r) / horner(as241::NEAR_TAIL_DEN, r);
    } else {
      r = r - 5.0;
      z = horner(as241::FAR_TAIL_NUM, r) / horner(as241::FAR_TAIL_DEN, r);
    }
    if (q < 0.0) z = -z;
  }
  return mu + sigma * z;
}

PyResult normal_inv_cdf(const PyValue& p) {
  const double mu = 0.0, sigma = 1.0;
  const double x = OV_TRY(value_to_float(p));
  if (x <= 0.0 || x >= 1.0) return value_error(std::string(MSG_QUANTILE_DOMAIN));
  return PyValue::from_float(normal_quantile(x, mu, sigma));
}

}  // namespace ov::py
