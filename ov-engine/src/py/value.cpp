// Constructors of shared runtime values, type names and calls of function values.
#include "ov/py/value.h"

#include <memory>
#include <utility>

namespace ov::py {

// Int and BigInt share the name "int", so a message never shows the inner split between the two.
std::string_view tag_type_name(Tag tag) {
  switch (tag) {
    case Tag::None: return "NoneType";
    case Tag::Bool: return "bool";
    case Tag::Int:
    case Tag::BigInt: return "int";
    case Tag::Float: return "float";
    case Tag::Complex: return "complex";
    case Tag::Fraction: return "Fraction";
    case Tag::Str: return "str";
    case Tag::List: return "list";
    case Tag::Tuple: return "tuple";
    case Tag::Dict: return "dict";
    case Tag::Set: return "set";
    case Tag::Function: return "function";
    case Tag::Pattern: return "re.Pattern";
    case Tag::Match: return "re.Match";
    case Tag::Sym: return "Expr";
    case Tag::Poly: return "Poly";
    case Tag::Mpf: return "mpf";
  }
  // Reached only for a tag outside the enumeration.
  return "object";
}

PyValue PyValue::new_str(std::string_view text) {
  // The text is copied straight into the payload, with no string on the way.
  auto box = std::make_unique<StrBox>();
  box->text.assign(text.data(), text.size());
  // The unique_ptr is released only after the copy succeeds, so a throwing assign frees the box
  // instead of leaking it.
  PyValue v = from_box(Tag::Str, box.release());
  // Set after from_box, which zeroes len; str() builds its view from this length and not from the
  // string's size.
  v.u_.box.len = text.size();
  return v;
}

PyValue PyValue::new_str_owned(std::string text) {
  auto* box = new StrBox;
  // The string is moved in, so its bytes are not copied.
  box->text = std::move(text);
  PyValue v = from_box(Tag::Str, box);
  v.u_.box.len = box->text.size();
  return v;
}

PyValue PyValue::new_list(std::vector<PyValue> items) {
  auto* box = new ListBox;
  box->items = std::move(items);
  return from_box(Tag::List, box);
}

PyValue PyValue::new_set(std::vector<PyValue> items) {
  auto* box = new ListBox;
  box->items = std::move(items);
  return from_box(Tag::Set, box);
}

PyValue PyValue::new_tuple(std::vector<PyValue> items) {
  auto* box = new TupleBox;
  box->items = std::move(items);
  return from_box(Tag::Tuple, box);
}

PyValue PyValue::new_dict(std::vector<DictEntry> entries) {
  auto* box = new DictBox;
  box->entries = std::move(entries);
  return from_box(Tag::Dict, box);
}

PyValue PyValue::new_float_list(std::span<const double> xs) {
  std::vector<PyValue> items;
  items.reserve(xs.size());
  for (double x : xs) items.push_back(from_float(x));
  return new_list(std::move(items));
}

PyValue PyValue::new_fraction(mpq_class q) {
  // Stored in lowest terms, so 2/4 becomes 1/2 and later repr, str and comparisons see one form
  // per value.
  q.canonicalize();
  auto* box = new FractionBox;
  box->value = std::move(q);
  return from_box(Tag::Fraction, box);
}

PyValue PyValue::new_function(std::function<Result<PyValue>(std::span<const PyValue>)> call) {
  auto* box = new FunctionBox;
  box->call = std::move(call);
  return from_box(Tag::Function, box);
}

PyValue PyValue::new_big_int_unnormalised(mpz_class z) {
  auto* box = new BigIntBox;
  // No check is made here that the value is too large for an Int payload.
  box->value = std::move(z);
  return from_box(Tag::BigInt, box);
}

PyResult py_call(const PyValue& fn, std::span<const PyValue> args) {
  // Errors raised inside the function come back to the caller unchanged.
  if (!fn.is(Tag::Function)) return type_error("object is not callable");
  return fn.function().call(args);
}

}  // namespace ov::py
