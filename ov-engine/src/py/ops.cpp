// The arithmetic operators + - * / |, unary minus and +=, the normalising gate of integer
// results, and the container operators (set difference and union, dict merge).
#include "ov/py/ops.h"

#include <mpfr.h>

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/py/compare.h"
#include "ov/py/convert.h"
#include "ov/py/iter.h"
#include "ov/py/slots.h"

namespace ov::py {
namespace {

// int_of and rational_of pass int64 values through long into GMP, which is exact only when long is
// 64 bits wide.
static_assert(sizeof(long) == sizeof(int64_t), "GMP's si functions carry the 64-bit int");

// Bool counts as a small int throughout, so True + True is the int 2.
constexpr bool is_small_int(Tag t) { return t == Tag::Bool || t == Tag::Int; }
constexpr bool is_int_like(Tag t) { return is_small_int(t) || t == Tag::BigInt; }
// is_exact adds Fraction to the int kinds. is_numeric leaves out Fraction and Complex, which the
// rules before it handle.
constexpr bool is_exact(Tag t) { return is_int_like(t) || t == Tag::Fraction; }
constexpr bool is_numeric(Tag t) { return is_int_like(t) || t == Tag::Float || t == Tag::Mpf; }

int64_t small_int(const PyValue& v) { return v.is(Tag::Bool) ? int64_t{v.as_bool()} : v.as_int(); }

// The integer of an int-like value; `tmp` holds it when the value is not a big int already.
const mpz_class& int_of(const PyValue& v, mpz_class& tmp) {
  if (v.is(Tag::BigInt)) return v.big_int();
  tmp = static_cast<long>(small_int(v));
  return tmp;
}

// The rational of an exact value; `tmp` holds it when the value is not a Fraction already.
const mpq_class& rational_of(const PyValue& v, mpq_class& tmp) {
  if (v.is(Tag::Fraction)) return v.fraction();
  if (v.is(Tag::BigInt)) {
    tmp = mpq_class(v.big_int());
  } else {
    tmp = static_cast<long>(small_int(v));
  }
  return tmp;
}

std::unexpected<PyErr> refuse(std::string_view message) { return unsupported(std::string(message)); }

// The operands go to the multi-precision operators first, then to the symbolic ones (their
// type slots). Each answers *not mine* unless an operand has its kind, so the calls are skipped
// without one.
HandOff<PyValue> delegate(const PyValue& a, const PyValue& b, BinOp op) {
  // When neither operand is of a slot kind, the answer is NOT_MINE without calling slot_binop.
  if (has_slot_kind(a.tag()) || has_slot_kind(b.tag())) return slot_binop(a, b, op);
  return NOT_MINE;
}

PyValue small_int_arith(BinOp op, int64_t x, int64_t y) {
  int64_t r = 0;
  bool overflow = false;
  switch (op) {
    case BinOp::Add: overflow = __builtin_add_overflow(x, y, &r); break;
    case BinOp::Sub: overflow = __builtin_sub_overflow(x, y, &r); break;
    case BinOp::Mul: overflow = __builtin_mul_overflow(x, y, &r); break;
    default: break;
  }
  // Without overflow, the int64 result stands. Otherwise the exact result is recomputed in GMP,
  // and value_from_big_int keeps it as a big int: INT64_MAX + 1 gives 2^63.
  if (!overflow) return PyValue::from_int(r);
  mpz_class zx = static_cast<long>(x), zy = static_cast<long>(y);
  switch (op) {
    case BinOp::Add: return value_from_big_int(zx + zy);
    case BinOp::Sub: return value_from_big_int(zx - zy);
    case BinOp::Mul: return value_from_big_int(zx * zy);
    default: break;
  }
  return PyValue::from_int(r);
}

PyResult big_int_arith(BinOp op, const PyValue& a, const PyValue& b) {
  mpz_class ta, tb;
  const mpz_class& x = int_of(a, ta);
  const mpz_class& y = int_of(b, tb);
  switch (op) {
    case BinOp::Add: return value_from_big_int(x + y);
    case BinOp::Sub: return value_from_big_int(x - y);
    case BinOp::Mul: {
      // Zero is answered before the size test, where its one-bit size would skew the estimate.
      if (sgn(x) == 0 || sgn(y) == 0) return PyValue::from_int(0);
      // The product has bits(x) + bits(y) or one bit fewer: refuse the sure cases before
      // multiplying, and measure the one case that can go either way.
      size_t bits = mpz_sizeinbase(x.get_mpz_t(), 2) + mpz_sizeinbase(y.get_mpz_t(), 2);
      // bits - 1 is the fewest bits the product can have. For example, 3-bit factors (4 to 7) give
      // products from 16 to 49, which is 5 or 6 bits. When even that minimum passes
      // BIG_INT_MAX_BITS, the multiplication is skipped.
      if (bits - 1 > BIG_INT_MAX_BITS) return refuse(MSG_BEYOND_64_BITS);
      mpz_class p = x * y;
      // Otherwise the product is built, and its real size decides.
      if (mpz_sizeinbase(p.get_mpz_t(), 2) > BIG_INT_MAX_BITS) return refuse(MSG_BEYOND_64_BITS);
      return value_from_big_int(std::move(p));
    }
    default: break;
  }
  return unsupported_operand(binop_text(op));
}

PyValue float_arith(BinOp op, double x, double y) {
  switch (op) {
    case BinOp::Add: return PyValue::from_float(x + y);
    case BinOp::Sub: return PyValue::from_float(x - y);
    case BinOp::Mul: return PyValue::from_float(x * y);
    default: break;
  }
  return PyValue::from_float(NAN);
}

PyValue complex_arith(BinOp op, std::pair<double, double> a, std::pair<double, double> b) {
  auto [ar, ai] = a;
  auto [br, bi] = b;
  switch (op) {
    case BinOp::Add: return PyValue::from_complex(ar + br, ai + bi);
    case BinOp::Sub: return PyValue::from_complex(ar - br, ai - bi);
    case BinOp::Mul: {
      // Four rounded products and two rounded sums; the build never fuses them.
      double rr = ar * br, ii = ai * bi, ri = ar * bi, ir = ai * br;
      return PyValue::from_complex(rr - ii, ri + ir);
    }
    default: break;
  }
  return PyValue::from_complex(NAN, NAN);
}

PyValue rational_arith(BinOp op, const mpq_class& x, const mpq_class& y) {
  switch (op) {
    case BinOp::Add: return PyValue::new_fraction(x + y);
    case BinOp::Sub: return PyValue::new_fraction(x - y);
    case BinOp::Mul: return PyValue::new_fraction(x * y);
    default: break;
  }
  return PyValue::new_fraction(mpq_class(0));
}

// Converted operands go back through the public operators, so they take the same paths as any
// other float operands.
PyResult apply_public(BinOp op, const PyValue& a, const PyValue& b) {
  switch (op) {
    case BinOp::Add: return py_add(a, b);
    case BinOp::Sub: return py_sub(a, b);
    case BinOp::Mul: return py_mul(a, b);
    default: break;
  }
  return unsupported_operand(binop_text(op));
}

PyResult concat_str(std::string_view x, std::string_view y) {
  // The bound is checked before anything is allocated.
  if (x.size() + y.size() > STR_RESULT_MAX_BYTES) return refuse(MSG_STR_RESULT_TOO_LONG);
  std::string out;
  out.reserve(x.size() + y.size());
  out.append(x);
  out.append(y);
  return PyValue::new_str_owned(std::move(out));
}

PyResult concat_list(const PyValue& a, const PyValue& b) {
  std::vector<PyValue> out;
  {
    // Both cells stay read-borrowed while the items are copied out, and the borrows end with the
    // block before the new list is made. A refusal returns from inside the block and releases them
    // as it leaves.
    ReadBorrow ra(a.list().cell);
    ReadBorrow rb(b.list().cell);
    const auto& x = a.list().items;
    const auto& y = b.list().items;
    if (x.size() + y.size() > LIST_RESULT_MAX_ITEMS) return refuse(MSG_LIST_RESULT_TOO_LONG);
    out.reserve(x.size() + y.size());
    out.insert(out.end(), x.begin(), x.end());
    out.insert(out.end(), y.begin(), y.end());
  }
  return PyValue::new_list(std::move(out));
}

PyResult concat_tuple(const PyValue& a, const PyValue& b) {
  const auto& x = a.tuple().items;
  const auto& y = b.tuple().items;
  if (x.size() + y.size() > LIST_RESULT_MAX_ITEMS) return refuse(MSG_TUPLE_RESULT_TOO_LONG);
  std::vector<PyValue> out;
  out.reserve(x.size() + y.size());
  out.insert(out.end(), x.begin(), x.end());
  out.insert(out.end(), y.begin(), y.end());
  return PyValue::new_tuple(std::move(out));
}

PyResult repeat_str(std::string_view text, int64_t count) {
  // A zero or negative count, or an empty text, gives the empty str without a bound check.
  if (count <= 0 || text.empty()) return PyValue::new_str("");
  // Dividing the bound by the piece size keeps count * size from overflowing: a 3-byte text may
  // repeat at most STR_RESULT_MAX_BYTES / 3 times.
  if (static_cast<uint64_t>(count) > STR_RESULT_MAX_BYTES / text.size()) return refuse(MSG_STR_RESULT_TOO_LONG);
  std::string out;
  out.reserve(text.size() * static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) out.append(text);
  return PyValue::new_str_owned(std::move(out));
}

PyResult repeat_list(const PyValue& list, int64_t count) {
  std::vector<PyValue> out;
  {
    ReadBorrow r(list.list().cell);
    const auto& items = list.list().items;
    // The empty cases are answered under the borrow, and returning releases it.
    if (count <= 0 || items.empty()) return PyValue::new_list({});
    if (static_cast<uint64_t>(count) > LIST_RESULT_MAX_ITEMS / items.size()) return refuse(MSG_LIST_RESULT_TOO_LONG);
    out.reserve(items.size() * static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) out.insert(out.end(), items.begin(), items.end());
  }
  return PyValue::new_list(std::move(out));
}

// The sequence rules: concatenation for +, repetition by an int (never a bool) for *.
std::optional<PyResult> sequence_arith(BinOp op, const PyValue& a, const PyValue& b) {
  // Concatenation needs two operands with the same tag. Repetition takes the Int on either side,
  // and tuples are not repeated here.
  Tag ta = a.tag(), tb = b.tag();
  if (op == BinOp::Add && ta == tb) {
    if (ta == Tag::Str) return concat_str(a.str(), b.str());
    if (ta == Tag::List) return concat_list(a, b);
    if (ta == Tag::Tuple) return concat_tuple(a, b);
  }
  if (op == BinOp::Mul) {
    if (ta == Tag::Str && tb == Tag::Int) return repeat_str(a.str(), b.as_int());
    if (ta == Tag::Int && tb == Tag::Str) return repeat_str(b.str(), a.as_int());
    if (ta == Tag::List && tb == Tag::Int) return repeat_list(a, b.as_int());
    if (ta == Tag::Int && tb == Tag::List) return repeat_list(b, a.as_int());
  }
  // nullopt lets arith_general go on to the numeric rule.
  return std::nullopt;
}

// Everything of +, - and * after the work step: the hand-over, then the rules in their order.
[[gnu::noinline]] PyResult arith_general(BinOp op, const PyValue& a, const PyValue& b) {
  // The slot kinds are tried before any built-in rule.
  if (HandOff<PyValue> h = delegate(a, b, op); h.is_mine()) return std::move(h).take();
  if (op == BinOp::Sub) {
    // Only - reaches container_binop here, for list and set difference; + on two lists is
    // concatenation further down.
    if (HandOff<PyValue> h = container_binop(a, b, BinOp::Sub); h.is_mine()) return std::move(h).take();
  }
  const Tag ta = a.tag(), tb = b.tag();
  // Small ints come before big ints, and complex before fractions: a Fraction with a complex
  // operand takes the complex rule whenever value_to_complex converts both.
  if (is_small_int(ta) && is_small_int(tb)) return small_int_arith(op, small_int(a), small_int(b));
  if ((ta == Tag::BigInt || tb == Tag::BigInt) && is_int_like(ta) && is_int_like(tb)) {
    return big_int_arith(op, a, b);
  }
  if (ta == Tag::Complex || tb == Tag::Complex) {
    auto ca = value_to_complex(a);
    auto cb = value_to_complex(b);
    // When either conversion fails, the rules below still get their turn.
    if (ca && cb) return complex_arith(op, *ca, *cb);
  }
  // A Fraction with any int kind, or with another Fraction, stays exact.
  if ((ta == Tag::Fraction || tb == Tag::Fraction) && is_exact(ta) && is_exact(tb)) {
    mpq_class qa, qb;
    return rational_arith(op, rational_of(a, qa), rational_of(b, qb));
  }
  if ((ta == Tag::Fraction && tb == Tag::Float) || (ta == Tag::Float && tb == Tag::Fraction)) {
    Result<double> fa = value_to_float(a);
    Result<double> fb = value_to_float(b);
    // If a conversion fails, this rule gives way to the later ones.
    if (fa && fb) return apply_public(op, PyValue::from_float(*fa), PyValue::from_float(*fb));
  }
  if (std::optional<PyResult> r = sequence_arith(op, a, b)) return std::move(*r);
  // Mpf counts as numeric here, so an Mpf pair the slots did not take, or a big int mixed with a
  // float, is computed as two floats.
  if (is_numeric(ta) && is_numeric(tb)) {
    // A failed conversion is returned unchanged.
    double x = OV_TRY(value_to_float(a));
    double y = OV_TRY(value_to_float(b));
    return float_arith(op, x, y);
  }
  return unsupported_operand(binop_text(op));
}

// The binary64 nearest to q, ties to even, rounded once also in the subnormal range (MPFR's
// emulation of binary64: its exponent range narrowed to binary64's, then subnormalised);
// nothing when it rounds beyond the largest binary64.
std::optional<double> rational_to_f64(const mpq_class& q) {
  const mpfr_flags_t old_flags = mpfr_flags_save();
  const mpfr_exp_t old_emin = mpfr_get_emin();
  const mpfr_exp_t old_emax = mpfr_get_emax();
  // With MPFR's significands in [0.5, 1), emin -1073 puts the smallest subnormal 2^-1074 at the
  // lowest exponent, and emax 1024 matches binary64's largest exponent.
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
  mpfr_t x;
  mpfr_init2(x, 53);
  int t = mpfr_set_q(x, q.get_mpq_t(), MPFR_RNDN);
  // The ternary value t of the first rounding lets mpfr_subnormalize round again without double
  // rounding near the subnormal range.
  mpfr_subnormalize(x, t, MPFR_RNDN);
  // Overflow shows as an infinity within the narrowed range; d is then not returned.
  const bool infinite = mpfr_inf_p(x) != 0;
  const double d = mpfr_get_d(x, MPFR_RNDN);
  mpfr_clear(x);
  mpfr_set_emin(old_emin);
  mpfr_set_emax(old_emax);
  mpfr_flags_restore(old_flags, MPFR_FLAGS_ALL);
  if (infinite) return std::nullopt;
  return d;
}

PyResult complex_div(std::pair<double, double> a, std::pair<double, double> b) {
  // A nullopt quotient, which comes from a divisor of 0 + 0i, becomes ZeroDivision.
  std::optional<std::pair<double, double>> q = complex_quotient(a, b);
  if (!q) return zero_division();
  return PyValue::from_complex(q->first, q->second);
}

[[gnu::noinline]] PyResult truediv_general(const PyValue& a, const PyValue& b) {
  // The order follows arith_general, except that big ints come after fractions and no sequence or
  // container rule applies.
  if (HandOff<PyValue> h = delegate(a, b, BinOp::Div); h.is_mine()) return std::move(h).take();
  const Tag ta = a.tag(), tb = b.tag();
  if (ta == Tag::Complex || tb == Tag::Complex) {
    auto ca = value_to_complex(a);
    auto cb = value_to_complex(b);
    if (ca && cb) return complex_div(*ca, *cb);
  }
  if ((ta == Tag::Fraction || tb == Tag::Fraction) && is_exact(ta) && is_exact(tb)) {
    mpq_class qa, qb;
    const mpq_class& y = rational_of(b, qb);
    // The divisor is converted and checked before the dividend.
    if (sgn(y) == 0) return zero_division();
    return PyValue::new_fraction(rational_of(a, qa) / y);
  }
  if ((ta == Tag::Fraction && tb == Tag::Float) || (ta == Tag::Float && tb == Tag::Fraction)) {
    Result<double> fa = value_to_float(a);
    Result<double> fb = value_to_float(b);
    if (fa && fb) return py_truediv(PyValue::from_float(*fa), PyValue::from_float(*fb));
  }
  // Big-int division is exact and then rounded once: 10**400 / 10**399 gives 10.0, where
  // converting each operand to a float would overflow.
  if ((ta == Tag::BigInt || tb == Tag::BigInt) && is_int_like(ta) && is_int_like(tb)) {
    mpz_class za, zb;
    const mpz_class& y = int_of(b, zb);
    if (sgn(y) == 0) return zero_division();
    mpq_class q(int_of(a, za), y);
    // An mpq_class built from a numerator and a denominator is neither reduced nor
    // sign-normalised, and GMP's rational arithmetic expects the canonical form.
    q.canonicalize();
    std::optional<double> d = rational_to_f64(q);
    // A quotient that rounds past the largest binary64 is an overflow error, not an infinity.
    if (!d) return overflow_error();
    return PyValue::from_float(*d);
  }
  if (is_numeric(ta) && is_numeric(tb)) {
    double y = OV_TRY(value_to_float(b));
    // The divisor is checked as a float, so any numeric divisor equal to zero, -0.0 included, is
    // ZeroDivision; the dividend is converted only after that.
    if (y == 0.0) return zero_division();
    double x = OV_TRY(value_to_float(a));
    return PyValue::from_float(x / y);
  }
  return unsupported_operand(binop_text(BinOp::Div));
}

// The items of a list or set, shared, read under a borrow of its cell.
std::vector<PyValue> items_of(const PyValue& v) {
  ReadBorrow r(v.list().cell);
  return v.list().items;
}

// value_eq decides membership, so each test costs one comparison per item.
bool contains_equal(const std::vector<PyValue>& items, const PyValue& x) {
  for (const PyValue& item : items) {
    if (value_eq(item, x)) return true;
  }
  return false;
}

constexpr bool is_list_or_set(Tag t) { return t == Tag::List || t == Tag::Set; }

}  // namespace

// Smith's method: scale by the larger part of the divisor so no intermediate overflows early.
std::optional<std::pair<double, double>> complex_quotient(std::pair<double, double> a, std::pair<double, double> b) {
  // Dividing by the larger part of the divisor keeps |r| at most 1.
  auto [ar, ai] = a;
  auto [br, bi] = b;
  if (std::fabs(br) >= std::fabs(bi)) {
    // |br| >= |bi| with br zero means both parts are zero.
    if (br == 0.0) return std::nullopt;
    double r = bi / br;
    double d = br + bi * r;
    return std::pair{(ar + ai * r) / d, (ai - ar * r) / d};
  }
  // This branch is reached for |bi| > |br|. For example, b = 2i gives r 0 and d 2, so a / b is (ai
  // / 2, -ar / 2). A NaN part fails both comparisons.
  if (std::fabs(bi) >= std::fabs(br)) {
    double r = br / bi;
    double d = br * r + bi;
    return std::pair{(ar * r + ai) / d, (ai * r - ar) / d};
  }
  return std::pair{NAN, NAN};  // a NaN among the divisor's parts
}

PyValue value_from_big_int(mpz_class z) {
  // This is the normalising gate: a value that fits long (int64, by the static_assert above)
  // leaves as a small Int, and only larger ones stay big ints.
  if (mpz_fits_slong_p(z.get_mpz_t())) return PyValue::from_int(mpz_get_si(z.get_mpz_t()));
  return PyValue::new_big_int_unnormalised(std::move(z));
}

// The general cases, after the work step that the inline operators of ops.h count. Their fast
// paths test the common tags before anything else: no Mpf, Sym or Poly operand is among them,
// so skipping the hand-over there changes nothing.
PyResult py_add_general(const PyValue& a, const PyValue& b) { return arith_general(BinOp::Add, a, b); }
PyResult py_sub_general(const PyValue& a, const PyValue& b) { return arith_general(BinOp::Sub, a, b); }
PyResult py_mul_general(const PyValue& a, const PyValue& b) { return arith_general(BinOp::Mul, a, b); }
PyResult py_truediv_general(const PyValue& a, const PyValue& b) { return truediv_general(a, b); }

PyResult py_neg(const PyValue& x) {
  switch (x.tag()) {
    // Negating a bool gives an int: -True is -1.
    case Tag::Bool: return PyValue::from_int(x.as_bool() ? -1 : 0);
    case Tag::Int:
      // -INT64_MIN does not fit int64, so it is built as the big int 2^63.
      if (x.as_int() == INT64_MIN) return value_from_big_int(-mpz_class(static_cast<long>(INT64_MIN)));
      return PyValue::from_int(-x.as_int());
    case Tag::BigInt: return value_from_big_int(-x.big_int());
    case Tag::Float: return PyValue::from_float(-x.as_float());
    case Tag::Complex: return PyValue::from_complex(-x.re(), -x.im());
    case Tag::Fraction: return PyValue::new_fraction(-x.fraction());
    case Tag::Sym:
    case Tag::Poly:
    case Tag::Mpf:
      // Slot kinds without a neg slot are Unsupported.
      if (auto neg = type_slots(x.tag()).neg) return neg(x);
      return unsupported_operand("unary -");
    default: return unsupported_operand("unary -");
  }
}

PyResult py_iadd(const PyValue& a, const PyValue& b) {
  // Only list += list or list += tuple works in place. Every other pairing, including a tuple or
  // str target, falls back to py_add and yields a new value.
  if (!a.is(Tag::List) || !(b.is(Tag::List) || b.is(Tag::Tuple))) return py_add(a, b);
  // Collected first, so that l += l appends a copy of l's items rather than chasing its end.
  std::vector<PyValue> extra = OV_TRY(value_iter(b));
  {
    // b is read before the write borrow is taken, so even when b is a, the read and the write
    // never overlap.
    WriteBorrow w(a.list().cell);
    std::vector<PyValue>& items = a.list().items;
    // The size check runs under the borrow, so a refused += leaves the list unchanged.
    if (items.size() + extra.size() > LIST_RESULT_MAX_ITEMS) return refuse(MSG_LIST_RESULT_TOO_LONG);
    items.insert(items.end(), std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
  }
  // The result is a new share of the same list, whose payload already holds the appended items.
  return value_clone(a);
}

PyResult py_or(const PyValue& a, const PyValue& b) {
  // Dict merges and list or set unions are tried first.
  if (HandOff<PyValue> h = container_binop(a, b, BinOp::Or); h.is_mine()) return std::move(h).take();
  const Tag ta = a.tag(), tb = b.tag();
  // bool | bool stays a bool; a bool with an int falls to the integer rules and gives an int.
  if (ta == Tag::Bool && tb == Tag::Bool) return PyValue::from_bool(a.as_bool() || b.as_bool());
  if ((ta == Tag::BigInt || tb == Tag::BigInt) && is_int_like(ta) && is_int_like(tb)) {
    mpz_class za, zb;
    mpz_class r;
    // GMP's bitwise or treats negative values as infinite two's complement, as Python does.
    mpz_ior(r.get_mpz_t(), int_of(a, za).get_mpz_t(), int_of(b, zb).get_mpz_t());
    return value_from_big_int(std::move(r));
  }
  // A bitwise or of int64 values cannot overflow, so no big-int fallback is needed.
  if (is_small_int(ta) && is_small_int(tb)) return PyValue::from_int(small_int(a) | small_int(b));
  return unsupported_operand(binop_text(BinOp::Or));
}

HandOff<PyValue> container_binop(const PyValue& a, const PyValue& b, BinOp op) {
  const Tag ta = a.tag(), tb = b.tag();
  if (ta == Tag::Dict && tb == Tag::Dict) {
    // Two dicts take part only in |. For dict - dict the answer is NOT_MINE, and the operands go
    // on to arith_general's later rules.
    if (op != BinOp::Or) return NOT_MINE;
    PyValue merged = PyValue::new_dict({});
    // a's entries go in before b's, so b is applied last; either failure is returned unchanged.
    if (Result<void> r = dict_update(merged, a); !r) return std::unexpected(std::move(r).error());
    if (Result<void> r = dict_update(merged, b); !r) return std::unexpected(std::move(r).error());
    return merged;
  }
  // Any mix of list and set is accepted for | and -, and set_of_items builds the result whatever
  // the operands' kinds.
  if (!is_list_or_set(ta) || !is_list_or_set(tb) || (op != BinOp::Or && op != BinOp::Sub)) return NOT_MINE;
  std::vector<PyValue> xs = items_of(a);
  std::vector<PyValue> ys = items_of(b);
  // Membership is a linear scan, so the work grows with the product of the sizes.
  if (xs.size() > SET_MAX_ITEMS || ys.size() > SET_MAX_ITEMS) return refuse(MSG_SET_TOO_LARGE);
  std::vector<PyValue> out;
  if (op == BinOp::Or) {
    // The union keeps every item of xs in order, then adds each item of ys that equals none of xs.
    // The difference keeps the items of xs that equal none of ys.
    out = xs;
    for (PyValue& y : ys) {
      if (!contains_equal(xs, y)) out.push_back(std::move(y));
    }
  } else {
    for (PyValue& x : xs) {
      if (!contains_equal(ys, x)) out.push_back(std::move(x));
    }
  }
  return set_of_items(std::move(out));
}

}  // namespace ov::py
