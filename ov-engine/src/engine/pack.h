// The Pack: the in-memory model definition (kinds, procedures, relations, labels, forms, terms),
// its expression trees, the native dispatcher slot, and the loader that reads it from JSON text.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "ov/engine/input_arg.h"
#include "ov/engine/units.h"
#include "ov/json/json.h"

namespace ov::engine {

// The function of a Call node; the byte values are stable codes.
enum class NodeFunc : uint8_t {
  Sin = 0,
  Cos = 1,
  Tan = 2,
  Asin = 3,
  Acos = 4,
  Atan = 5,
  Exp = 6,
  Expm1 = 7,
  Log = 8,
  Log1p = 9,
  Abs = 10,
  Sinh = 11,
  Cosh = 12,
  Tanh = 13,
  LambertW = 14,       // principal branch
  LambertWLower = 15,  // branch -1
};

// One node of a model expression tree. A tree owns its children and is never shared, so the
// type is move-only.
struct ExprNode {
  struct Num {
    double value;
  };
  struct Ratio {
    double p;
    double q;
  };  // the quotient p/q
  struct Complex {
    double re;
    double im;
  };
  struct Symbol {
    std::string name;
  };
  struct Add {
    std::vector<ExprNode> terms;
  };
  struct Mul {
    std::vector<ExprNode> factors;
  };
  struct Pow {
    std::unique_ptr<ExprNode> base;
    std::unique_ptr<ExprNode> exponent;
  };
  struct Call {
    NodeFunc func;
    std::vector<ExprNode> args;
  };  // LambertW keeps its branch node
  std::variant<Num, Ratio, Complex, Symbol, Add, Mul, Pow, Call> node;
};

struct Kind {
  std::string name;
  std::string unit;  // SI unit text; empty when the definition gives none
  Dims dim;
  bool difference = false;  // a unit's offset is not applied when converting
};

// A numeric bound of an input: the value and the text that messages show.
struct Bound {
  double value = 0;
  std::string text;
};

// The type of an input, read from the definition's text once at load ("number" when absent).
enum class InputType : uint8_t { Number, Text, Choice, Boolean, Integer, Vector, Matrix, Edges };

// The type a definition's text names: "" and "number" are Number, then "text", "choice",
// "boolean", "integer", "vector", "matrix", "edges"; nothing for any other text.
std::optional<InputType> parse_input_type(std::string_view text);
// The definition's word for a type ("number", "text", ...).
std::string_view input_type_name(InputType type);

struct InputSpec {
  std::string symbol;
  std::string kind;
  std::string meaning;
  bool required = true;
  InputType type = InputType::Number;
  std::vector<std::string> choices;
  std::optional<Bound> min;
  std::optional<Bound> max;
  std::optional<uint64_t> min_length;
  std::optional<uint64_t> max_length;
};

struct OutputSpec {
  std::optional<ExprNode> expr;
  std::string symbol;
  std::string kind;
  std::string meaning;
};

// The comparison of a condition: its difference (left minus right) against zero.
enum class CompareOp : uint8_t { Less, Greater, LessEqual, GreaterEqual, Equal, NotEqual };

// The operator a definition's text names ("<", ">", "<=", ">=", "==", "!="); nothing for any
// other text.
std::optional<CompareOp> parse_compare_op(std::string_view text);
// The definition's text of an operator.
std::string_view compare_op_name(CompareOp op);

struct Condition {
  std::string text;
  ExprNode diff;
  CompareOp op = CompareOp::Greater;
};

struct Equation {
  ExprNode lhs;
  ExprNode rhs;
};

struct Procedure {
  std::vector<InputSpec> inputs;
  std::vector<OutputSpec> outputs;
  std::vector<Condition> conditions;
  std::vector<Equation> equations;
  std::string key;
  std::string name;
  std::string method;
  std::string primary;
  std::vector<std::string> assumptions;
  std::string structured_example;
  bool native = false;
  std::string topic;
  std::vector<std::string> keywords;
  std::vector<std::string> templates;
  std::vector<std::string> questions;
};

struct SymbolDefault {
  double value = 0;
  std::string unit;
  std::optional<std::string> assumption;
  std::vector<std::string> unless;
};

struct RelationSymbol {
  std::string name;
  std::optional<SymbolDefault> default_value;  // the definition's "default"
  std::string role = "plain";
  std::string sign = "any";
  std::string kind;
  std::string desc;
};

struct RelationForm {
  std::optional<ExprNode> alt;
  std::vector<ExprNode> variants;
  ExprNode form;
  std::vector<ExprNode> terms;
  std::vector<ExprNode> bounded_terms;
};

struct Relation {
  std::vector<RelationSymbol> symbols;
  std::unordered_map<std::string, std::vector<RelationForm>> forms;
  std::string key;
  std::string name;
  std::string equation;
  std::string lhs;
  std::vector<std::string> assumptions;
  std::vector<std::string> requires_list;  // "requires" (a C++ keyword)
  std::vector<std::string> excludes;
  bool dimensions_consistent = false;
  std::vector<ExprNode> residual_terms;
  std::vector<ExprNode> residual_bounded;
  std::string family;
  std::vector<std::string> examples;
};

// The result of one dispatcher call; the variants carry the names the model library uses.
struct ProcedureOutcome {
  struct DONE {
    std::vector<std::pair<std::string, json::Value>> outputs;  // in the order produced
    double residual = 0;  // largest relative difference of the check run; NaN when it failed
  };
  struct REFUSED {
    std::string message;  // no final stop
  };
  struct FAILED {};
  std::variant<DONE, REFUSED, FAILED> result;

  static ProcedureOutcome done(std::vector<std::pair<std::string, json::Value>> outputs, double residual) {
    return {DONE{std::move(outputs), residual}};
  }
  static ProcedureOutcome refused(std::string message) { return {REFUSED{std::move(message)}}; }
  static ProcedureOutcome failed() { return {FAILED{}}; }
};

using ArgMap = std::unordered_map<std::string, InputArg>;

// The native dispatcher: the requested key exactly as given to solve, and the accepted inputs
// by symbol.
using Dispatcher = std::function<ProcedureOutcome(std::string_view key, const ArgMap& args)>;

struct Pack {
  std::string model;
  std::string distribution;
  std::string version;
  std::vector<Relation> relations;
  std::vector<Procedure> procedures;
  std::vector<json::Value> forms;  // documented questions, as parsed
  json::Value terms;               // null when absent
  std::unordered_map<std::string, Kind> kinds;
  std::unordered_map<std::string, std::pair<std::string, std::string>> labels;  // phrase -> (kind, role)
  Dispatcher dispatcher;  // empty after loading; the model initialiser fills it
};

// A load or node failure: the message for the developer (the definition is built in).
template <class T>
using LoadResult = std::expected<T, std::string>;

// Propagates the failure of a LoadResult expression, else yields its value.
#define OV_TRY_LOAD(expr)                                                                                \
  __extension__({                                                                                        \
    auto&& ov_try_load_ = (expr);                                                                        \
    if (!ov_try_load_.has_value()) return std::unexpected<std::string>(std::move(ov_try_load_).error()); \
    std::move(ov_try_load_).value();                                                                     \
  })

// Reads a whole model definition. Optional fields are read leniently; only structural faults
// fail, each with a short message, and nothing partly built is returned. An object key given
// twice counts once, at its first position and with its last value.
LoadResult<Pack> load_pack_text(std::string_view json_text);

// The first procedure whose key equals `key` byte for byte, or null.
const Procedure* find_procedure(const std::vector<Procedure>& procedures, std::string_view key);

// One expression node from JSON.
LoadResult<ExprNode> read_expr_node(const json::Value& value);

// Field readers: `value` is the object searched (a non-object has no fields).
std::string text_field(const json::Value& value, std::string_view key);
std::vector<std::string> text_list_field(const json::Value& value, std::string_view key);
// The node list under `key`: "bad list" when it is not an array (form used inside nodes).
LoadResult<std::vector<ExprNode>> read_expr_list(const json::Value& value, std::string_view key);
// The same with "expected a list" (form used by relations).
LoadResult<std::vector<ExprNode>> read_expr_array(const json::Value& value, std::string_view key);
// A run of JSON values as nodes, in order, stopping at the first failure.
LoadResult<std::vector<ExprNode>> read_expr_items(const json::Value::Array& items);

// The value of `key` in an object: its last occurrence; null pointer when absent or when
// `value` is not an object.
const json::Value* member(const json::Value& value, std::string_view key);

}  // namespace ov::engine
