// Reading the model definition JSON into a Pack: lenient field readers, the expression-node
// reader, and the few structural faults that stop a load.
#include "ov/engine/pack.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <system_error>

#include "ov/engine/outcome.h"
#include "ov/num/number_text.h"

namespace ov::engine {
namespace {

// Model definitions nest expression trees inside records; the default depth of the reader is
// too shallow for deep trees, and this bound still keeps the recursion of both readers small.
constexpr size_t MAX_DEFINITION_DEPTH = 512;

// Wraps a message so that it converts to the error side of any LoadResult, whatever its value
// type.
std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

// A JSON number whose literal reads as a finite binary64.
std::optional<double> finite_number(const json::Value* v) {
  // Takes a pointer so that a member() result can be passed straight in; a missing member, a
  // non-number, an unreadable literal, or an infinite or NaN value all give none.
  if (v == nullptr || !v->is_number()) return std::nullopt;
  std::optional<double> x = v->as_f64();
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

// An object's members with each repeated key counted once: at its first position, with its
// last value (the reading every lookup in this file agrees with).
std::vector<std::pair<const std::string*, const json::Value*>> unique_members(const json::Value& obj) {
  // `position` maps each key to its slot in `out`, and its string_view keys point at the names
  // inside `obj`. The returned pointers are valid only while `obj` lives unchanged. For example
  // {"a":1,"b":2,"a":3} gives [(a,3),(b,2)].
  std::vector<std::pair<const std::string*, const json::Value*>> out;
  std::unordered_map<std::string_view, size_t> position;
  for (const json::Value::Member& m : obj.as_object()) {
    auto [it, inserted] = position.try_emplace(m.first, out.size());
    if (inserted) {
      out.emplace_back(&m.first, &m.second);
    } else {
      out[it->second].second = &m.second;
    }
  }
  return out;
}

// Only a JSON boolean counts: a string "true" or the number 1 gives the fallback.
bool flag_field(const json::Value& value, std::string_view key, bool fallback) {
  const json::Value* v = member(value, key);
  return v != nullptr && v->is_bool() ? v->as_bool() : fallback;
}

// The static null gives a missing key a reference that outlives the call, so array_field and
// node_field can handle a missing key the same way as an explicit null.
const json::Value& member_or_null(const json::Value& value, std::string_view key) {
  static const json::Value NULL_VALUE;
  const json::Value* v = member(value, key);
  return v ? *v : NULL_VALUE;
}

std::string string_or_empty(const json::Value& v) { return v.is_string() ? v.as_string() : std::string(); }

// A missing key reaches read_expr_node as null and fails with "an expression node must be an
// object", so a required lhs, rhs, diff or form that is absent stops the load.
LoadResult<ExprNode> node_field(const json::Value& value, std::string_view key) {
  return read_expr_node(member_or_null(value, key));
}

// Shortest digits laid out without an exponent: "2" for 2.0, "0.001" for 1e-3.
std::string positional_text(double x) {
  char buf[64];
  // to_chars without a precision gives the shortest digits that round-trip, and scientific form
  // always carries an exponent, for example "1.25e+01" for 12.5.
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  bool negative = !sci.empty() && sci[0] == '-';
  if (negative) sci.remove_prefix(1);
  size_t e_pos = sci.find('e');
  std::string_view mantissa = sci.substr(0, e_pos);
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_pos + 1);
  if (!exp_text.empty() && exp_text[0] == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits.push_back(c);
  // Both 0.0 and -0.0 print as "0e+00", so their single digit is "0".
  if (digits == "0") return negative ? "-0" : "0";
  std::string out = negative ? "-" : "";
  // Traces: 12.5 gives digits "125" and point 2, so "12.5"; 1500 gives digits "15" and point 4, so
  // "1500"; 1e-3 gives point -2, so "0.001".
  int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(point));
    out += '.';
    out += digits.substr(static_cast<size_t>(point));
  }
  return out;
}

// Lookup is case-sensitive, so "Abs" must be capitalised and "abs" fails as unsupported. LambertW
// is missing from the table because read_call handles it first.
std::optional<NodeFunc> function_named(std::string_view name) {
  static constexpr std::pair<std::string_view, NodeFunc> TABLE[] = {
      {"sin", NodeFunc::Sin},   {"cos", NodeFunc::Cos},     {"tan", NodeFunc::Tan}, {"asin", NodeFunc::Asin},
      {"acos", NodeFunc::Acos}, {"atan", NodeFunc::Atan},   {"exp", NodeFunc::Exp}, {"expm1", NodeFunc::Expm1},
      {"log", NodeFunc::Log},   {"log1p", NodeFunc::Log1p}, {"Abs", NodeFunc::Abs}, {"sinh", NodeFunc::Sinh},
      {"cosh", NodeFunc::Cosh}, {"tanh", NodeFunc::Tanh},
  };
  for (const auto& [n, f] : TABLE)
    if (n == name) return f;
  return std::nullopt;
}

// Elements 0 and 1 of a "q" or "c" array, each 0 unless a finite number. Fewer than two
// elements have no reading and fail.
std::optional<std::pair<double, double>> number_pair(const json::Value& arr, double fallback0, double fallback1) {
  // Elements after the second are ignored. For "q", [3,"x"] reads as (3,1); for "c", [2] fails
  // because it has only one element.
  const json::Value::Array& items = arr.as_array();
  if (items.size() < 2) return std::nullopt;
  return std::pair{finite_number(&items[0]).value_or(fallback0), finite_number(&items[1]).value_or(fallback1)};
}

LoadResult<ExprNode> read_call(const json::Value& value) {
  // Both "f" and "a" must be present. The name is checked before any argument is read, so an
  // unknown function is reported ahead of a bad argument.
  const json::Value* f = member(value, "f");
  const json::Value* a = member(value, "a");
  if (f == nullptr || a == nullptr) return fail("unknown expression node");
  if (!f->is_string()) return fail("unsupported function ");
  const std::string& name = f->as_string();
  NodeFunc func;
  if (name == "LambertW") {
    const json::Value::Array& args = a->as_array();
    // One or two arguments are accepted. A second argument must be an object whose "n" is a finite
    // number: 0 keeps the principal branch, -1 selects the lower one, and any other value, such as
    // 1, fails with "unsupported LambertW branch 1".
    if (!a->is_array() || args.empty() || args.size() > 2) return fail("bad LambertW arguments");
    func = NodeFunc::LambertW;
    if (args.size() == 2) {
      const std::optional<double> read = args[1].is_object() ? finite_number(member(args[1], "n")) : std::nullopt;
      if (!read) return fail("bad LambertW branch");
      const double branch = *read;
      if (branch == -1.0) {
        func = NodeFunc::LambertWLower;
      } else if (branch != 0.0) {
        return fail("unsupported LambertW branch " + positional_text(branch));
      }
    }
  } else {
    std::optional<NodeFunc> known = function_named(name);
    if (!known) return fail("unsupported function " + name);
    func = *known;
  }
  // Every element of "a" is read as an expression here, the branch object included, so a
  // two-argument LambertW Call also carries the branch as a number node.
  std::vector<ExprNode> args = OV_TRY_LOAD(read_expr_list(value, "a"));
  return ExprNode{ExprNode::Call{func, std::move(args)}};
}

// An integer literal that fits int64 keeps its exact digits as text: 9007199254740993 is stored as
// the double 9007199254740992, but its text stays "9007199254740993". Other numbers, including
// integer literals outside int64, get the text of their double.
std::optional<Bound> bound_field(const json::Value& value, std::string_view key) {
  const json::Value* v = member(value, key);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  if (v->number_is_integer_literal()) {
    if (std::optional<int64_t> i = v->as_i64()) {
      return Bound{static_cast<double>(*i), num::decimal_text(*i)};
    }
  }
  std::optional<double> x = finite_number(v);
  if (!x) return std::nullopt;
  return Bound{*x, num::float_repr(*x)};
}

// Accepts only integer literals. A literal whose text starts with '-' gives none, even -0; as_u64
// decides what happens to values beyond its range.
std::optional<uint64_t> count_field(const json::Value& value, std::string_view key) {
  const json::Value* v = member(value, key);
  if (v == nullptr || !v->is_number() || !v->number_is_integer_literal()) return std::nullopt;
  if (!v->number_text().empty() && v->number_text()[0] == '-') return std::nullopt;
  return v->as_u64();
}

// parse_input_type and input_type_name index this table by InputType's value, so its order must
// match the enum's order.
constexpr std::string_view INPUT_TYPE_NAMES[] = {"number",  "text",   "choice", "boolean",
                                                 "integer", "vector", "matrix", "edges"};

// Indexed by CompareOp's value in both directions, like the input type names.
constexpr std::string_view COMPARE_OP_NAMES[] = {"<", ">", "<=", ">=", "==", "!="};

// A missing "type" reads as number, while an unknown one fails the whole load with a message that
// names the symbol. "required" is true unless it is the boolean false.
LoadResult<InputSpec> read_input(const json::Value& v) {
  InputSpec in;
  in.symbol = text_field(v, "symbol");
  in.kind = text_field(v, "kind");
  in.meaning = text_field(v, "meaning");
  in.required = flag_field(v, "required", true);
  const std::string type = text_field(v, "type");
  std::optional<InputType> parsed = parse_input_type(type);
  if (!parsed) return std::unexpected("input " + in.symbol + ": unknown input type '" + type + "'");
  in.type = *parsed;
  in.choices = text_list_field(v, "choices");
  in.min = bound_field(v, "min");
  in.max = bound_field(v, "max");
  in.min_length = count_field(v, "min_length");
  in.max_length = count_field(v, "max_length");
  return in;
}

LoadResult<OutputSpec> read_output(const json::Value& v) {
  OutputSpec out;
  const json::Value* expr = member(v, "expr");
  // An absent or null "expr" leaves out.expr at its default; any other value must read as a valid
  // node.
  if (expr != nullptr && !expr->is_null()) out.expr = OV_TRY_LOAD(read_expr_node(*expr));
  out.symbol = text_field(v, "symbol");
  out.kind = text_field(v, "kind");
  out.meaning = text_field(v, "meaning");
  return out;
}

const json::Value::Array& array_field(const json::Value& v, std::string_view key) {
  return member_or_null(v, key).as_array();
}

// Inputs, outputs, conditions and equations are read in that order, so the first failure found
// follows this order. Text fields that are missing or not strings become empty.
LoadResult<Procedure> read_procedure(const json::Value& v) {
  Procedure p;
  p.inputs.reserve(array_field(v, "inputs").size());
  p.outputs.reserve(array_field(v, "outputs").size());
  for (const json::Value& in : array_field(v, "inputs")) p.inputs.push_back(OV_TRY_LOAD(read_input(in)));
  for (const json::Value& out : array_field(v, "outputs")) p.outputs.push_back(OV_TRY_LOAD(read_output(out)));
  for (const json::Value& c : array_field(v, "conditions")) {
    std::string text = text_field(c, "text");
    // The diff is read before the operator is checked, so a bad diff node is reported ahead of an
    // unknown operator.
    ExprNode diff = OV_TRY_LOAD(node_field(c, "diff"));
    const std::string op_text = text_field(c, "op");
    std::optional<CompareOp> op = parse_compare_op(op_text);
    if (!op) return fail("condition '" + text + "': unknown operator '" + op_text + "'");
    p.conditions.push_back(Condition{std::move(text), std::move(diff), *op});
  }
  for (const json::Value& e : array_field(v, "equations")) {
    ExprNode lhs = OV_TRY_LOAD(node_field(e, "lhs"));
    ExprNode rhs = OV_TRY_LOAD(node_field(e, "rhs"));
    p.equations.push_back(Equation{std::move(lhs), std::move(rhs)});
  }
  p.key = text_field(v, "key");
  p.name = text_field(v, "name");
  p.method = text_field(v, "method");
  p.primary = text_field(v, "primary");
  p.assumptions = text_list_field(v, "assumptions");
  p.structured_example = text_field(v, "structured_example");
  p.native = flag_field(v, "native", false);
  p.topic = text_field(v, "topic");
  p.keywords = text_list_field(v, "keywords");
  p.templates = text_list_field(v, "templates");
  p.questions = text_list_field(v, "questions");
  return p;
}

// A default's "value" text is read the way the definition's producer wrote floats: trimmed,
// then a plain floating-point literal (no digit separators).
LoadResult<double> default_value_text(std::string_view text) {
  // Examples: " 2.5 " reads as 2.5, an all-blank text fails as empty, and "1_000" fails even if
  // parse_float_text would accept it.
  std::string_view t = num::trim_white_space(text);
  if (t.empty()) return fail("cannot parse float from empty string");
  if (t.find('_') != std::string_view::npos) return fail("invalid float literal");
  std::optional<double> x = num::parse_float_text(t);
  if (!x) return fail("invalid float literal");
  return *x;
}

LoadResult<RelationSymbol> read_relation_symbol(const json::Value& symbols, const std::string& name,
                                                const std::string& relation_key) {
  // Symbols are read by the names in "order"; a name missing from "symbols" fails the load.
  const json::Value* sym = member(symbols, name);
  if (sym == nullptr) return fail(relation_key + ": symbol " + name + " is listed in order but not in symbols");
  RelationSymbol rs;
  rs.name = name;
  const json::Value* def = member(*sym, "default");
  // A "default" that is not an object is ignored. Inside one, a numeric value that is not finite
  // (for example 1e999) becomes 0.0, a string goes through default_value_text, and a missing value
  // or one of any other type fails.
  if (def != nullptr && def->is_object()) {
    SymbolDefault d;
    const json::Value* value = member(*def, "value");
    if (value != nullptr && value->is_number()) {
      d.value = finite_number(value).value_or(0.0);
    } else if (value != nullptr && value->is_string()) {
      d.value = OV_TRY_LOAD(default_value_text(value->as_string()));
    } else {
      return fail(relation_key + ": bad default");
    }
    d.unit = text_field(*def, "unit");
    if (const json::Value* a = member(*def, "assumption"); a != nullptr && a->is_string())
      d.assumption = a->as_string();
    d.unless = text_list_field(*def, "unless");
    rs.default_value = std::move(d);
  }
  // An empty or missing role or sign leaves the field at its default instead of storing an empty
  // text.
  if (std::string role = text_field(*sym, "role"); !role.empty()) rs.role = std::move(role);
  if (std::string sign = text_field(*sym, "sign"); !sign.empty()) rs.sign = std::move(sign);
  rs.kind = text_field(*sym, "kind");
  rs.desc = text_field(*sym, "desc");
  return rs;
}

LoadResult<RelationForm> read_relation_form(const json::Value& v) {
  RelationForm f;
  // "alt" and "variants" are optional and read only when they have the right JSON type. form,
  // terms and bounded_terms are required.
  if (const json::Value* alt = member(v, "alt"); alt != nullptr && alt->is_object())
    f.alt = OV_TRY_LOAD(read_expr_node(*alt));
  if (const json::Value* variants = member(v, "variants"); variants != nullptr && variants->is_array())
    f.variants = OV_TRY_LOAD(read_expr_items(variants->as_array()));
  f.form = OV_TRY_LOAD(node_field(v, "form"));
  f.terms = OV_TRY_LOAD(read_expr_array(v, "terms"));
  f.bounded_terms = OV_TRY_LOAD(read_expr_array(v, "bounded_terms"));
  return f;
}

LoadResult<Relation> read_relation(const json::Value& v) {
  Relation r;
  const std::string relation_key = text_field(v, "key");
  const json::Value* symbols = member(v, "symbols");
  if (symbols == nullptr || !symbols->is_object()) return fail("no symbols");
  for (const std::string& name : text_list_field(v, "order"))
    r.symbols.push_back(OV_TRY_LOAD(read_relation_symbol(*symbols, name, relation_key)));
  const json::Value* forms = member(v, "forms");
  if (forms == nullptr || !forms->is_object()) return fail("no forms");
  // Duplicate form names collapse to their last value through unique_members; every value must be
  // an array.
  for (const auto& [name, list] : unique_members(*forms)) {
    if (!list->is_array()) return fail("bad forms");
    std::vector<RelationForm> read;
    for (const json::Value& f : list->as_array()) read.push_back(OV_TRY_LOAD(read_relation_form(f)));
    r.forms.insert_or_assign(*name, std::move(read));
  }
  r.key = relation_key;
  r.name = text_field(v, "name");
  r.equation = text_field(v, "equation");
  r.lhs = text_field(v, "lhs");
  r.assumptions = text_list_field(v, "assumptions");
  r.requires_list = text_list_field(v, "requires");
  r.excludes = text_list_field(v, "excludes");
  r.dimensions_consistent = flag_field(v, "dimensions_consistent", false);
  r.residual_terms = OV_TRY_LOAD(read_expr_array(v, "residual_terms"));
  r.residual_bounded = OV_TRY_LOAD(read_expr_array(v, "residual_bounded"));
  r.family = text_field(v, "family");
  r.examples = text_list_field(v, "examples");
  return r;
}

LoadResult<Kind> read_kind(const std::string& name, const json::Value& v) {
  Kind k;
  k.name = name;
  std::vector<std::string> dim = text_list_field(v, "dim");
  // Entries beyond DIM_COUNT are ignored, and missing ones keep their default. text_list_field
  // drops non-string items, so a list [1,"2"] puts "2" at position 0.
  for (size_t i = 0; i < dim.size() && i < DIM_COUNT; ++i) {
    std::optional<Rational> e = parse_rational(dim[i]);
    if (!e) return fail("bad dimension of " + name);
    k.dim.exps[i] = *e;
  }
  k.unit = text_field(v, "unit");
  k.difference = flag_field(v, "difference", false);
  return k;
}

}  // namespace

std::optional<InputType> parse_input_type(std::string_view text) {
  // An empty text gives Number, matching a missing "type" field.
  if (text.empty()) return InputType::Number;
  for (size_t i = 0; i < std::size(INPUT_TYPE_NAMES); ++i)
    if (INPUT_TYPE_NAMES[i] == text) return static_cast<InputType>(i);
  return std::nullopt;
}

std::string_view input_type_name(InputType type) { return INPUT_TYPE_NAMES[static_cast<size_t>(type)]; }

std::optional<CompareOp> parse_compare_op(std::string_view text) {
  for (size_t i = 0; i < std::size(COMPARE_OP_NAMES); ++i)
    if (COMPARE_OP_NAMES[i] == text) return static_cast<CompareOp>(i);
  return std::nullopt;
}

std::string_view compare_op_name(CompareOp op) { return COMPARE_OP_NAMES[static_cast<size_t>(op)]; }

// find_last makes a repeated key read as its last value, which is the same reading unique_members
// uses.
const json::Value* member(const json::Value& value, std::string_view key) { return value.find_last(key); }

// The last member named `key` of an object, as member finds it, for moving out of a document.
static json::Value* member_to_take(json::Value& value, std::string_view key) {
  // Matches member's rule for repeated keys by keeping the last hit of a full scan; a non-object
  // gives nullptr.
  if (!value.is_object()) return nullptr;
  json::Value* found = nullptr;
  for (auto& [name, v] : value.as_object())
    if (name == key) found = &v;
  return found;
}

std::string text_field(const json::Value& value, std::string_view key) {
  const json::Value* v = member(value, key);
  // A missing key and a non-string value both give "", so callers cannot tell either from an empty
  // string.
  return v != nullptr && v->is_string() ? v->as_string() : std::string();
}

std::vector<std::string> text_list_field(const json::Value& value, std::string_view key) {
  std::vector<std::string> out;
  const json::Value* v = member(value, key);
  if (v == nullptr) return out;
  // Non-string items are dropped without error.
  for (const json::Value& item : v->as_array())
    if (item.is_string()) out.push_back(item.as_string());
  return out;
}

LoadResult<std::vector<ExprNode>> read_expr_items(const json::Value::Array& items) {
  std::vector<ExprNode> out;
  out.reserve(items.size());
  for (const json::Value& item : items) out.push_back(OV_TRY_LOAD(read_expr_node(item)));
  return out;
}

LoadResult<std::vector<ExprNode>> read_expr_list(const json::Value& value, std::string_view key) {
  const json::Value* v = member(value, key);
  if (v == nullptr || !v->is_array()) return fail("bad list");
  return read_expr_items(v->as_array());
}

LoadResult<std::vector<ExprNode>> read_expr_array(const json::Value& value, std::string_view key) {
  const json::Value* v = member(value, key);
  // Same as read_expr_list except for the failure message.
  if (v == nullptr || !v->is_array()) return fail("expected a list");
  return read_expr_items(v->as_array());
}

LoadResult<ExprNode> read_expr_node(const json::Value& value) {
  // Keys are tested in a fixed order and the first one present wins: n, k, q, c, s, +, *, ^, then
  // a call. So {"s":"x","n":2} reads as the number 2. "k" and "q" count only when they are a
  // string and an array; otherwise the node falls through to the later keys.
  if (!value.is_object()) return fail("an expression node must be an object");
  if (const json::Value* n = member(value, "n")) {
    std::optional<double> x = finite_number(n);
    if (!x) return fail("bad number");
    return ExprNode{ExprNode::Num{*x}};
  }
  if (const json::Value* k = member(value, "k"); k != nullptr && k->is_string()) {
    if (k->as_string() == "e") return ExprNode{ExprNode::Num{2.718281828459045}};
    if (k->as_string() == "pi") return ExprNode{ExprNode::Num{3.141592653589793}};
    return fail("unknown constant " + k->as_string());
  }
  if (const json::Value* q = member(value, "q"); q != nullptr && q->is_array()) {
    std::optional<std::pair<double, double>> pq = number_pair(*q, 0.0, 1.0);
    if (!pq) return fail("bad ratio: a ratio needs two elements");
    return ExprNode{ExprNode::Ratio{pq->first, pq->second}};
  }
  if (const json::Value* c = member(value, "c")) {
    std::optional<std::pair<double, double>> parts = c->is_array() ? number_pair(*c, 0.0, 0.0) : std::nullopt;
    if (!parts) return fail("bad complex");
    return ExprNode{ExprNode::Complex{parts->first, parts->second}};
  }
  if (const json::Value* s = member(value, "s")) {
    if (!s->is_string()) return fail("bad symbol");
    return ExprNode{ExprNode::Symbol{s->as_string()}};
  }
  if (member(value, "+") != nullptr) return ExprNode{ExprNode::Add{OV_TRY_LOAD(read_expr_list(value, "+"))}};
  if (member(value, "*") != nullptr) return ExprNode{ExprNode::Mul{OV_TRY_LOAD(read_expr_list(value, "*"))}};
  // Only the last two items are used: the base is the second-to-last and the exponent the last, so
  // [a,b,c] reads as b^c.
  if (member(value, "^") != nullptr) {
    std::vector<ExprNode> items = OV_TRY_LOAD(read_expr_list(value, "^"));
    if (items.size() < 2) return fail("bad power");
    auto exponent = std::make_unique<ExprNode>(std::move(items.back()));
    auto base = std::make_unique<ExprNode>(std::move(items[items.size() - 2]));
    return ExprNode{ExprNode::Pow{std::move(base), std::move(exponent)}};
  }
  return read_call(value);
}

// A byte-wise comparison of the key; when several procedures share a key, the first one wins.
const Procedure* find_procedure(const std::vector<Procedure>& procedures, std::string_view key) {
  for (const Procedure& p : procedures)
    if (p.key.size() == key.size() && std::memcmp(p.key.data(), key.data(), key.size()) == 0) return &p;
  return nullptr;
}

// Load order is: parse with the deeper depth bound, then kinds (a required object), relations (a
// required array), procedures (optional), labels (optional), and the header texts. After that come
// terms and forms, which are moved out of the document, and finally the check of each form's
// outcome code.
LoadResult<Pack> load_pack_text(std::string_view json_text) {
  auto parsed = json::read(json_text, json::ReadOptions{MAX_DEFINITION_DEPTH});
  if (!parsed) return fail(parsed.error());
  const json::Value& root = *parsed;
  Pack pack;

  const json::Value* kinds = member(root, "kinds");
  if (kinds == nullptr || !kinds->is_object()) return fail("no kinds");
  for (const auto& [name, v] : unique_members(*kinds)) {
    Kind k = OV_TRY_LOAD(read_kind(*name, *v));
    pack.kinds.insert_or_assign(*name, std::move(k));
  }

  const json::Value* relations = member(root, "relations");
  if (relations == nullptr || !relations->is_array()) return fail("no relations");
  pack.relations.reserve(relations->as_array().size());
  for (const json::Value& r : relations->as_array()) pack.relations.push_back(OV_TRY_LOAD(read_relation(r)));

  const json::Value::Array& procedures = member_or_null(root, "procedures").as_array();
  pack.procedures.reserve(procedures.size());
  for (const json::Value& p : procedures) pack.procedures.push_back(OV_TRY_LOAD(read_procedure(p)));

  if (const json::Value* labels = member(root, "labels"); labels != nullptr && labels->is_object()) {
    for (const auto& [phrase, v] : unique_members(*labels)) {
      const json::Value::Array& pair = v->as_array();
      // A label whose value is not a two-element array is skipped without failing the load; a
      // non-string part becomes "".
      if (!v->is_array() || pair.size() != 2) continue;
      pack.labels.insert_or_assign(*phrase, std::pair{string_or_empty(pair[0]), string_or_empty(pair[1])});
    }
  }

  pack.model = text_field(root, "model");
  pack.distribution = text_field(root, "distribution");
  pack.version = text_field(root, "version");
  // The last two members move out of the parsed document, which nothing reads afterwards (the
  // forms are most of the built-in definition: a copy was most of the load).
  json::Value& document = *parsed;
  // `root` refers to this same document, so after the move nothing may read root's terms or forms.
  if (json::Value* terms = member_to_take(document, "terms"))
    pack.terms = std::move(*terms);
  else
    pack.terms = json::Value();
  // A forms value that is missing or not an array is not moved; it goes through member_or_null and
  // as_array instead.
  if (json::Value* forms = member_to_take(document, "forms"); forms != nullptr && forms->is_array())
    pack.forms = std::move(forms->as_array());
  else
    pack.forms = member_or_null(root, "forms").as_array();
  for (const json::Value& entry : pack.forms) {
    // The question reader reads a form's outcome code by name (its first "outcome").
    const json::Value* code = entry.is_object() ? entry.find("outcome") : nullptr;
    // Non-object entries and objects without "outcome" pass. Otherwise the outcome must be a
    // string that parse_outcome_code accepts: "SOLVED" passes, while "solved" or 3 fails the load.
    if (code != nullptr && !(code->is_string() && parse_outcome_code(code->as_string())))
      return fail("form: unknown outcome code " + json::write(*code));
  }
  return pack;
}

}  // namespace ov::engine
