// Why a numeric walk of a symbolic expression gives no number; shared by the Taylor-series walk
// and the tree evaluators that the point evaluators use.
#pragma once

#include <cstdint>
#include <expected>

namespace ov::pysym {

enum class EvalFailure : uint8_t { ZeroDivision, Overflow, Undefined, NotReal };

template <class T>
using EvalResult = std::expected<T, EvalFailure>;

}  // namespace ov::pysym
