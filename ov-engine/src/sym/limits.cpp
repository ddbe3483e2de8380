// The runtime's bounds on symbolic results: the per-thread note of the first bound a
// constructor met, the scopes of the runtime entry points that turn it into an error, and the
// checks the constructors share.
#include "ov/sym/limits.h"

#include "ov/py/ops.h"

namespace ov::sym {
namespace {

struct LimitState {
  std::optional<py::PyErr> noted;
  int open_scopes = 0;
};
thread_local LimitState t_limits;

}  // namespace

void note_limit(py::PyErr err) {
  if (!t_limits.noted) t_limits.noted = std::move(err);
}

bool limit_noted() { return t_limits.noted.has_value(); }

LimitScope::LimitScope() {
  if (t_limits.open_scopes++ == 0) t_limits.noted.reset();
}

LimitScope::~LimitScope() {
  if (--t_limits.open_scopes == 0) t_limits.noted.reset();
}

std::optional<py::PyErr> LimitScope::failure() const { return t_limits.noted; }

py::PyResult expr_result(SymExpr e) {
  std::optional<py::PyErr> noted = t_limits.noted;
  if (t_limits.open_scopes == 0) t_limits.noted.reset();
  if (noted) return std::unexpected(std::move(*noted));
  if (e.depth > MAX_EXPR_DEPTH) return py::other_error(std::string(MSG_EXPR_TOO_DEEP));
  if (e.size > MAX_EXPR_SIZE) return py::unsupported(std::string(MSG_EXPR_TOO_LARGE));
  return expr_into_value(std::move(e));
}

// The constructors allow a little more than a result may hold, so that the transient forms of
// printing and negation (a denominator's power, -1 times a product at the bound) are always
// built; the runtime's entry points check their results against the bounds themselves.
constexpr uint32_t TRANSIENT_DEPTH = MAX_EXPR_DEPTH + 8;
constexpr uint32_t TRANSIENT_SIZE = 2 * MAX_EXPR_SIZE;

SymExpr within_bounds(SymExpr e) {
  if (e.depth > TRANSIENT_DEPTH) {
    note_limit(py::PyErr{py::PyErrKind::Other, std::string(MSG_EXPR_TOO_DEEP)});
    return SymExpr::nan();
  }
  if (e.size > TRANSIENT_SIZE) {
    note_limit(make_unsupported_error(MSG_EXPR_TOO_LARGE));
    return SymExpr::nan();
  }
  return e;
}

bool integer_fits(const mpz_class& z) { return mpz_sizeinbase(z.get_mpz_t(), 2) <= py::BIG_INT_MAX_BITS; }

bool rational_fits(mpq_class& q) {
  if (integer_fits(q.get_num()) && integer_fits(q.get_den())) return true;
  note_limit(make_unsupported_error(py::MSG_BEYOND_64_BITS));
  q = 1;  // the result is discarded; a small stand-in keeps the rest of the work cheap
  return false;
}

void note_size_error() { note_limit(make_unsupported_error(py::MSG_BEYOND_64_BITS)); }

}  // namespace ov::sym
