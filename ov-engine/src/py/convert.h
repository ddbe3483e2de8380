// Conversions of runtime values to machine numbers, exact rationals and symbolic expressions.
#pragma once

#include <gmpxx.h>

#include <optional>
#include <utility>

#include "ov/py/value.h"

namespace ov::py {

Result<int64_t> value_to_i64(const PyValue& v);
Result<double> value_to_float(const PyValue& v);
std::optional<std::pair<double, double>> value_to_complex(const PyValue& v);
std::optional<mpq_class> value_to_rational(const PyValue& v);
Result<mpq_class> float_as_integer_ratio(double x);
std::optional<std::pair<int64_t, int64_t>> int_pair(const PyValue& a, const PyValue& b);

// The correctly rounded binary64 of a big integer; nothing when it is beyond the binary64 range.
std::optional<double> big_int_to_f64(const mpz_class& z);
// The correctly rounded binary64 of a rational (ties to even, subnormals rounded once); nothing
// when it is beyond the binary64 range.
std::optional<double> rational_to_f64(const mpq_class& q);

}  // namespace ov::py
