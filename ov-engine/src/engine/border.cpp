// The engine's border with the runtime: coerced inputs to values, values to JSON, and the
// dict and Fraction helpers procedures use at that border (in the runtime's namespace).
#include "ov/engine/border.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <variant>

#include "ov/num/number_text.h"
#include "ov/py/convert.h"
#include "ov/py/text.h"
#include "ov/pyfrac/fraction_text.h"
#include "ov/pympf/mpf.h"
#include "ov/sym/sym_api.h"

namespace ov::py {

namespace {

// The TypeError text that fraction_new gives when its single argument has a kind it cannot read.
constexpr std::string_view MSG_FRACTION_ARGUMENT = "argument should be a string or a Rational instance";

// Dicts at least this long find repeated key texts through a hash index instead of a scan.
constexpr size_t DICT_INDEX_FROM = 16;

// Merges the lambdas given to it into one visitor, so that std::visit in value_from_input calls
// the lambda whose parameter matches the InputArg alternative held.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;  // clang 16 has no aggregate deduction for this

// An edge becomes (from, to) when it has no weight and (from, to, weight) with a float weight when
// it has one.
PyValue edge_value(const engine::Edge& e) {
  std::vector<PyValue> items;
  items.reserve(3);
  items.push_back(PyValue::new_str(e.from));
  items.push_back(PyValue::new_str(e.to));
  if (e.weight) items.push_back(PyValue::from_float(*e.weight));
  return PyValue::new_tuple(std::move(items));
}

// JSON has no literal for NaN or the infinities, so they become null.
json::Value float_json(double x) {
  if (!std::isfinite(x)) return json::Value::null();
  return json::Value::from_f64(x + 0.0);  // -0.0 + 0.0 is +0.0
}

// The big int's decimal text read as a JSON number: an integer literal while it fits 64 bits,
// else the nearest binary64, else (too many digits, or beyond the binary64 range) null.
json::Value big_int_json(const mpz_class& z) {
  // The decimal text can fail to form (the message above calls it too many digits); that gives
  // null.
  Result<std::string> text = num::big_int_to_decimal(z);
  if (!text) return json::Value::null();
  json::Value number = json::Value::from_number_text(std::move(*text));
  // A value that fits either i64 or u64 stays an exact integer literal, so 2^64 - 1 keeps all its
  // digits instead of rounding to a binary64.
  if (number.as_i64() || number.as_u64()) return number;
  std::optional<double> x = number.as_f64();
  if (!x) return json::Value::null();
  return float_json(*x);
}

// The lookup answers nothing for every symbol; the number is used only when the expression also
// has no free symbols, so an expression in x prints as text rather than relying on evaluation
// failing.
json::Value sym_json(const sym::SymExpr& e) {
  auto knows_no_symbol = [](std::string_view) -> std::optional<double> { return std::nullopt; };
  std::optional<double> x = sym::expr_eval_f64(e, knows_no_symbol);
  if (x && sym::expr_free_symbols(e).empty()) return float_json(*x);
  return json::Value::from_string(sym::expr_print(e));
}

// Declared ahead because items_json and dict_json call back into it for nested values.
json::Value to_json(const PyValue& v, size_t depth);

// Containers the current conversion may still open; reset by each public entry.
thread_local size_t t_containers_left = 0;

// Each item is converted at the depth the caller passes, which is already one deeper than the
// container.
json::Value::Array items_json(std::span<const PyValue> items, size_t depth) {
  json::Value::Array out;
  out.reserve(items.size());
  for (const PyValue& item : items) out.push_back(to_json(item, depth));
  return out;
}

// Keys become their str() texts, so the int key 1 and the str key "1" collide: the later value
// replaces the earlier one in its first position, and the key order stays that of first
// appearance. The read borrow is held while every entry is converted.
json::Value dict_json(const DictBox& dict, size_t depth) {
  ReadBorrow borrow(dict.cell);
  json::Value::Object members;
  members.reserve(dict.entries.size());
  std::unordered_map<std::string, size_t> index;
  // Below 16 entries a linear scan of the members built so far is cheap; from 16 on, a map from
  // key text to member position avoids the quadratic scan.
  const bool indexed = dict.entries.size() >= DICT_INDEX_FROM;
  for (const DictEntry& entry : dict.entries) {
    std::string key = value_str(entry.key);
    json::Value value = to_json(entry.value, depth);
    if (indexed) {
      // Positions stay valid because members are only appended, never removed or reordered.
      auto [at, added] = index.try_emplace(key, members.size());
      if (!added) {
        members[at->second].second = std::move(value);
        continue;
      }
    } else {
      auto same = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; });
      if (same != members.end()) {
        same->second = std::move(value);
        continue;
      }
    }
    members.emplace_back(std::move(key), std::move(value));
  }
  return json::Value::from_object(std::move(members));
}

// Scalars are answered in the first switch without touching the limits; only the four container
// tags fall through to the depth and budget checks.
json::Value to_json(const PyValue& v, size_t depth) {
  switch (v.tag()) {
    case Tag::None:
    case Tag::Function:
    case Tag::Pattern:
    case Tag::Match: return json::Value::null();
    case Tag::Bool: return json::Value::from_bool(v.as_bool());
    case Tag::Int: return json::Value::from_i64(v.as_int());
    case Tag::BigInt: return big_int_json(v.big_int());
    case Tag::Float: return float_json(v.as_float());
    case Tag::Complex: {
      json::Value::Object parts;
      parts.emplace_back("re", float_json(v.re()));
      parts.emplace_back("im", float_json(v.im()));
      return json::Value::from_object(std::move(parts));
    }
    // When value_to_float fails for a fraction, the result is null rather than an error.
    case Tag::Fraction: {
      Result<double> x = value_to_float(v);
      return x ? float_json(*x) : json::Value::null();
    }
    case Tag::Str: return json::Value::from_string(std::string(v.str()));
    case Tag::Mpf: return float_json(pympf::mpf_to_f64(pympf::mpf_of(v)));
    case Tag::Sym: return sym_json(v.box_as<sym::SymBox>().expr);
    case Tag::Poly: return json::Value::from_string(sym::expr_print(sym::poly_to_expr(v.box_as<sym::PolyBox>().poly)));
    case Tag::List:
    case Tag::Set:
    case Tag::Tuple:
    case Tag::Dict: break;
  }
  // Both limits are checked before anything is spent, so a container over either limit becomes
  // null and uses up no budget.
  if (depth >= MAX_JSON_NESTING || t_containers_left == 0) return json::Value::null();
  // One unit per container opened, empty or not, taken from the thread-local budget that the whole
  // conversion shares.
  --t_containers_left;
  switch (v.tag()) {
    case Tag::List:
    case Tag::Set: {
      const ListBox& list = v.list();
      // Sets share ListBox with lists and come out as JSON arrays in their stored order; the read
      // borrow is held while the items are converted.
      ReadBorrow borrow(list.cell);
      return json::Value::from_array(items_json(list.items, depth + 1));
    }
    case Tag::Tuple: return json::Value::from_array(items_json(v.tuple().items, depth + 1));
    case Tag::Dict: return dict_json(v.dict(), depth + 1);
    // Unreachable while the first switch returns for every non-container tag.
    default: internal_failure("value_to_json: a value with an unknown tag");
  }
}

}  // namespace

// Each InputArg alternative maps to one runtime value; a matrix becomes a list of float lists, one
// per row.
PyValue value_from_input(const engine::InputArg& arg) {
  return std::visit(Overloaded{
                        [](const engine::InputArg::Number& n) { return PyValue::from_float(n.value); },
                        [](const engine::InputArg::Integer& n) { return PyValue::from_int(n.value); },
                        [](const engine::InputArg::Text& t) { return PyValue::new_str(t.value); },
                        [](const engine::InputArg::Boolean& b) { return PyValue::from_bool(b.value); },
                        [](const engine::InputArg::Vector& xs) { return PyValue::new_float_list(xs.values); },
                        [](const engine::InputArg::Matrix& m) {
                          std::vector<PyValue> rows;
                          rows.reserve(m.rows.size());
                          for (const std::vector<double>& row : m.rows) rows.push_back(PyValue::new_float_list(row));
                          return PyValue::new_list(std::move(rows));
                        },
                        [](const engine::InputArg::Edges& es) {
                          std::vector<PyValue> edges;
                          edges.reserve(es.edges.size());
                          for (const engine::Edge& e : es.edges) edges.push_back(edge_value(e));
                          return PyValue::new_list(std::move(edges));
                        },
                    },
                    arg.value);
}

// Resetting the budget here keeps one conversion's use from shrinking the next one on the same
// thread.
json::Value value_to_json(const PyValue& v) {
  t_containers_left = MAX_JSON_CONTAINERS;
  return to_json(v, 0);
}

// Linear scan that stops at the first str key with equal text; any later duplicate stays in the
// dict, and erase shifts the entries after it down one place.
std::optional<PyValue> dict_remove_str(std::vector<DictEntry>& entries, std::string_view key) {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->key.is(Tag::Str) && it->key.str() == key) {
      PyValue value = std::move(it->value);
      entries.erase(it);
      return value;
    }
  }
  return std::nullopt;
}

// With two arguments both must be rational; Fraction(1, 2) gives 1/2, and a zero denominator is
// refused only after both arguments are read.
PyResult fraction_new(std::span<const PyValue> args) {
  if (args.size() == 2) {
    std::optional<mpq_class> num = value_to_rational(args[0]);
    if (!num) return unsupported_operand("Fraction");
    std::optional<mpq_class> den = value_to_rational(args[1]);
    if (!den) return unsupported_operand("Fraction");
    if (sgn(*den) == 0) return zero_division();
    return PyValue::new_fraction(*num / *den);
  }
  // Fraction() with no arguments is 0.
  if (args.empty()) return PyValue::new_fraction(mpq_class(0));
  // With one argument, or with three or more, only the first is read.
  const PyValue& x = args[0];
  switch (x.tag()) {
    // float_as_integer_ratio gives the float's exact binary value, so Fraction(0.1) is not 1/10;
    // its failure is passed on by OV_TRY.
    case Tag::Float: return PyValue::new_fraction(OV_TRY(float_as_integer_ratio(x.as_float())));
    case Tag::Str: return PyValue::new_fraction(OV_TRY(pyfrac::fraction_from_text(x.str())));
    case Tag::Bool:
    case Tag::Int:
    case Tag::BigInt:
    // The result of value_to_rational is used without a check, so it must answer for these four
    // tags.
    case Tag::Fraction: return PyValue::new_fraction(*value_to_rational(x));
    default: return type_error(std::string(MSG_FRACTION_ARGUMENT));
  }
}

}  // namespace ov::py
