// Why a numeric walk of a symbolic expression gives no number: the symbolic core's own reasons,
// as the Taylor-series walk and the tree evaluators that the point evaluators use report them.
#pragma once

#include <expected>

#include "ov/sym/sym_api.h"

namespace ov::pysym {

using sym::EvalFailure;

template <class T>
using EvalResult = std::expected<T, EvalFailure>;

}  // namespace ov::pysym
