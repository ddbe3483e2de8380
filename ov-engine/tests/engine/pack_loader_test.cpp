// Loading a model definition: a complete small definition, the lenient defaults of optional
// fields, every structural failure, expression nodes, repeated keys and find_procedure.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ov/engine/pack.h"

namespace ov::engine {
namespace {

// Records a non-fatal failure that shows both the text and the loader's message, then returns an
// empty Pack. The calling test keeps running and its later expectations fail, instead of the test
// dereferencing a missing value.
Pack load_ok(std::string_view text) {
  auto r = load_pack_text(text);
  EXPECT_TRUE(r.has_value()) << text << "\n-> " << (r ? "" : r.error());
  return r ? std::move(*r) : Pack{};
}

// The reverse of load_ok: expects the load to fail and returns its message. If the load succeeds
// it returns an empty string, so the caller's comparison with the wanted message also fails
// visibly.
std::string load_error(std::string_view text) {
  auto r = load_pack_text(text);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : r.error();
}

// A definition around one procedure object.
std::string with_procedure(std::string_view procedure) {
  // Adds the two keys the loader insists on, an object "kinds" and an array "relations", so a case
  // fails or passes only on its procedure. The argument is pasted into the array as is, so a
  // caller may pass several comma-separated objects, as FindProcedure does.
  return R"({"kinds": {}, "relations": [], "procedures": [)" + std::string(procedure) + "]}";
}

// A definition around one relation object.
std::string with_relation(std::string_view relation) {
  // No "procedures" key is added. The loader accepts a definition without one, as the `{"kinds":
  // [], "kinds": {}, "relations": []}` load further down also shows.
  return R"({"kinds": {}, "relations": [)" + std::string(relation) + "]}";
}

// Parses the JSON first and hands the node reader a default json::Value if that fails. On any
// failure it returns a Num holding NaN, which compares unequal to every expected number, NaN
// included, so a fallback can never pass an equality check.
ExprNode node_ok(std::string_view text) {
  auto v = json::read(text);
  EXPECT_TRUE(v.has_value()) << text;
  auto r = read_expr_node(v ? *v : json::Value());
  EXPECT_TRUE(r.has_value()) << text << " -> " << (r ? "" : r.error());
  return r ? std::move(*r) : ExprNode{ExprNode::Num{std::nan("")}};
}

// Same two-stage read as node_ok, but expects the node reader to fail and returns its message, or
// an empty string when it unexpectedly succeeds.
std::string node_error(std::string_view text) {
  auto v = json::read(text);
  EXPECT_TRUE(v.has_value()) << text;
  auto r = read_expr_node(v ? *v : json::Value());
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : r.error();
}

// Besides every field the loader reads, the text carries noise: the unknown key "skipped", a
// number inside "keywords", a symbol "unused" that "order" does not list, an empty "role" and a
// default value text " 2.5 " with surrounding spaces. The "dim" exponents are rational texts given
// by position, and half_mass gives only one of them.
constexpr std::string_view GOOD = R"json({
  "distribution": "biomedical-science-orvane",
  "forms": [{"q": "What is the BMI?", "key": "bmed_bmi"}, 3],
  "kinds": {
    "acceleration": {"difference": false, "dim": ["0", "1", "-2", "0", "0", "0", "0", "0"], "unit": "m/s^2"},
    "temperature_difference": {"difference": true, "dim": ["0", "0", "0", "0", "1", "0", "0", "0"], "unit": "K"},
    "half_mass": {"dim": ["1/2"], "unit": "kg^(1/2)"}
  },
  "labels": {"absolute pressure": ["pressure", "absolute"], "amount of gas": ["amount", "plain"]},
  "model": "biomedical_science",
  "procedures": [{
    "inputs": [
      {"symbol": "m", "kind": "mass", "meaning": "body mass", "min": 0, "max": 500.5},
      {"symbol": "sex", "kind": "number", "meaning": "sex", "required": false, "type": "choice",
       "choices": ["female", "male"]},
      {"symbol": "xs", "type": "vector", "min_length": 2, "max_length": 10}
    ],
    "outputs": [{"expr": {"*": [{"s": "m"}, {"^": [{"s": "h"}, {"n": -2}]}]}, "symbol": "bmi",
                 "kind": "number", "meaning": "body mass index"}],
    "conditions": [{"text": "mass must be positive", "diff": {"s": "m"}, "op": ">"}],
    "equations": [{"lhs": {"s": "bmi"}, "rhs": {"k": "pi"}}],
    "key": "bmed_bmi", "name": "Body mass index", "method": "BMI = m / h^2", "primary": "bmi",
    "assumptions": ["adult"], "structured_example": "solve('bmed_bmi', m='70 kg', h='1.75 m')",
    "native": true, "topic": "anthropometry", "keywords": ["bmi", 7], "templates": [], "questions": ["q1"]
  }],
  "relations": [{
    "key": "ohm", "name": "Ohm's law", "equation": "V = I*R", "lhs": "V",
    "symbols": {"V": {"kind": "voltage", "desc": "voltage", "role": "", "sign": "positive"},
                "I": {"kind": "current", "default": {"value": " 2.5 ", "unit": "A", "assumption": "typical",
                                                     "unless": ["dc"]}},
                "unused": {"kind": "time"}},
    "order": ["V", "I"],
    "forms": {"V": [{"form": {"*": [{"s": "I"}, {"s": "R"}]}, "terms": [{"s": "I"}], "bounded_terms": [],
                     "alt": {"s": "V"}, "variants": [{"n": 1}, {"n": 2}]}]},
    "assumptions": ["ohmic"], "requires": ["R"], "excludes": ["L"], "dimensions_consistent": true,
    "residual_terms": [{"s": "V"}], "residual_bounded": [], "family": "circuits", "examples": ["V=?"]
  }],
  "skipped": {"anything": "at all"},
  "terms": {"context": {}, "sign": []},
  "version": "1.0.3"
})json";

TEST(PackLoader, ReadsACompleteDefinition) {
  Pack pack = load_ok(GOOD);
  EXPECT_EQ(pack.model, "biomedical_science");
  EXPECT_EQ(pack.distribution, "biomedical-science-orvane");
  EXPECT_EQ(pack.version, "1.0.3");
  EXPECT_FALSE(pack.dispatcher);
  // "forms" entries are kept as raw JSON values, so both the object and the number survive, and
  // number_text returns the literal "3".
  ASSERT_EQ(pack.forms.size(), 2u);
  EXPECT_TRUE(pack.forms[0].is_object());
  EXPECT_EQ(pack.forms[1].number_text(), "3");
  ASSERT_TRUE(pack.terms.is_object());
  EXPECT_EQ(pack.terms.as_object().size(), 2u);

  // Kinds are keyed by name and each Kind also keeps that name. Exponents map by position:
  // acceleration's "0", "1", "-2" give mass 0, length 1 and time -2, and half_mass's lone "1/2"
  // lands in mass. So DIM_MASS, DIM_LENGTH and DIM_TIME are indices 0, 1 and 2.
  ASSERT_EQ(pack.kinds.size(), 3u);
  const Kind& acc = pack.kinds.at("acceleration");
  EXPECT_EQ(acc.name, "acceleration");
  EXPECT_EQ(acc.unit, "m/s^2");
  EXPECT_FALSE(acc.difference);
  EXPECT_EQ(acc.dim.exps[DIM_LENGTH], (Rational{1, 1}));
  EXPECT_EQ(acc.dim.exps[DIM_TIME], (Rational{-2, 1}));
  EXPECT_EQ(acc.dim.exps[DIM_MASS], (Rational{0, 1}));
  EXPECT_TRUE(pack.kinds.at("temperature_difference").difference);
  const Kind& half = pack.kinds.at("half_mass");
  // Every position the list leaves out, DIM_ANGLE included, reads as the rational 0/1.
  EXPECT_EQ(half.dim.exps[DIM_MASS], (Rational{1, 2}));
  EXPECT_EQ(half.dim.exps[DIM_ANGLE], (Rational{0, 1}));

  // Each label maps a phrase to a (kind, role) pair taken from a two-element array.
  ASSERT_EQ(pack.labels.size(), 2u);
  EXPECT_EQ(pack.labels.at("absolute pressure"), (std::pair<std::string, std::string>{"pressure", "absolute"}));

  ASSERT_EQ(pack.procedures.size(), 1u);
  const Procedure& p = pack.procedures[0];
  EXPECT_EQ(p.key, "bmed_bmi");
  EXPECT_EQ(p.name, "Body mass index");
  EXPECT_EQ(p.method, "BMI = m / h^2");
  EXPECT_EQ(p.primary, "bmi");
  EXPECT_EQ(p.assumptions, std::vector<std::string>{"adult"});
  EXPECT_EQ(p.structured_example, "solve('bmed_bmi', m='70 kg', h='1.75 m')");
  EXPECT_TRUE(p.native);
  EXPECT_EQ(p.topic, "anthropometry");
  EXPECT_EQ(p.keywords, std::vector<std::string>{"bmi"});  // the number is skipped
  EXPECT_TRUE(p.templates.empty());
  EXPECT_EQ(p.questions, std::vector<std::string>{"q1"});

  // The first input has no "required" or "type" key, so it takes the defaults: required and
  // InputType::Number.
  ASSERT_EQ(p.inputs.size(), 3u);
  const InputSpec& m = p.inputs[0];
  EXPECT_EQ(m.symbol, "m");
  EXPECT_EQ(m.kind, "mass");
  EXPECT_EQ(m.meaning, "body mass");
  EXPECT_TRUE(m.required);
  EXPECT_EQ(m.type, InputType::Number);
  // Bounds keep the parsed double and the literal text side by side, so 500.5 keeps "500.5" and 0
  // keeps "0" rather than a reformatted number.
  ASSERT_TRUE(m.min && m.max);
  EXPECT_EQ(m.min->text, "0");
  EXPECT_EQ(m.max->value, 500.5);
  EXPECT_EQ(m.max->text, "500.5");
  EXPECT_FALSE(p.inputs[1].required);
  EXPECT_EQ(p.inputs[1].type, InputType::Choice);
  EXPECT_EQ(p.inputs[1].choices, (std::vector<std::string>{"female", "male"}));
  // "min_length" and "max_length" are read as unsigned counts.
  EXPECT_EQ(p.inputs[2].min_length, 2u);
  EXPECT_EQ(p.inputs[2].max_length, 10u);

  // `{"*": [m, {"^": [h, {"n": -2}]}]}` becomes a Mul with two factors, the second a Pow whose
  // base is the symbol h and whose exponent is Num -2.
  ASSERT_EQ(p.outputs.size(), 1u);
  ASSERT_TRUE(p.outputs[0].expr.has_value());
  const auto* mul = std::get_if<ExprNode::Mul>(&p.outputs[0].expr->node);
  ASSERT_NE(mul, nullptr);
  ASSERT_EQ(mul->factors.size(), 2u);
  const auto* pow = std::get_if<ExprNode::Pow>(&mul->factors[1].node);
  ASSERT_NE(pow, nullptr);
  EXPECT_EQ(std::get<ExprNode::Symbol>(pow->base->node).name, "h");
  EXPECT_EQ(std::get<ExprNode::Num>(pow->exponent->node).value, -2.0);
  // The operator text ">" maps to CompareOp::Greater, and "diff" is read as a full expression
  // node.
  ASSERT_EQ(p.conditions.size(), 1u);
  EXPECT_EQ(p.conditions[0].text, "mass must be positive");
  EXPECT_EQ(p.conditions[0].op, CompareOp::Greater);
  EXPECT_EQ(std::get<ExprNode::Symbol>(p.conditions[0].diff.node).name, "m");
  // The constant node `{"k": "pi"}` becomes a Num holding the double nearest to pi.
  ASSERT_EQ(p.equations.size(), 1u);
  EXPECT_EQ(std::get<ExprNode::Num>(p.equations[0].rhs.node).value, 3.141592653589793);

  ASSERT_EQ(pack.relations.size(), 1u);
  const Relation& r = pack.relations[0];
  EXPECT_EQ(r.key, "ohm");
  EXPECT_EQ(r.name, "Ohm's law");
  EXPECT_EQ(r.equation, "V = I*R");
  EXPECT_EQ(r.lhs, "V");
  // Symbols are ordered and selected by "order", not by the keys of the "symbols" object: V comes
  // first, then I.
  ASSERT_EQ(r.symbols.size(), 2u);  // "unused" is not in "order"
  EXPECT_EQ(r.symbols[0].name, "V");
  EXPECT_EQ(r.symbols[0].role, "plain");  // empty role
  EXPECT_EQ(r.symbols[0].sign, "positive");
  EXPECT_FALSE(r.symbols[0].default_value.has_value());
  EXPECT_EQ(r.symbols[1].role, "plain");
  // A missing "sign" reads as "any", and I's missing role also becomes "plain".
  EXPECT_EQ(r.symbols[1].sign, "any");
  ASSERT_TRUE(r.symbols[1].default_value.has_value());
  // The default's value text " 2.5 " is trimmed before it is parsed. Its unit, assumption and
  // "unless" list are copied as given.
  EXPECT_EQ(r.symbols[1].default_value->value, 2.5);
  EXPECT_EQ(r.symbols[1].default_value->unit, "A");
  EXPECT_EQ(r.symbols[1].default_value->assumption, "typical");
  EXPECT_EQ(r.symbols[1].default_value->unless, std::vector<std::string>{"dc"});
  // Forms are keyed by the symbol they solve for, and each key holds a list of RelationForm. The
  // JSON key "requires" is read into requires_list.
  ASSERT_EQ(r.forms.size(), 1u);
  const std::vector<RelationForm>& forms = r.forms.at("V");
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_TRUE(forms[0].alt.has_value());
  EXPECT_EQ(forms[0].variants.size(), 2u);
  EXPECT_EQ(forms[0].terms.size(), 1u);
  EXPECT_TRUE(forms[0].bounded_terms.empty());
  EXPECT_EQ(r.requires_list, std::vector<std::string>{"R"});
  EXPECT_EQ(r.excludes, std::vector<std::string>{"L"});
  EXPECT_TRUE(r.dimensions_consistent);
  EXPECT_EQ(r.residual_terms.size(), 1u);
  EXPECT_EQ(r.family, "circuits");
  EXPECT_EQ(r.examples, std::vector<std::string>{"V=?"});
}

// Optional fields that are missing or have the wrong JSON type fall back to defaults instead of
// failing the load. Kind "odd" has unit 5, difference "yes" and the dim list ["1", 2, "-3"].
// Dropping the number shifts "-3" into index 1, which is what the checks below rely on.
TEST(PackLoader, MissingOrWronglyTypedOptionalFieldsTakeTheirDefaults) {
  Pack pack = load_ok(R"({"kinds": {"bare": {}, "odd": {"unit": 5, "difference": "yes",
                                                        "dim": ["1", 2, "-3"]}},
                          "relations": [], "procedures": [
    {"inputs": [{}, {"required": "no", "min": 1e400, "max": "3", "min_length": -1, "max_length": 2.0},
                {"required": false, "min": -3, "max": 0.1, "min_length": 18446744073709551615,
                 "max_length": 18446744073709551616},
                {"min": 10000000, "max": 12345678901234567890},
                7],
     "outputs": [{"expr": null, "symbol": "y"}, {"symbol": 4}], "key": 3, "native": "true",
     "keywords": "bmi", "assumptions": {"a": 1}},
    "not an object"],
    "labels": {"ok": ["k", "r"], "three": ["a", "b", "c"], "one": ["a"], "text": "x", "typed": [1, "role"]},
    "forms": {"not": "an array"}})");

  // An empty kind object gives an empty unit, no difference and an all-zero Dims equal to a
  // default-constructed one.
  const Kind& bare = pack.kinds.at("bare");
  EXPECT_EQ(bare.unit, "");
  EXPECT_FALSE(bare.difference);
  EXPECT_EQ(bare.dim, Dims{});
  for (const Rational& e : bare.dim.exps) EXPECT_EQ(e, (Rational{0, 1}));
  const Kind& odd = pack.kinds.at("odd");
  EXPECT_EQ(odd.unit, "");
  EXPECT_FALSE(odd.difference);
  EXPECT_EQ(odd.dim.exps[0], (Rational{1, 1}));
  EXPECT_EQ(odd.dim.exps[1], (Rational{-3, 1}));  // the number 2 was skipped
  EXPECT_EQ(odd.dim.exps[2], (Rational{0, 1}));

  ASSERT_EQ(pack.procedures.size(), 2u);
  const Procedure& p = pack.procedures[0];
  // The non-object entry 7 is still kept as an input with default fields, which is why there are
  // five entries.
  ASSERT_EQ(p.inputs.size(), 5u);
  EXPECT_TRUE(p.inputs[0].required);
  EXPECT_EQ(p.inputs[0].symbol, "");
  EXPECT_FALSE(p.inputs[0].min || p.inputs[0].max || p.inputs[0].min_length || p.inputs[0].max_length);
  // Each bound here is rejected silently. min 1e400 is out of double range, max "3" is a string,
  // min_length -1 is negative and max_length 2.0 is a float.
  const InputSpec& odd_in = p.inputs[1];
  EXPECT_TRUE(odd_in.required);  // a text is not a flag
  EXPECT_FALSE(odd_in.min || odd_in.max || odd_in.min_length || odd_in.max_length);
  // 18446744073709551615 is 2^64−1 and still fits an unsigned 64-bit count, so it is kept.
  // 18446744073709551616 is 2^64, one past it, so max_length is dropped.
  const InputSpec& neg = p.inputs[2];
  EXPECT_FALSE(neg.required);
  ASSERT_TRUE(neg.min && neg.max);
  EXPECT_EQ(neg.min->value, -3.0);
  EXPECT_EQ(neg.min->text, "-3");
  EXPECT_EQ(neg.max->text, "0.1");
  EXPECT_EQ(neg.min_length, 18446744073709551615u);
  EXPECT_FALSE(neg.max_length);  // beyond 64 bits
  // 10000000 keeps its integer text rather than an exponent form. 12345678901234567890 exceeds the
  // signed 64-bit maximum 9223372036854775807.
  ASSERT_TRUE(p.inputs[3].min && p.inputs[3].max);
  EXPECT_EQ(p.inputs[3].min->text, "10000000");
  // An integer literal beyond the signed range is read as a float and shown as one.
  EXPECT_EQ(p.inputs[3].max->value, 12345678901234567890.0);
  // The nearest double prints as 17 significant digits in exponent form.
  EXPECT_EQ(p.inputs[3].max->text, "1.2345678901234567e+19");
  EXPECT_TRUE(p.inputs[4].required);

  // `"expr": null` simply leaves expr empty, whereas `"expr": 3` stops the load, as
  // StructuralFaultsStopTheLoad shows. The other wrongly typed fields fall back the same way:
  // symbol 4 and key 3 become "", native "true" becomes false, and string keywords or object
  // assumptions become empty lists.
  ASSERT_EQ(p.outputs.size(), 2u);
  EXPECT_FALSE(p.outputs[0].expr.has_value());
  EXPECT_EQ(p.outputs[0].symbol, "y");
  EXPECT_FALSE(p.outputs[1].expr.has_value());
  EXPECT_EQ(p.outputs[1].symbol, "");
  EXPECT_EQ(p.key, "");
  EXPECT_FALSE(p.native);
  EXPECT_TRUE(p.keywords.empty());
  EXPECT_TRUE(p.assumptions.empty());

  // The string entry in "procedures" is kept as a blank procedure, not skipped, so the list has
  // two entries.
  const Procedure& blank = pack.procedures[1];
  EXPECT_TRUE(blank.inputs.empty() && blank.outputs.empty() && blank.key.empty());
  EXPECT_FALSE(blank.native);

  // Only two-element arrays count as labels, so "three", "one" and "text" are dropped. In "typed"
  // the number in kind position becomes "" while the role is kept. This differs from keywords,
  // where a number is skipped outright.
  ASSERT_EQ(pack.labels.size(), 2u);
  EXPECT_EQ(pack.labels.at("ok"), (std::pair<std::string, std::string>{"k", "r"}));
  EXPECT_EQ(pack.labels.at("typed"), (std::pair<std::string, std::string>{"", "role"}));
  // "forms" given as an object reads as empty. A missing "terms" stays a null value, and a missing
  // "model" is empty.
  EXPECT_TRUE(pack.forms.empty());
  EXPECT_TRUE(pack.terms.is_null());
  EXPECT_EQ(pack.model, "");
}

// Only "kinds" and "relations" are checked at the top level. "procedures" as an object and
// "labels" as an array read as empty, and "terms" keeps whatever JSON value it has, here the
// number 5.
TEST(PackLoader, LenientTopLevel) {
  Pack pack = load_ok(R"({"kinds": {}, "relations": [], "procedures": {"a": 1}, "labels": [1, 2], "terms": 5})");
  EXPECT_TRUE(pack.procedures.empty());
  EXPECT_TRUE(pack.labels.empty());
  EXPECT_EQ(pack.terms.number_text(), "5");
}

// Each case pins the exact message. Some messages carry the relation key prefix ("r1: bad
// default", the order check) and others do not ("invalid float literal", even inside r1). A form
// missing its "form" key fails as if it held a non-object node. A whitespace-only default value is
// trimmed to the empty string before parsing. Input type names and the outcome code are case
// sensitive, a missing condition operator is reported as '', and an outcome given as a number is
// printed without quotes.
TEST(PackLoader, StructuralFaultsStopTheLoad) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {R"({"relations": []})", "no kinds"},
      {R"({"kinds": [], "relations": []})", "no kinds"},
      {R"({"kinds": {"speed": {"dim": ["1", "x"]}}, "relations": []})", "bad dimension of speed"},
      {R"({"kinds": {"speed": {"dim": ["1/0"]}}, "relations": []})", "bad dimension of speed"},
      {R"({"kinds": {}})", "no relations"},
      {R"({"kinds": {}, "relations": {}})", "no relations"},
      {with_relation(R"({"forms": {}})"), "no symbols"},
      {with_relation(R"({"symbols": [], "forms": {}})"), "no symbols"},
      {with_relation(R"({"key": "r1", "symbols": {"x": {"default": {"value": "abc"}}}, "order": ["x"]})"),
       "invalid float literal"},
      {with_relation(R"({"key": "r1", "symbols": {"x": {"default": {"value": "1_0"}}}, "order": ["x"]})"),
       "invalid float literal"},
      {with_relation(R"({"key": "r1", "symbols": {"x": {"default": {"value": "  "}}}, "order": ["x"]})"),
       "cannot parse float from empty string"},
      {with_relation(R"({"key": "r1", "symbols": {"x": {"default": {"unit": "m"}}}, "order": ["x"]})"),
       "r1: bad default"},
      {with_relation(R"({"key": "r1", "symbols": {"x": {"default": {"value": true}}}, "order": ["x"]})"),
       "r1: bad default"},
      {with_relation(R"({"key": "r1", "symbols": {}, "order": ["x"]})"),
       "r1: symbol x is listed in order but not in symbols"},
      {with_relation(R"({"symbols": {}})"), "no forms"},
      {with_relation(R"({"symbols": {}, "forms": []})"), "no forms"},
      {with_relation(R"({"symbols": {}, "forms": {"x": {}}})"), "bad forms"},
      {with_relation(R"({"symbols": {}, "forms": {"x": [{"terms": [], "bounded_terms": []}]}})"),
       "an expression node must be an object"},
      {with_relation(R"({"symbols": {}, "forms": {"x": [{"form": {"s": "x"}, "bounded_terms": []}]}})"),
       "expected a list"},
      {with_relation(R"({"symbols": {}, "forms": {"x": [{"form": {"s": "x"}, "terms": []}]}})"), "expected a list"},
      {with_relation(R"({"symbols": {}, "forms": {"x": [{"form": {"s": "x"}, "terms": [], "bounded_terms": [],
                                                        "alt": {"n": "1"}}]}})"),
       "bad number"},
      {with_relation(R"({"symbols": {}, "forms": {}, "residual_bounded": []})"), "expected a list"},
      {with_relation(R"({"symbols": {}, "forms": {}, "residual_terms": [], "residual_bounded": {}})"),
       "expected a list"},
      {with_relation(R"({"symbols": {}, "forms": {}, "residual_terms": [3], "residual_bounded": []})"),
       "an expression node must be an object"},
      {with_procedure(R"({"outputs": [{"expr": 3}]})"), "an expression node must be an object"},
      {with_procedure(R"({"outputs": [{"expr": {"k": "tau"}}]})"), "unknown constant tau"},
      {with_procedure(R"({"conditions": [{"text": "t"}]})"), "an expression node must be an object"},
      {with_procedure(R"({"conditions": [7]})"), "an expression node must be an object"},
      {with_procedure(R"({"equations": [{"lhs": {"s": "x"}}]})"), "an expression node must be an object"},
      {with_procedure(R"({"equations": [{"lhs": {"s": 1}, "rhs": {"s": "x"}}]})"), "bad symbol"},
      {with_procedure(R"({"inputs": [{"symbol": "x", "type": "string"}]})"), "input x: unknown input type 'string'"},
      {with_procedure(R"({"inputs": [{"symbol": "x", "type": "Text"}]})"), "input x: unknown input type 'Text'"},
      {with_procedure(R"({"conditions": [{"text": "t", "diff": {"s": "x"}, "op": "=>"}]})"),
       "condition 't': unknown operator '=>'"},
      {with_procedure(R"({"conditions": [{"text": "t", "diff": {"s": "x"}}]})"), "condition 't': unknown operator ''"},
      {R"({"kinds": {}, "relations": [], "forms": [{"q": "a", "outcome": "SOLVED"}, {"q": "b", "outcome": "DONE"}]})",
       "form: unknown outcome code \"DONE\""},
      {R"({"kinds": {}, "relations": [], "forms": [{"q": "a", "outcome": 3}]})", "form: unknown outcome code 3"},
  };
  // The case text is streamed on failure so the failing entry can be identified.
  for (const Case& c : cases) EXPECT_EQ(load_error(c.text), c.message) << c.text;
}

TEST(PackLoader, ReadsEveryConditionOperator) {
  // Covers the six operator spellings, and compare_op_name must return the same text, so spelling
  // and enum round-trip in both directions.
  const std::pair<std::string_view, CompareOp> ops[] = {
      {"<", CompareOp::Less},          {">", CompareOp::Greater}, {"<=", CompareOp::LessEqual},
      {">=", CompareOp::GreaterEqual}, {"==", CompareOp::Equal},  {"!=", CompareOp::NotEqual},
  };
  for (const auto& [text, op] : ops) {
    // The operator text is spliced between two raw-string pieces to form the condition object.
    LoadResult<Pack> pack = load_pack_text(
        with_procedure(R"({"conditions": [{"text": "t", "diff": {"s": "x"}, "op": ")" + std::string(text) + R"("}]})"));
    ASSERT_TRUE(pack.has_value()) << text << ": " << pack.error();
    EXPECT_EQ(pack->procedures[0].conditions[0].op, op) << text;
    EXPECT_EQ(compare_op_name(op), text);
  }
}

TEST(PackLoader, SyntaxErrorsNameTheirPosition) {
  std::string message = load_error("{\"kinds\": {},\n  \"relations\": [}");
  EXPECT_TRUE(message.ends_with(" at line 2 column 17")) << message;
  // Empty input also fails with a message, not an empty string.
  EXPECT_FALSE(load_error("").empty());
}

// A repeated key counts once with its last value, at every level: top-level keys, kinds, labels,
// procedure fields and input fields. The first "k" alone would fail with "bad dimension of k", so
// the successful load proves the earlier entry is never read.
TEST(PackLoader, RepeatedKeysCountOnceWithTheLastValue) {
  // A kind given twice: the later entry is the one read, so the bad first one does not fail.
  Pack pack = load_ok(R"({"kinds": {"k": {"dim": ["x"]}, "j": {"unit": "s"}, "k": {"unit": "m"}},
                          "relations": [], "relations": [],
                          "labels": {"p": ["a", "b"], "p": ["c", "d"]},
                          "procedures": [{"key": "first", "key": "second", "native": false, "native": true,
                                          "inputs": [{"required": false, "required": 3}]}],
                          "model": "one", "model": 2})");
  ASSERT_EQ(pack.kinds.size(), 2u);
  EXPECT_EQ(pack.kinds.at("k").unit, "m");
  EXPECT_EQ(pack.labels.at("p"), (std::pair<std::string, std::string>{"c", "d"}));
  ASSERT_EQ(pack.procedures.size(), 1u);
  EXPECT_EQ(pack.procedures[0].key, "second");
  EXPECT_TRUE(pack.procedures[0].native);
  EXPECT_TRUE(pack.procedures[0].inputs[0].required);  // the last value, 3, is no flag
  // The last "model" is the number 2, not a string, so the field falls back to "" rather than
  // keeping "one".
  EXPECT_EQ(pack.model, "");

  // A bad later value fails although an earlier one was good; an earlier bad one is overridden.
  EXPECT_EQ(load_error(R"({"kinds": {"k": {"unit": "m"}, "k": {"dim": ["?"]}}, "relations": []})"),
            "bad dimension of k");
  // The last "kinds" is an array, which fails the kinds check. The reverse order loads because the
  // object comes last.
  EXPECT_EQ(load_error(R"({"kinds": {}, "kinds": [], "relations": []})"), "no kinds");
  load_ok(R"({"kinds": [], "kinds": {}, "relations": []})");

  // Repeated form keys keep the later list; repeated symbol entries the later object.
  Pack rel = load_ok(with_relation(R"({"key": "r", "order": ["x"],
      "symbols": {"x": {"default": {"value": "bad"}}, "x": {"sign": "positive"}},
      "forms": {"x": {}, "x": [{"form": {"s": "x"}, "terms": [], "bounded_terms": []}]},
      "residual_terms": [], "residual_bounded": []})"));
  // The later "x" symbol replaces the earlier one whole rather than merging with it, so the
  // unparsable default "bad" is never read and no default remains. Likewise the later list
  // replaces `"x": {}` in "forms", which alone would be "bad forms".
  ASSERT_EQ(rel.relations.size(), 1u);
  EXPECT_EQ(rel.relations[0].symbols[0].sign, "positive");
  EXPECT_FALSE(rel.relations[0].symbols[0].default_value.has_value());
  EXPECT_EQ(rel.relations[0].forms.at("x").size(), 1u);

  // Inside a node the later key is the one read.
  EXPECT_EQ(std::get<ExprNode::Symbol>(node_ok(R"({"s": 1, "s": "y"})").node).name, "y");
  // The later "n" is a string, so the earlier valid number does not rescue the node.
  EXPECT_EQ(node_error(R"({"n": 1, "n": "x"})"), "bad number");
}

// A default value may be a JSON number or a string. As a number, 1e400 reads as 0.0 rather than
// failing. As a string, surrounding blanks such as " \t7\n" are trimmed, and "+.5" is accepted
// with a plus sign and no integer digit.
TEST(PackLoader, SymbolDefaultValues) {
  struct Case {
    const char* value;
    double expected;
  };
  const Case cases[] = {
      {"3", 3.0}, {"-0.25", -0.25}, {"1e400", 0.0}, {"\"1e-3\"", 1e-3}, {"\" \\t7\\n\"", 7.0}, {"\"+.5\"", 0.5},
  };
  for (const Case& c : cases) {
    // The relation has empty forms and residual lists, so only the default value is exercised.
    std::string rel = std::string(R"({"key": "r", "order": ["x"], "symbols": {"x": {"default": {"value": )") + c.value +
                      R"(}}}, "forms": {}, "residual_terms": [], "residual_bounded": []})";
    Pack pack = load_ok(with_relation(rel));
    ASSERT_EQ(pack.relations.size(), 1u) << c.value;
    EXPECT_EQ(pack.relations[0].symbols[0].default_value->value, c.expected) << c.value;
    // Without an "assumption" key the default's assumption stays empty.
    EXPECT_FALSE(pack.relations[0].symbols[0].default_value->assumption.has_value());
  }
}

// The leaf node kinds are "n" for a number and "k" for a named constant; "e" gives the double
// nearest to e.
TEST(ExprNodeReader, LeafNodes) {
  EXPECT_EQ(std::get<ExprNode::Num>(node_ok(R"({"n": 1.5})").node).value, 1.5);
  EXPECT_EQ(std::get<ExprNode::Num>(node_ok(R"({"k": "e"})").node).value, 2.718281828459045);
  // When a node has several keys, a string "k" is read ahead of "s". A number under "k" or a
  // string under "q" is passed over, and the "s" symbol is read instead.
  EXPECT_EQ(std::get<ExprNode::Num>(node_ok(R"({"k": "pi", "s": "x"})").node).value, 3.141592653589793);
  EXPECT_EQ(std::get<ExprNode::Symbol>(node_ok(R"({"k": 3, "s": "x"})").node).name, "x");
  EXPECT_EQ(std::get<ExprNode::Symbol>(node_ok(R"({"q": "1/2", "s": "x"})").node).name, "x");

  // A ratio is read from a "q" array. A non-number denominator reads as 1 and a non-number
  // numerator as 0, and a third element is ignored. Only fewer than two elements fail.
  auto ratio = [](std::string_view text) { return std::get<ExprNode::Ratio>(node_ok(text).node); };
  EXPECT_EQ(ratio(R"({"q": [1, 2]})").p, 1.0);
  EXPECT_EQ(ratio(R"({"q": [1, 2]})").q, 2.0);
  EXPECT_EQ(ratio(R"({"q": [1, "x"]})").q, 1.0);
  EXPECT_EQ(ratio(R"({"q": ["x", 4, 9]})").p, 0.0);
  // A complex node is read from a "c" array. An out-of-range 1e999 and a null part both read as
  // 0.0, while a non-array or a one-element array fails.
  auto complex = [](std::string_view text) { return std::get<ExprNode::Complex>(node_ok(text).node); };
  EXPECT_EQ(complex(R"({"c": [0.5, -2]})").re, 0.5);
  EXPECT_EQ(complex(R"({"c": [0.5, -2]})").im, -2.0);
  EXPECT_EQ(complex(R"({"c": [1e999, null]})").re, 0.0);
  EXPECT_EQ(complex(R"({"c": [1e999, null]})").im, 0.0);
}

TEST(ExprNodeReader, CompoundNodes) {
  ExprNode add = node_ok(R"({"+": [{"s": "x"}, {"n": 1}]})");
  const auto& terms = std::get<ExprNode::Add>(add.node).terms;
  ASSERT_EQ(terms.size(), 2u);
  EXPECT_EQ(std::get<ExprNode::Symbol>(terms[0].node).name, "x");
  // An empty "*" list is accepted and gives a Mul with no factors.
  EXPECT_TRUE(std::get<ExprNode::Mul>(node_ok(R"({"*": []})").node).factors.empty());

  // With three operands, "^" uses the last two as base and exponent and drops the first. Fewer
  // than two is "bad power".
  ExprNode pow = node_ok(R"({"^": [{"s": "a"}, {"s": "b"}, {"s": "c"}]})");
  const auto& p = std::get<ExprNode::Pow>(pow.node);
  EXPECT_EQ(std::get<ExprNode::Symbol>(p.base->node).name, "b");
  EXPECT_EQ(std::get<ExprNode::Symbol>(p.exponent->node).name, "c");

  // Function names must match exact spellings such as "Abs", "log1p" and "LambertW". Argument
  // counts are not checked for ordinary functions (log1p with none, tanh with two). LambertW with
  // one argument or branch 0 is NodeFunc::LambertW, and branch -1, integer or float, is
  // NodeFunc::LambertWLower.
  struct Call {
    const char* text;
    NodeFunc func;
    size_t args;
  };
  const Call calls[] = {
      {R"({"f": "sin", "a": [{"s": "x"}]})", NodeFunc::Sin, 1},
      {R"({"f": "Abs", "a": [{"s": "x"}]})", NodeFunc::Abs, 1},
      {R"({"f": "log1p", "a": []})", NodeFunc::Log1p, 0},
      {R"({"f": "tanh", "a": [{"s": "x"}, {"n": 2}]})", NodeFunc::Tanh, 2},
      {R"({"f": "LambertW", "a": [{"s": "z"}]})", NodeFunc::LambertW, 1},
      {R"({"f": "LambertW", "a": [{"s": "z"}, {"n": 0}]})", NodeFunc::LambertW, 2},
      {R"({"f": "LambertW", "a": [{"s": "z"}, {"n": -1}]})", NodeFunc::LambertWLower, 2},
      {R"({"f": "LambertW", "a": [{"s": "z"}, {"n": -1.0}]})", NodeFunc::LambertWLower, 2},
  };
  for (const Call& c : calls) {
    ExprNode n = node_ok(c.text);
    const auto* call = std::get_if<ExprNode::Call>(&n.node);
    ASSERT_NE(call, nullptr) << c.text;
    EXPECT_EQ(call->func, c.func) << c.text;
    EXPECT_EQ(call->args.size(), c.args) << c.text;
  }
  // Pins the enum's numeric values, so reordering NodeFunc breaks this test.
  EXPECT_EQ(static_cast<int>(NodeFunc::LambertWLower), 15);
  EXPECT_EQ(static_cast<int>(NodeFunc::Tanh), 13);
}

// A node naming only "f" or only "a" is unknown. "n" must be a JSON number within double range. A
// non-string function name is reported with an empty name. LambertW takes one or two arguments,
// and its branch must be a Num node equal to 0 or -1. Other branches are printed in plain decimal:
// 2.0 as "2", 1e21 with all its zeros, 2.5e-7 as "0.00000025". An error deep inside a tree
// surfaces with the inner message unchanged, with no path.
TEST(ExprNodeReader, Failures) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"3", "an expression node must be an object"},
      {"null", "an expression node must be an object"},
      {R"({})", "unknown expression node"},
      {R"({"n": "2"})", "bad number"},
      {R"({"n": 1e400})", "bad number"},
      {R"({"k": "tau"})", "unknown constant tau"},
      {R"({"q": [1]})", "bad ratio: a ratio needs two elements"},
      {R"({"c": "1+2j"})", "bad complex"},
      {R"({"c": [1]})", "bad complex"},
      {R"({"s": ["x"]})", "bad symbol"},
      {R"({"+": {"s": "x"}})", "bad list"},
      {R"({"*": [{"s": "x"}, 2]})", "an expression node must be an object"},
      {R"({"+": [{"*": [{"n": true}]}]})", "bad number"},
      {R"({"^": [{"n": 9}]})", "bad power"},
      {R"({"^": [{"n": 9}, {"n": 2}, 4]})", "an expression node must be an object"},
      {R"({"f": "sin"})", "unknown expression node"},
      {R"({"a": []})", "unknown expression node"},
      {R"({"f": "sqrt", "a": []})", "unsupported function sqrt"},
      {R"({"f": 3, "a": []})", "unsupported function "},
      {R"({"f": "sin", "a": {}})", "bad list"},
      {R"({"f": "LambertW", "a": []})", "bad LambertW arguments"},
      {R"({"f": "LambertW", "a": {}})", "bad LambertW arguments"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": 0}, {"n": 0}]})", "bad LambertW arguments"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"s": "k"}]})", "bad LambertW branch"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, 0]})", "bad LambertW branch"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": 1}]})", "unsupported LambertW branch 1"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": 2.0}]})", "unsupported LambertW branch 2"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": -0.5}]})", "unsupported LambertW branch -0.5"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": 1e21}]})", "unsupported LambertW branch 1000000000000000000000"},
      {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": 2.5e-7}]})", "unsupported LambertW branch 0.00000025"},
      {R"({"f": "LambertW", "a": [3, {"n": 0}]})", "an expression node must be an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(node_error(c.text), c.message) << c.text;
}

TEST(ExprNodeReader, DeepTreesAreReadOrRefusedWithoutOverflow) {
  // Each level wraps the previous expression in `{"+": [ ... ]}`, so depth counts the nested Add
  // nodes around the one symbol.
  auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"({"+": [)";
    text += R"({"s": "x"})";
    for (int i = 0; i < depth; ++i) text += "]}";
    return with_procedure(R"({"outputs": [{"expr": )" + text + "}]}");
  };
  // 200 levels load. 100000 levels must fail with a message containing "recursion limit exceeded"
  // rather than overflowing the stack.
  EXPECT_TRUE(load_pack_text(nested(200)).has_value());
  auto refused = load_pack_text(nested(100000));
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("recursion limit exceeded"), std::string::npos) << refused.error();
}

// find_procedure returns the first procedure whose key equals the text exactly. With a duplicate
// key it returns "one", never "two". Differences in case, a prefix or leading spaces do not match,
// and an empty list gives nullptr.
TEST(FindProcedure, FirstExactMatch) {
  Pack pack = load_ok(with_procedure(R"({"key": "bmed_bmi", "name": "one"}, {"key": "bmed_bmi", "name": "two"},
                                         {"key": "bmed_bmi2", "name": "three"})"));
  const Procedure* p = find_procedure(pack.procedures, "bmed_bmi");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name, "one");
  EXPECT_EQ(find_procedure(pack.procedures, "bmed_bmi2")->name, "three");
  EXPECT_EQ(find_procedure(pack.procedures, "BMED_BMI"), nullptr);
  EXPECT_EQ(find_procedure(pack.procedures, "bmed_bm"), nullptr);
  EXPECT_EQ(find_procedure(pack.procedures, " bmed_bmi"), nullptr);
  EXPECT_EQ(find_procedure({}, ""), nullptr);
}

}  // namespace
}  // namespace ov::engine
