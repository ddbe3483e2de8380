// For tests of compound expressions: they come from the symbolic subsystem's canonical
// constructors, and until those exist such tests are skipped rather than failed.
#pragma once

#include <gtest/gtest.h>

#include "ov/sym/sym_api.h"

namespace ov::symparse::testing {

inline bool constructors_available() {
  py::HandOff<py::PyValue> r = sym::sym_binop(sym::expr_into_value(sym::SymExpr::symbol("x")),
                                              sym::expr_into_value(sym::SymExpr::number(1)), "+");
  return r.is_mine() && std::move(r).take().has_value();
}

}  // namespace ov::symparse::testing

#define NEEDS_CONSTRUCTORS()                                    \
  if (!::ov::symparse::testing::constructors_available()) \
  GTEST_SKIP() << "needs the canonical constructors"
