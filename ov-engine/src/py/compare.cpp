// Equality and ordering of runtime values: ==, the three-way ordering, exact comparison of
// integers, fractions and floats, mpf comparison, < and <= with their work step, sorted(),
// min() and max().
#include "ov/py/compare.h"

#include <algorithm>
#include <cmath>

#include "ov/py/context.h"
#include "ov/py/convert.h"
#include "ov/py/iter.h"
#include "ov/py/slots.h"

namespace ov::py {
namespace {

// Texts of the refusals raised below; no_nan attaches MSG_NAN or MSG_NAN_OR_NOT_A_NUMBER when an
// ordering comes back Unordered.
constexpr std::string_view MSG_LT_NOT_SUPPORTED = "'<' not supported";
constexpr std::string_view MSG_NAN = "nan";
constexpr std::string_view MSG_NAN_OR_NOT_A_NUMBER = "nan or not a number";
constexpr std::string_view MSG_EMPTY_SEQUENCE = "min() arg is an empty sequence";
constexpr std::string_view MSG_TOO_DEEP = "maximum recursion depth exceeded in comparison";

// Containers may hold themselves; nesting beyond this depth is refused rather than recursed.
// Once the limit is hit, every comparison still open in the same outermost call ends at once:
// a container that holds itself several times would otherwise be retried exponentially often.
using detail::MAX_COMPARE_DEPTH;
using detail::t_compare_depth;
using detail::t_compare_tripped;

// Counts one open comparison for its lifetime on this thread. The constructor trips the flag when
// the depth passes MAX_COMPARE_DEPTH, and ok_ is fixed at construction, so once the flag is
// tripped every guard made afterwards reports not ok until the outermost comparison unwinds. With
// the limit of 1000, the guard at depth 1001 trips. compare_guard_open in the header admits the
// inline cases only below depth 1000, which is the same point at which a new guard would trip.
class DepthGuard {
 public:
  DepthGuard() {
    if (++t_compare_depth > MAX_COMPARE_DEPTH) t_compare_tripped = true;
    ok_ = !t_compare_tripped;
  }
  // The flag is cleared only when the depth returns to 0, which happens when the outermost
  // comparison ends. Until then, siblings of a tripped branch fail at once instead of descending
  // again.
  ~DepthGuard() {
    if (--t_compare_depth == 0) t_compare_tripped = false;
  }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// Bool and Int are the 64-bit integer kinds; small_int reads a bool as 0 or 1, so True orders as
// 1.
bool is_small_int(const PyValue& v) { return v.is(Tag::Bool) || v.is(Tag::Int); }
bool is_machine_number(const PyValue& v) { return is_small_int(v) || v.is(Tag::Float); }
bool is_exact_big(const PyValue& v) { return v.is(Tag::BigInt) || v.is(Tag::Fraction); }

int64_t small_int(const PyValue& v) { return v.is(Tag::Bool) ? (v.as_bool() ? 1 : 0) : v.as_int(); }

// Uses only <, so two NaNs would come out Equal; compare_f64 screens out NaN before calling it
// with doubles.
template <class T>
Ordering three_way(const T& x, const T& y) {
  return x < y ? Ordering::Less : (y < x ? Ordering::Greater : Ordering::Equal);
}

Ordering of_sign(int c) { return c < 0 ? Ordering::Less : (c > 0 ? Ordering::Greater : Ordering::Equal); }

// Binary64 ordering; NaN on either side is unordered.
Ordering compare_f64(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return Ordering::Unordered;
  return three_way(x, y);
}

// value_to_float with a failure read as NaN.
double float_or_nan(const PyValue& v) {
  // A conversion failure becomes NaN, which makes any == false and any binary64 ordering
  // Unordered. So lt_as_floats and the float path of py_le answer false instead of raising.
  Result<double> d = value_to_float(v);
  return d ? *d : std::nan("");
}

// Compares the lengths first, then the pairs in order with value_eq, stopping at the first unequal
// pair. Nested container comparisons pass through the depth guard again.
bool items_eq(const std::vector<PyValue>& a, const std::vector<PyValue>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!value_eq(a[i], b[i])) return false;
  return true;
}

bool contains_eq(const std::vector<PyValue>& items, const PyValue& x) {
  for (const PyValue& y : items)
    if (value_eq(x, y)) return true;
  return false;
}

// a == b when a or b has a slot kind: the first such kind in SLOT_KINDS order decides.
bool slot_eq(const PyValue& a, const PyValue& b) {
  // Tries the kinds in SLOT_KINDS order and stops at the first that either operand has. If that
  // kind has no eq slot the values are unequal, even when the other operand's kind has one.
  for (Tag t : SLOT_KINDS) {
    if (!a.is(t) && !b.is(t)) continue;
    auto eq = type_slots(t).eq;
    return eq != nullptr && eq(a, b);
  }
  return false;
}

// Both cells stay read-borrowed during the scan. With equal sizes, each entry of a must match some
// entry of b on both key and value. Order does not matter, and the work grows with the product of
// the sizes.
bool dict_eq(const DictBox& a, const DictBox& b) {
  ReadBorrow ra(a.cell), rb(b.cell);
  if (a.entries.size() != b.entries.size()) return false;
  for (const DictEntry& x : a.entries) {
    bool found = false;
    for (const DictEntry& y : b.entries) {
      if (value_eq(x.key, y.key) && value_eq(x.value, y.value)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// An exact operand of exact_compare: its rational, or NaN (unordered), or a kind that has none.
enum class ExactRead { Rational, Unordered, NotANumber };

// Floats become their exact ratio; every other kind goes through value_to_rational. A kind with no
// rational value is NotANumber, which exact_compare turns into an unsupported '<'.
ExactRead read_exact(const PyValue& v, mpq_class& out) {
  if (v.is(Tag::Float)) {
    Result<mpq_class> q = float_as_integer_ratio(v.as_float());
    if (!q) return ExactRead::Unordered;  // only NaN gets here: infinities are settled first
    out = std::move(*q);
    return ExactRead::Rational;
  }
  std::optional<mpq_class> q = value_to_rational(v);
  if (!q) return ExactRead::NotANumber;
  out = std::move(*q);
  return ExactRead::Rational;
}

// Unordered becomes an Unsupported error carrying the message, and errors pass through unchanged;
// this is how value_compare never returns Unordered.
Result<Ordering> no_nan(Result<Ordering> o, std::string_view message) {
  if (o && *o == Ordering::Unordered) return unsupported(std::string(message));
  return o;
}

// Conversion failures propagate as errors; a NaN on either side is refused with 'nan' rather than
// ordered.
Result<Ordering> compare_as_floats(const PyValue& a, const PyValue& b) {
  const double x = OV_TRY(value_to_float(a));
  const double y = OV_TRY(value_to_float(b));
  return no_nan(compare_f64(x, y), MSG_NAN);
}

// Lexicographic: the first position whose elements differ under value_eq is ordered by
// value_compare. If all shared positions are equal, the shorter side is less. For example, (1, 2)
// against (1, 2, 0) gives Less.
Result<Ordering> compare_sequences(const PyValue& a, const PyValue& b) {
  std::vector<PyValue> xs = OV_TRY(value_iter(a));
  std::vector<PyValue> ys = OV_TRY(value_iter(b));
  const size_t n = std::min(xs.size(), ys.size());
  for (size_t i = 0; i < n; ++i)
    if (!value_eq(xs[i], ys[i])) return value_compare(xs[i], ys[i]);
  return three_way(xs.size(), ys.size());
}

bool lt_as_floats(const PyValue& a, const PyValue& b) {
  return compare_f64(float_or_nan(a), float_or_nan(b)) == Ordering::Less;
}

// The stable sort of py_sorted: a failed comparison counts as not Less and is remembered.
class SortLess {
 public:
  // A failed comparison overwrites any earlier one and answers false, so the sort still runs to
  // its end. py_sorted checks error() afterwards and returns the last failure instead of the list.
  bool operator()(const PyValue& x, const PyValue& y) {
    Result<Ordering> o = value_compare(x, y);
    if (!o) {
      error_ = std::move(o).error();
      return false;
    }
    return *o == Ordering::Less;
  }
  const std::optional<PyErr>& error() const { return error_; }

 private:
  std::optional<PyErr> error_;
};

constexpr size_t INSERTION_SORT_MAX = 20;

// Shifts x left only while it is strictly less than its neighbour, so an item never passes an
// equal earlier one and the sort is stable. For 0 or 1 items the loop does nothing.
void insertion_sort(std::vector<PyValue>& items, SortLess& less) {
  for (size_t i = 1; i < items.size(); ++i) {
    PyValue x = std::move(items[i]);
    size_t j = i;
    while (j > 0 && less(x, items[j - 1])) {
      items[j] = std::move(items[j - 1]);
      --j;
    }
    items[j] = std::move(x);
  }
}

// Bottom-up merge sort; on a tie the left run's item goes first, which keeps it stable.
void merge_sort(std::vector<PyValue>& items, SortLess& less) {
  const size_t n = items.size();
  // Each pass merges runs of width 1, 2, 4, and so on into buffer. Every pass writes every index,
  // because a lone last run (mid == n) is copied across by the tail loop. With n = 5 the passes
  // merge [0][1], [2][3] and [4], then [0..1][2..3] and [4], then [0..3][4].
  std::vector<PyValue> buffer(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        if (less(items[j], items[i]))
          buffer[k++] = std::move(items[j++]);
        else
          buffer[k++] = std::move(items[i++]);
      }
      while (i < mid) buffer[k++] = std::move(items[i++]);
      while (j < hi) buffer[k++] = std::move(items[j++]);
    }
    // After the swap, items holds the merged pass and buffer holds moved-from values, which the
    // next pass overwrites.
    items.swap(buffer);
  }
}

// Goes through py_lt, so each min or max comparison counts a work step and may be refused by the
// work limit.
Result<bool> lt_bool(const PyValue& a, const PyValue& b) {
  PyValue r = OV_TRY(py_lt(a, b));
  return r.as_bool();
}

}  // namespace

bool value_eq_general(const PyValue& a, const PyValue& b) {
  // Past the nesting limit equality answers false, whereas value_compare returns an error.
  DepthGuard depth;
  if (!depth.ok()) return false;
  const Tag ta = a.tag(), tb = b.tag();
  if (ta == Tag::None) return tb == Tag::None;
  // Two strs sharing one payload are equal without comparing characters.
  if (ta == Tag::Str && tb == Tag::Str) return a.same_payload(b) || a.str() == b.str();
  if (ta == Tag::List && tb == Tag::List) {
    ReadBorrow ra(a.list().cell), rb(b.list().cell);
    return items_eq(a.list().items, b.list().items);
  }
  if (ta == Tag::Tuple && tb == Tag::Tuple) return items_eq(a.tuple().items, b.tuple().items);
  // Sets are held as list boxes. They are equal when the sizes match and every element of a is
  // found in b by value_eq, a scan whose work is the product of the sizes.
  if (ta == Tag::Set && tb == Tag::Set) {
    ReadBorrow ra(a.list().cell), rb(b.list().cell);
    if (a.list().items.size() != b.list().items.size()) return false;
    for (const PyValue& x : a.list().items)
      if (!contains_eq(b.list().items, x)) return false;
    return true;
  }
  // Slot kinds are decided before dicts and numbers, so a slot kind's eq also answers when it is
  // paired with a dict or a number.
  if (has_slot_kind(ta) || has_slot_kind(tb)) return slot_eq(a, b);
  if (ta == Tag::Dict && tb == Tag::Dict) return dict_eq(a.dict(), b.dict());
  // A complex paired with anything converts both sides. When both convert, the real and imaginary
  // parts must match as binary64; otherwise the tests below go on.
  if (ta == Tag::Complex || tb == Tag::Complex) {
    std::optional<std::pair<double, double>> x = value_to_complex(a), y = value_to_complex(b);
    if (x && y) return x->first == y->first && x->second == y->second;
  }
  // A big int or Fraction on either side is compared exactly; an Unordered or failing comparison
  // counts as unequal.
  if (is_exact_big(a) || is_exact_big(b)) {
    Result<Ordering> o = exact_compare(a, b);
    return o && *o == Ordering::Equal;
  }
  if (is_machine_number(a) && is_machine_number(b)) {
    // When int_pair yields two integers they compare exactly; otherwise both are read as binary64,
    // where NaN equals nothing, not even itself.
    if (std::optional<std::pair<int64_t, int64_t>> p = int_pair(a, b)) return p->first == p->second;
    return float_or_nan(a) == float_or_nan(b);
  }
  // Any other pairing of kinds is unequal rather than an error.
  return false;
}

Result<Ordering> value_compare(const PyValue& a, const PyValue& b) {
  DepthGuard depth;
  if (!depth.ok()) return other_error(std::string(MSG_TOO_DEEP));
  const Tag ta = a.tag(), tb = b.tag();
  // The order of the cases decides mixed kinds. Two integer kinds compare exactly first, then an
  // mpf on either side goes through its slot, a Sym compares as binary64, exact kinds as
  // rationals, and machine numbers as binary64. NaN is refused on every numeric path.
  if (is_small_int(a) && is_small_int(b)) return three_way(small_int(a), small_int(b));
  if (ta == Tag::Mpf || tb == Tag::Mpf) return no_nan(value_compare_mpf(a, b), MSG_NAN_OR_NOT_A_NUMBER);
  if (ta == Tag::Sym || tb == Tag::Sym) return compare_as_floats(a, b);
  if (is_exact_big(a) || is_exact_big(b)) return no_nan(exact_compare(a, b), MSG_NAN);
  if (is_machine_number(a) && is_machine_number(b)) return compare_as_floats(a, b);
  if (ta == Tag::Str && tb == Tag::Str) return of_sign(a.str().compare(b.str()));
  // Only a list with a list or a tuple with a tuple is ordered; any other pairing, including a
  // list with a tuple, is a TypeError.
  if ((ta == Tag::List && tb == Tag::List) || (ta == Tag::Tuple && tb == Tag::Tuple)) return compare_sequences(a, b);
  return type_error(std::string(MSG_LT_NOT_SUPPORTED));
}

Result<Ordering> exact_compare(const PyValue& a, const PyValue& b) {
  // Infinities are settled before rationals are read, since an infinite float has no ratio. Any
  // exact value is below +inf and above -inf, so a big int against inf gives Less.
  if (b.is(Tag::Float) && std::isinf(b.as_float())) return b.as_float() > 0 ? Ordering::Less : Ordering::Greater;
  if (a.is(Tag::Float) && std::isinf(a.as_float())) return a.as_float() > 0 ? Ordering::Greater : Ordering::Less;
  // Two Fractions compare in place, without copies into x and y.
  if (a.is(Tag::Fraction) && b.is(Tag::Fraction)) return of_sign(cmp(a.fraction(), b.fraction()));  // in place
  mpq_class x, y;
  // Reads a, then b. A NaN float ends the comparison as Unordered, and a kind with no rational
  // ends it as an unsupported '<'.
  for (auto [v, out] : {std::pair{&a, &x}, std::pair{&b, &y}}) {
    switch (read_exact(*v, *out)) {
      case ExactRead::Rational: break;
      case ExactRead::Unordered: return Ordering::Unordered;
      case ExactRead::NotANumber: return unsupported_operand("<");
    }
  }
  return of_sign(cmp(x, y));
}

Ordering value_compare_mpf(const PyValue& a, const PyValue& b) {
  // The ordering comes from the Mpf kind's compare slot; without that slot every mpf comparison is
  // Unordered.
  auto compare = type_slots(Tag::Mpf).compare;
  if (compare == nullptr) return Ordering::Unordered;
  return compare(a, b);
}

bool set_is_subset(const ListBox& a, const ListBox& b) {
  ReadBorrow ra(a.cell), rb(b.cell);
  for (const PyValue& x : a.items)
    if (!contains_eq(b.items, x)) return false;
  return true;
}

PyResult py_lt_general(const PyValue& a, const PyValue& b) {
  // For two sets, < means proper subset: a is inside b but b is not inside a. A set paired with
  // any other kind is an unsupported '<'.
  if (a.is(Tag::Set) && b.is(Tag::Set))
    return PyValue::from_bool(set_is_subset(a.list(), b.list()) && !set_is_subset(b.list(), a.list()));
  if (a.is(Tag::Set) || b.is(Tag::Set)) return unsupported_operand("<");
  // An Unordered mpf result reads as false.
  if (a.is(Tag::Mpf) || b.is(Tag::Mpf)) return PyValue::from_bool(value_compare_mpf(a, b) == Ordering::Less);
  // A bool with a float, or a float with a bool, int or float, is ordered as binary64. Here a NaN
  // gives false instead of the refusal value_compare would raise. For example, True < 1.5 is 1.0 <
  // 1.5, which is true.
  if ((is_small_int(a) && b.is(Tag::Float)) || (a.is(Tag::Float) && is_machine_number(b)))
    return PyValue::from_bool(lt_as_floats(a, b));
  // All other pairs go through value_compare, whose errors propagate.
  Ordering o = OV_TRY(value_compare(a, b));
  return PyValue::from_bool(o == Ordering::Less);
}

PyResult py_le_general(const PyValue& a, const PyValue& b) {
  if (a.is(Tag::Set) && b.is(Tag::Set)) return PyValue::from_bool(set_is_subset(a.list(), b.list()));
  if (a.is(Tag::Set) || b.is(Tag::Set)) return unsupported_operand("<=");
  const auto plain_number = [](const PyValue& v) {
    return is_machine_number(v) || v.is(Tag::BigInt) || v.is(Tag::Mpf);
  };
  // Among machine numbers, big ints and mpfs, only pairs of integer kinds, or a big int on either
  // side, compare exactly through value_compare. The rest compare as binary64 via float_or_nan,
  // where a NaN or a failed conversion gives false. For example, True <= 0.5 is 1.0 <= 0.5, which
  // is false.
  if (plain_number(a) && plain_number(b)) {
    const bool exact =
        (is_small_int(a) && (is_small_int(b) || b.is(Tag::BigInt))) || a.is(Tag::BigInt) || b.is(Tag::BigInt);
    if (!exact) {
      const Ordering o = compare_f64(float_or_nan(a), float_or_nan(b));
      return PyValue::from_bool(o == Ordering::Less || o == Ordering::Equal);
    }
  }
  Ordering o = OV_TRY(value_compare(a, b));
  return PyValue::from_bool(o == Ordering::Less || o == Ordering::Equal);
}

PyResult py_sorted(const PyValue& iterable, bool reverse) {
  std::vector<PyValue> items = OV_TRY(value_iter(iterable));
  SortLess less;
  if (items.size() <= INSERTION_SORT_MAX)
    insertion_sort(items, less);
  else
    merge_sort(items, less);
  // A failed comparison discards the sorted items and returns the last recorded error.
  if (less.error()) return std::unexpected(*less.error());
  // reverse is applied after the stable sort, so equal items come out in the opposite of their
  // input order.
  if (reverse) std::reverse(items.begin(), items.end());
  return PyValue::new_list(std::move(items));
}

PyResult py_min_max(std::span<const PyValue> args, bool is_max) {
  if (args.empty()) return type_error(is_max ? "max() missing an argument" : "min() missing an argument");
  // With two arguments the second wins only when it is strictly better, so a tie returns the
  // first; max(1, 1.0) gives the int 1.
  if (args.size() == 2) {
    // Two arguments: the one comparison of the loop below, without a list.
    const bool better = is_max ? OV_TRY(lt_bool(args[0], args[1])) : OV_TRY(lt_bool(args[1], args[0]));
    return better ? args[1] : args[0];
  }
  std::vector<PyValue> items;
  // A single argument is iterated, and its items are the candidates.
  if (args.size() == 1)
    items = OV_TRY(value_iter(args[0]));
  else
    items = {args[0], args[1]};
  if (items.empty()) return value_error(std::string(MSG_EMPTY_SEQUENCE));
  size_t best = 0;
  // best moves only on a strict improvement, so the earliest of equal extremes is kept; max of [3,
  // 1, 3] returns the item at index 0.
  for (size_t i = 1; i < items.size(); ++i) {
    const bool better = is_max ? OV_TRY(lt_bool(items[best], items[i])) : OV_TRY(lt_bool(items[i], items[best]));
    if (better) best = i;
  }
  return std::move(items[best]);
}

PyResult py_min_max_key(const PyValue& iterable, const PyValue& key) {
  std::vector<PyValue> items = OV_TRY(value_iter(iterable));
  if (items.empty()) return value_error(std::string(MSG_EMPTY_SEQUENCE));
  // The emptiness test comes before the callable test, so an empty iterable reports the
  // empty-sequence error whatever the key is.
  if (!key.is(Tag::Function)) return type_error("object is not callable");
  size_t best = 0;
  // The key is called once per item, in order, each time with a one-item span into items. An item
  // replaces the best when the best key is less than its key, so the first of equal keys stays.
  PyValue best_key = OV_TRY(py_call(key, std::span<const PyValue>(&items[0], 1)));
  for (size_t i = 1; i < items.size(); ++i) {
    PyValue k = OV_TRY(py_call(key, std::span<const PyValue>(&items[i], 1)));
    if (OV_TRY(lt_bool(best_key, k))) {
      best = i;
      best_key = std::move(k);
    }
  }
  return std::move(items[best]);
}

}  // namespace ov::py
