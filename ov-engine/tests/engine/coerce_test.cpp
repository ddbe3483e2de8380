// Input coercion: values from JSON and their message texts, each input type's readings and
// refusals word for word, the hard size bounds, and number inputs converted to SI.
#include "ov/engine/coerce.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "ov/num/number_text.h"

namespace ov::engine {
namespace {

// Parses test JSON; on bad text it records a failure and returns an empty Value, so one bad row
// fails without stopping the rest of the test.
json::Value parse(std::string_view text) {
  auto v = json::read(text);
  if (!v) ADD_FAILURE() << "bad JSON in test: " << text << ": " << v.error();
  return v ? *v : json::Value();
}

// Test values are written as JSON, so "\"1, x\"" is the text 1, x and "[1, 2]" an array.
InputValue val(std::string_view json_text) { return input_value_from_json(parse(json_text)); }

// Python-style float text: 70 prints as 70.0, matching the expected strings in every table.
std::string num_text(double x) { return num::float_repr(x); }

// One line per coerced value, so a table can state the expected result as text.
std::string arg_text(const InputArg& arg) {
  // One overload per InputArg alternative; std::visit will not compile if an alternative lacks one
  // here.
  struct Visitor {
    std::string operator()(const InputArg::Number& n) { return "Number " + num_text(n.value); }
    std::string operator()(const InputArg::Integer& n) {
      // 24 bytes hold the longest int64 text, "-9223372036854775808" at 20 characters; to_chars
      // returns the end of what it wrote.
      char buf[24];
      return "Integer " + std::string(buf, std::to_chars(buf, buf + 24, n.value).ptr);
    }
    std::string operator()(const InputArg::Text& t) { return "Text <" + t.value + ">"; }
    std::string operator()(const InputArg::Boolean& b) { return b.value ? "Boolean true" : "Boolean false"; }
    std::string operator()(const InputArg::Vector& v) {
      std::string out = "Vector";
      for (double x : v.values) out += " " + num_text(x);
      return out;
    }
    std::string operator()(const InputArg::Matrix& m) {
      std::string out = "Matrix";
      for (size_t r = 0; r < m.rows.size(); ++r) {
        // Rows after the first are preceded by " /", so a 2x2 matrix reads "Matrix 1.0 2.0 / 3.0
        // 4.0".
        out += r ? " /" : "";
        for (double x : m.rows[r]) out += " " + num_text(x);
      }
      return out;
    }
    std::string operator()(const InputArg::Edges& e) {
      std::string out = "Edges";
      for (const Edge& edge : e.edges) {
        out += " <" + edge.from + ">-<" + edge.to + ">";
        // Only weighted edges get ":weight"; an unweighted edge prints as "<A>-<B>".
        if (edge.weight) out += ":" + num_text(*edge.weight);
      }
      return out;
    }
  };
  return std::visit(Visitor{}, arg.value);
}

// "= ..." for a coerced value, "<shape>" for a refusal without message, else the message.
std::string outcome_text(const CoerceResult& r) {
  if (r) return "= " + arg_text(*r);
  // A refusal may carry no message; such refusals are shown as "<shape>" so tables can expect
  // them.
  return r.error().message ? *r.error().message : "<shape>";
}

InputSpec spec_of(std::string symbol, std::string_view type) {
  InputSpec s;
  s.symbol = std::move(symbol);
  // value() throws on a word that parse_input_type rejects, so only words it accepts may be passed
  // here.
  s.type = parse_input_type(type).value();
  return s;
}

// value_json is the raw JSON of the input value, and expected is the outcome_text of coercing it.
struct Case {
  std::string value_json;
  std::string expected;
};

void run_cases(const InputSpec& spec, const std::vector<Case>& cases) {
  // Failures name the type and the value, since one table holds many rows.
  for (const Case& c : cases)
    EXPECT_EQ(outcome_text(coerce_input(spec, val(c.value_json))), c.expected)
        << input_type_name(spec.type) << " of " << c.value_json;
}

// ---- Values and texts ------------------------------------------------------------------------

TEST(CoerceValues, JsonValueTextIsPythonNotation) {
  // Integers past int64 turn into floats and print as Python would. -0 reads as the integer 0, 1E5
  // is a float, 1e400 overflows and prints as nan, and object keys keep their order.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"a": [1, true, null]})", "{'a': [1, True, None]}"},
      {R"({"k": [1.0, "x"]})", "{'k': [1.0, 'x']}"},
      {"12345678901234567890", "1.2345678901234567e+19"},
      {"-0", "0"},
      {"1.50", "1.5"},
      {"1E5", "100000.0"},
      {"1e400", "nan"},
      {"-9223372036854775808", "-9223372036854775808"},
      {R"("it's")", "\"it's\""},
      {R"({"b": 1, "a": {}})", "{'b': 1, 'a': {}}"},
      {"[]", "[]"},
      {"false", "False"},
  };
  for (const auto& [json_text, expected] : cases) EXPECT_EQ(json_value_text(parse(json_text)), expected) << json_text;
}

TEST(CoerceValues, JsonValueTextAbbreviatesDeepNesting) {
  json::Value v = json::Value::from_i64(1);
  // 10,000 nested arrays around 1: the text cuts the deep part to "[...]" and stays under 200
  // characters.
  for (int i = 0; i < 10'000; ++i) {
    json::Value::Array wrapper;
    wrapper.push_back(std::move(v));
    v = json::Value::from_array(std::move(wrapper));
  }
  std::string text = json_value_text(v);
  EXPECT_NE(text.find("[...]"), std::string::npos);
  EXPECT_LT(text.size(), 200u);
}

TEST(CoerceValues, FromJsonKeepsIntegersExact) {
  // Whole JSON numbers without a fraction or exponent stay exact Ints. "70.0" and "7e1" are
  // Floats, 2^63 is too large for Int and becomes a Float, and 1e-400 underflows to 0.0.
  EXPECT_EQ(std::get<InputValue::Int>(val("70").value).value, 70);
  EXPECT_EQ(std::get<InputValue::Int>(val("-0").value).value, 0);
  EXPECT_EQ(std::get<InputValue::Float>(val("70.0").value).value, 70.0);
  EXPECT_EQ(std::get<InputValue::Float>(val("7e1").value).value, 70.0);
  EXPECT_EQ(std::get<InputValue::Float>(val("9223372036854775808").value).value, 9223372036854775808.0);
  EXPECT_TRUE(std::isnan(std::get<InputValue::Float>(val("1e400").value).value));
  EXPECT_EQ(std::get<InputValue::Float>(val("1e-400").value).value, 0.0);
  EXPECT_EQ(std::get<InputValue::Str>(val(R"("70 kg")").value).text, "70 kg");
  // null, booleans, arrays and objects are kept as JSON and write back exactly as given.
  for (const char* kept : {"null", "true", "[1]", "{}"})
    EXPECT_EQ(json::write(std::get<InputValue::Json>(val(kept).value).value), kept);
}

TEST(CoerceValues, ReprPlainAndListTexts) {
  struct Row {
    InputValue value;
    std::string repr;
    std::string plain;
  };
  // repr quotes strings and plain text does not; otherwise they match, and strings inside a list
  // stay quoted in both.
  const std::vector<Row> rows = {
      {InputValue::str("a b"), "'a b'", "a b"},     {InputValue::integer(-42), "-42", "-42"},
      {InputValue::real(1e16), "1e+16", "1e+16"},   {InputValue::real(std::nan("")), "nan", "nan"},
      {val(R"(["x", 1])"), "['x', 1]", "['x', 1]"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(value_repr_text(r.value), r.repr);
    EXPECT_EQ(value_plain_text(r.value), r.plain);
  }
  std::vector<InputValue> list = {InputValue::str(" "), InputValue::str("B"), InputValue::real(2.5)};
  // Each item is written in repr form, so " " shows as ' '.
  EXPECT_EQ(value_list_text(list), "[' ', 'B', 2.5]");
  EXPECT_EQ(value_list_text({}), "[]");
}

// ---- Shared steps ----------------------------------------------------------------------------

TEST(CoerceSteps, SplitVectorText) {
  // The outer brackets are removed once, so "[[1]]" leaves "[1]". Commas, semicolons and any
  // whitespace, including U+3000 and the no-break space U+00A0, separate entries; a lone "[" is
  // kept as an entry.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"[1, 2, 3]", {"1", "2", "3"}},
      {"1 2 3", {"1", "2", "3"}},
      {"1;2;3", {"1", "2", "3"}},
      {"1,\t2,3", {"1", "2", "3"}},
      {"\u3000 4\u00a05 ", {"4", "5"}},
      {"[[1]]", {"[1]"}},
      {"[]", {}},
      {"", {}},
      {"[", {"["}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(split_vector_text(text), expected) << text;
}

TEST(CoerceSteps, SplitMatrixRows) {
  // In the outer "[[ ... ]]" form, rows are the bracketed groups and only the outermost brackets
  // go ("1, 2]x[3"). Otherwise ';' divides rows and leading spaces stay in the row text. A newline
  // alone divides nothing, and empty or blank parts are dropped ("1;; ;2").
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"[[1, 2], [3, 4]]", {"1, 2", "3, 4"}},
      {"[[1 2] [3 4]]", {"1 2", "3 4"}},
      {"[[1 2],\n[3 4]]", {"1 2", "3 4"}},
      {"1, 2; 3, 4", {"1, 2", " 3, 4"}},
      {"[1, 2]; [3, 4]", {"[1, 2]", " [3, 4]"}},
      {"1 2\n3 4", {"1 2\n3 4"}},
      {"1;; ;2", {"1", "2"}},
      {"[[1, 2]x[3]]", {"1, 2]x[3"}},
      {"  ", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(split_matrix_rows(text), expected) << text;
}

TEST(CoerceSteps, IsIntegerText) {
  // Accepted: surrounding spaces, one sign (also U+2212), and digits grouped by commas or
  // underscores. Refused: a sign alone, a leading separator, a fraction or exponent, doubled
  // signs, a digit outside 0-9 and an inner space.
  for (const char* yes : {"42", " +7 ", "-1,000", "\u22125", "1_000", "0"}) EXPECT_TRUE(is_integer_text(yes)) << yes;
  for (const char* no : {"", "+", "_1", ",1", "1.0", "1e3", "--1", "٤", "1 000"})
    EXPECT_FALSE(is_integer_text(no)) << no;
}

TEST(CoerceSteps, EntryNumber) {
  // Commas are dropped as separators, so "1,5" reads 15.0, not 1.5. The JSON number 1e400 is
  // already nan when read, so its message shows nan where the string form shows '1e400'. A boolean
  // is refused with its own wording.
  const std::vector<Case> cases = {
      {R"("1,000")", "1000.0"},
      {R"("1,5")", "15.0"},
      {R"("\u22122.5")", "-2.5"},
      {R"("1e-3")", "0.001"},
      {R"(" 1_5 ")", "15.0"},
      {"3", "3.0"},
      {"2.5", "2.5"},
      {R"("inf")", "x: 'inf' is not a finite number"},
      {R"("NaN")", "x: 'NaN' is not a finite number"},
      {R"("1e400")", "x: '1e400' is not a finite number"},
      {"1e400", "x: nan is not a finite number"},
      {R"("abc")", "x: 'abc' is not a number"},
      {R"("")", "x: '' is not a number"},
      {"true", "x: expected a number, got True"},
      {"null", "x: None is not a number"},
      {"[1]", "x: [1] is not a number"},
      {R"({"a": 1})", "x: {'a': 1} is not a number"},
  };
  for (const Case& c : cases) {
    auto r = entry_number(val(c.value_json), "x");
    EXPECT_EQ(r ? num_text(*r) : r.error(), c.expected) << c.value_json;
  }
}

TEST(CoerceSteps, InputListItems) {
  // An object gives its keys in order, not its values; strings, numbers, null and booleans give no
  // list at all.
  auto items = input_list_items(val(R"([1, "2", 3.5, null])"));
  ASSERT_TRUE(items);
  EXPECT_EQ(value_list_text(*items), "[1, '2', 3.5, None]");
  auto keys = input_list_items(val(R"({"b": 1, "a": 2})"));
  ASSERT_TRUE(keys);
  EXPECT_EQ(value_list_text(*keys), "['b', 'a']");
  for (const char* none : {R"("1 2")", "5", "5.5", "null", "true"}) EXPECT_FALSE(input_list_items(val(none))) << none;
}

// ---- The types -------------------------------------------------------------------------------

// Words that name no type never get past loading; a number input is not coerced here (it goes
// to SI), and coercion says so.
TEST(CoerceInput, UnknownTypeWords) {
  // Type words are exact: no other case, no spaces and no synonyms.
  for (const char* word : {"string", "array", "object", "Text", "Number", " text"})
    EXPECT_FALSE(parse_input_type(word)) << word;
  // "number" and the empty word both parse, since spec_of would throw otherwise, and coerce_input
  // refuses each with the same text naming 'number'.
  for (const char* number : {"number", ""})
    EXPECT_EQ(outcome_text(coerce_input(spec_of("x", number), val("1"))), "x: unknown input type 'number'");
  // Every type name parses back to its own type.
  for (InputType t : {InputType::Number, InputType::Text, InputType::Choice, InputType::Boolean, InputType::Integer,
                      InputType::Vector, InputType::Matrix, InputType::Edges})
    EXPECT_EQ(parse_input_type(input_type_name(t)), t);
}

TEST(CoerceInput, Text) {
  InputSpec s = spec_of("x", "text");
  // Text keeps the string as it is, spaces and case included, and refuses any non-string, numbers
  // too.
  run_cases(s, {
                   {R"("  A b ")", "= Text <  A b >"},
                   {R"("")", "= Text <>"},
                   {"3", "x: expected text, got 3"},
                   {"2.0", "x: expected text, got 2.0"},
                   {"null", "x: expected text, got None"},
                   {R"(["a"])", "x: expected text, got ['a']"},
               });
  // Lengths count characters, not bytes: "é" is two bytes in UTF-8 yet counts as one entry.
  s.min_length = 2;
  s.max_length = 3;
  run_cases(s, {
                   {R"("é")", "x: needs at least 2 entries, got 1"},
                   {R"("éé")", "= Text <éé>"},
                   {R"("abcd")", "x: allows at most 3 entries, got 4"},
               });
}

TEST(CoerceInput, Choice) {
  InputSpec s = spec_of("sex", "choice");
  s.choices = {"male", "female"};
  // Matching ignores case and surrounding spaces, and the result is the listed spelling. A JSON
  // number is compared by its text, as the "3" choice below shows.
  run_cases(s, {
                   {R"("FEMALE")", "= Text <female>"},
                   {R"(" Male ")", "= Text <male>"},
                   {"3", "sex: one of male, female; got 3"},
                   {R"("x")", "sex: one of male, female; got 'x'"},
                   {"null", "sex: one of male, female; got None"},
               });
  InputSpec cased = spec_of("g", "choice");
  // Case folding covers non-ASCII letters too: the small Roman numeral ⅰ matches Ⅰ.
  cased.choices = {"Ⅰ", "Type B", "3"};
  run_cases(cased, {
                       {R"("ⅰ")", "= Text <Ⅰ>"},
                       {R"("type b")", "= Text <Type B>"},
                       {"3", "= Text <3>"},
                   });
  // With no choices listed, every value is refused and the list part of the message is empty.
  run_cases(spec_of("e", "choice"), {{R"("")", "e: one of ; got ''"}});
}

TEST(CoerceInput, Boolean) {
  // Accepts JSON booleans, the integers 1 and 0, and strings such as yes, no, true and "0" in any
  // case, with spaces trimmed; the float 1.0, "on" and "2" are refused.
  run_cases(spec_of("b", "boolean"), {
                                         {"true", "= Boolean true"},
                                         {"false", "= Boolean false"},
                                         {R"(" Yes ")", "= Boolean true"},
                                         {R"("TRUE")", "= Boolean true"},
                                         {R"("no")", "= Boolean false"},
                                         {"1", "= Boolean true"},
                                         {"0", "= Boolean false"},
                                         {R"("0")", "= Boolean false"},
                                         {"1.0", "b: expected true or false, got 1.0"},
                                         {R"("on")", "b: expected true or false, got 'on'"},
                                         {R"("2")", "b: expected true or false, got '2'"},
                                         {"null", "b: expected true or false, got None"},
                                         {"[true]", "b: expected true or false, got [True]"},
                                     });
}

TEST(CoerceInput, Integer) {
  // Strings take the separators and signs of is_integer_text, and a whole value written as "4.0",
  // "1e3" or 3.0 is accepted. 9007199254740992.0 is 2^53 and passes, while the next double, 2^53 +
  // 2, is refused as not written exactly, as is a string past int64. The same digits as a JSON
  // number are already the float 1e+20 in the message.
  run_cases(spec_of("n", "integer"),
            {
                {R"("42")", "= Integer 42"},
                {R"(" 1,000 ")", "= Integer 1000"},
                {R"("\u22125")", "= Integer -5"},
                {R"("+7")", "= Integer 7"},
                {R"("1_0")", "= Integer 10"},
                {R"("4.0")", "= Integer 4"},
                {R"("1e3")", "= Integer 1000"},
                {"3.0", "= Integer 3"},
                {"-9223372036854775808", "= Integer -9223372036854775808"},
                {"9007199254740992.0", "= Integer 9007199254740992"},
                {"9007199254740994.0", "n: expected a whole number written exactly, got 9007199254740994.0"},
                {R"("4.5")", "n: expected a whole number written exactly, got '4.5'"},
                {R"("99999999999999999999")", "n: expected a whole number written exactly, got '99999999999999999999'"},
                {"99999999999999999999", "n: expected a whole number written exactly, got 1e+20"},
                {"true", "n: expected a whole number, got True"},
                {R"("abc")", "n: 'abc' is not a number"},
                {R"("inf")", "n: 'inf' is not a finite number"},
                {"null", "n: None is not a number"},
            });
  // Bounds are inclusive. The message quotes a bound as written ("1e5") and the refused value with
  // six significant digits (1.23457e+08).
  InputSpec bounded = spec_of("n", "integer");
  bounded.min = Bound{1, "1"};
  bounded.max = Bound{1e5, "1e5"};
  run_cases(bounded, {
                         {"0", "n: must be at least 1, got 0"},
                         {"1", "= Integer 1"},
                         {"100000", "= Integer 100000"},
                         {"123456789", "n: must be at most 1e5, got 1.23457e+08"},
                     });
}

TEST(CoerceInput, Vector) {
  InputSpec s = spec_of("v", "vector");
  // A string is split as split_vector_text splits it, an array gives its items and an object its
  // keys; a number, null or boolean is a shape refusal with no message.
  run_cases(s, {
                   {R"("[1, 2, 3]")", "= Vector 1.0 2.0 3.0"},
                   {R"([1, "2", 3.5])", "= Vector 1.0 2.0 3.5"},
                   {R"({"4": 0, "5": 0})", "= Vector 4.0 5.0"},
                   {R"("")", "= Vector"},
                   {"[]", "= Vector"},
                   {R"("1, x")", "v: 'x' is not a number"},
                   {"[true]", "v: expected a number, got True"},
                   {"[[1]]", "v: [1] is not a number"},
                   {R"("inf")", "v: 'inf' is not a finite number"},
                   {"5", "<shape>"},
                   {"null", "<shape>"},
                   {"true", "<shape>"},
               });
  s.min_length = 2;
  s.max_length = 3;
  run_cases(s, {
                   {R"("1")", "v: needs at least 2 entries, got 1"},
                   {"[1, 2, 3, 4]", "v: allows at most 3 entries, got 4"},
                   {R"("1 x 3 4")", "v: 'x' is not a number"},  // entries are read before counting
               });
}

TEST(CoerceInput, Matrix) {
  InputSpec s = spec_of("M", "matrix");
  s.max_length = 1;  // does not apply to matrices
  // Without brackets a newline does not start a row, so "1 2\n3 4" is one row of four. The string
  // row "12" yields 1.0 and 2.0, and an empty matrix counts as not rectangular.
  run_cases(s, {
                   {R"("[[1, 2], [3, 4]]")", "= Matrix 1.0 2.0 / 3.0 4.0"},
                   {R"("1 2; 3 4")", "= Matrix 1.0 2.0 / 3.0 4.0"},
                   {R"("1 2\n3 4")", "= Matrix 1.0 2.0 3.0 4.0"},
                   {R"([[1, "2"], [3, 4.5]])", "= Matrix 1.0 2.0 / 3.0 4.5"},
                   {R"(["12", "34"])", "= Matrix 1.0 2.0 / 3.0 4.0"},
                   {R"("[[1, 2], [3]]")", "M: expected a rectangular matrix (rows of equal length)"},
                   {R"("")", "M: expected a rectangular matrix (rows of equal length)"},
                   {"[]", "M: expected a rectangular matrix (rows of equal length)"},
                   {"[[], []]", "M: expected a rectangular matrix (rows of equal length)"},
                   {R"("[[1, x], [3]]")", "M: 'x' is not a number"},  // cells are read before the shape check
                   {R"([[1, 2], 3])", "<shape>"},
                   {R"([[1, "x"], 3])", "<shape>"},  // every row is formed before any cell is read
                   {"7", "<shape>"},
               });
}

TEST(CoerceInput, Edges) {
  // In text, edges are divided by ';' or ',' and blank parts are skipped; a hyphen, an en dash or
  // a space joins the two nodes, and a trailing number is the weight. A comma inside a number
  // splits it, so "A B 1,5" leaves the part "5". Either every edge has a weight or none has.
  InputSpec s = spec_of("E", "edges");
  // In array form each edge has two or three items and names are trimmed. The number 1 as a node
  // becomes the name "1", and the two-character string "xy" becomes the edge x-y. A blank name is
  // refused, and an item that is not a list is a shape refusal.
  run_cases(s, {
                   {R"("A-B 4; B–C 2.5, C D 1")", "= Edges <A>-<B>:4.0 <B>-<C>:2.5 <C>-<D>:1.0"},
                   {R"(" A - B −3 ")", "= Edges <A>-<B>:-3.0"},
                   {R"("X Y 1e-2")", "= Edges <X>-<Y>:0.01"},
                   {R"("P Q\n; R–S")", "= Edges <P>-<Q> <R>-<S>"},
                   {R"("a-b 1.2.3")", "E: '1.2.3' is not a number"},
                   {R"("A-B 4, B-C")", "E: give a weight for every edge or for none"},
                   {R"("A-B-C")", "E: cannot read the edge 'A-B-C'; write 'A-B 4' or 'A B 4'"},
                   {R"("A B 1,5")", "E: cannot read the edge '5'; write 'A-B 4' or 'A B 4'"},
                   {R"("A B C D")", "E: cannot read the edge 'A B C D'; write 'A-B 4' or 'A B 4'"},
                   {R"(";; ,")", "= Edges"},
                   {R"([["A", "B", 4], ["B", "C", 2]])", "= Edges <A>-<B>:4.0 <B>-<C>:2.0"},
                   {R"([[" A ", 1], "xy"])", "= Edges <A>-<1> <x>-<y>"},
                   {R"([["A", "B", "x"]])", "E: 'x' is not a number"},
                   {R"([["A"]])", "E: each edge is (u, v) or (u, v, weight); got ['A']"},
                   {R"([["A", "B", 1, 2]])", "E: each edge is (u, v) or (u, v, weight); got ['A', 'B', 1, 2]"},
                   {R"([[" ", "B"]])", "E: an edge needs two node names; got [' ', 'B']"},
                   {R"([["A", "B"], 5])", "<shape>"},
                   {"5", "<shape>"},
               });
  s.min_length = 2;
  s.max_length = 2;
  // The length bounds count edges.
  run_cases(s, {
                   {R"("A-B")", "E: needs at least 2 entries, got 1"},
                   {R"("A-B, B-C, C-D")", "E: allows at most 2 entries, got 3"},
               });
}

// ---- Bounds the model leaves open ------------------------------------------------------------

std::string repeated(std::string_view unit, size_t n) {
  // Builds n copies of unit, for inputs just past each hard limit.
  std::string out;
  out.reserve(unit.size() * n);
  for (size_t i = 0; i < n; ++i) out += unit;
  return out;
}

TEST(CoerceBounds, HardLimits) {
  // Each hard limit applies with no bound set in the spec. Entries are counted after reading, so
  // one entry over the limit reports the exact count; text length counts characters, with "é"
  // again counting once.
  const std::string count = std::to_string(MAX_LIST_ENTRIES + 1);
  EXPECT_EQ(outcome_text(coerce_input(spec_of("v", "vector"), InputValue::str(repeated("1 ", MAX_LIST_ENTRIES + 1)))),
            "v: allows at most 100000 entries, got " + count);
  EXPECT_EQ(outcome_text(coerce_input(spec_of("v", "vector"), val("[" + repeated("1,", MAX_LIST_ENTRIES) + "1]"))),
            "v: allows at most 100000 entries, got " + count);
  EXPECT_EQ(outcome_text(coerce_input(spec_of("t", "text"), InputValue::str(repeated("é", MAX_TEXT_CHARS + 1)))),
            "t: allows at most 100000 entries, got " + std::to_string(MAX_TEXT_CHARS + 1));
  EXPECT_EQ(outcome_text(coerce_input(spec_of("E", "edges"), InputValue::str(repeated("a b,", MAX_EDGES + 1)))),
            "E: allows at most 10000 entries, got 10001");
  EXPECT_EQ(outcome_text(coerce_input(spec_of("E", "edges"), val("[" + repeated("[1, 2],", MAX_EDGES) + "[1, 2]]"))),
            "E: allows at most 10000 entries, got 10001");
  // The edges text is measured in bytes before any parsing, so a string of commas, which would
  // give no edges, is still refused.
  EXPECT_EQ(
      outcome_text(coerce_input(spec_of("E", "edges"), InputValue::str(std::string(MAX_EDGES_TEXT_BYTES + 1, ',')))),
      "E: the value is too long (262145 bytes; at most 262144)");
  EXPECT_EQ(outcome_text(coerce_input(spec_of("M", "matrix"), InputValue::str(repeated("1;", MAX_MATRIX_ROWS + 1)))),
            "M: allows at most 10000 rows, got " + std::to_string(MAX_MATRIX_ROWS + 1));
  // 500 rows of 501 entries stay within the row limit, but their 250,500 entries pass the entry
  // limit.
  EXPECT_EQ(
      outcome_text(coerce_input(spec_of("M", "matrix"), InputValue::str(repeated(repeated("1 ", 501) + ";", 500)))),
      "M: allows at most 250000 entries, got 250500");
  // A vector's whole text is capped in bytes too, even when it holds only spaces, as here.
  EXPECT_EQ(
      outcome_text(coerce_input(spec_of("v", "vector"), InputValue::str(std::string(MAX_VALUE_TEXT_BYTES + 1, ' ')))),
      "v: the value is too long (1048577 bytes; at most 1048576)");
  // At the bounds everything is still read.
  auto at_bound = coerce_input(spec_of("v", "vector"), InputValue::str(repeated("1 ", MAX_LIST_ENTRIES)));
  ASSERT_TRUE(at_bound);
  EXPECT_EQ(std::get<InputArg::Vector>(at_bound->value).values.size(), MAX_LIST_ENTRIES);
}

// ---- Number inputs ---------------------------------------------------------------------------

std::unordered_map<std::string, Kind> test_kinds() {
  // Three kinds: mass, an absolute temperature and a temperature difference. The two temperature
  // kinds differ only in the last flag, and with it set 10 °C reads as 10.0 rather than 283.15.
  std::unordered_map<std::string, Kind> kinds;
  Kind mass{"mass", "kg", {}, false};
  mass.dim.exps[DIM_MASS] = {1, 1};
  Kind temperature{"temperature", "K", {}, false};
  temperature.dim.exps[DIM_TEMPERATURE] = {1, 1};
  Kind difference{"temperature_difference", "K", {}, true};
  difference.dim.exps[DIM_TEMPERATURE] = {1, 1};
  kinds.emplace("mass", mass);
  kinds.emplace("temperature", temperature);
  kinds.emplace("temperature_difference", difference);
  return kinds;
}

std::string number_text(std::string_view symbol, std::string_view kind, const InputValue& value,
                        const std::unordered_map<std::string, Kind>& kinds) {
  // Builds a number spec whose kind is the name looked up in kinds, and returns the SI value's
  // text or the refusal message.
  InputSpec spec = spec_of(std::string(symbol), "number");
  spec.kind = std::string(kind);
  auto r = number_input_si(spec, kinds, value);
  return r ? num_text(*r) : r.error();
}

TEST(CoerceNumber, QuantitiesBecomeSi) {
  // A unit is converted to the kind's SI unit (70000 g gives 70.0), and a bare number is taken as
  // already in SI. The message names the kind, with spaces for underscores, and its SI unit.
  const auto kinds = test_kinds();
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"mass", R"("70 kg")", "70.0"},
      {"mass", R"("70000 g")", "70.0"},
      {"mass", "70", "70.0"},
      {"mass", "2.5", "2.5"},
      {"mass", R"("70 m")", "m is a mass: its unit must be like kg, not 'm'."},
      {"mass", R"("70 kgg")", "cannot read m='70 kgg': give a number and a unit of mass (e.g. '3 kg')."},
      {"mass", R"("kg")", "cannot read m='kg': give a number and a unit of mass (e.g. '3 kg')."},
      {"mass", "true", "cannot read m=True: give a number and a unit of mass (e.g. '3 kg')."},
      {"temperature", R"("10 °C")", "283.15"},
      {"temperature_difference", R"("10 °C")", "10.0"},
      {"temperature_difference", R"("1 kg")", "m is a temperature difference: its unit must be like K, not 'kg'."},
  };
  for (const auto& [kind, value, expected] : cases)
    EXPECT_EQ(number_text("m", kind, val(value), kinds), expected) << kind << " " << value;
}

TEST(CoerceNumber, PlainNumbers) {
  const auto kinds = test_kinds();
  // Plain reading allows a fraction a/b, spaces between digits and a leading or trailing dot, and
  // booleans read as 1 and 0. "inf" alone is refused, yet "inf/2" and "1/nan" give inf and nan.
  // "1/0", underscores and commas are refused, unlike in entry_number.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("1/4")", "0.25"},
      {R"("1 000")", "1000.0"},
      {R"("2.5e3")", "2500.0"},
      {R"("-.5")", "-0.5"},
      {R"("5.")", "5.0"},
      {R"(" 3 / -6 ")", "-0.5"},
      {R"("inf/2")", "inf"},
      {R"("1/nan")", "nan"},
      {"true", "1.0"},
      {"false", "0.0"},
      {"7", "7.0"},
      {R"("1/0")", "x='1/0' is not a number."},
      {R"("12a")", "x='12a' is not a number."},
      {R"("inf")", "x='inf' is not a number."},
      {R"("1_000")", "x='1_000' is not a number."},
      {R"("1,000")", "x='1,000' is not a number."},
      {R"("e5")", "x='e5' is not a number."},
      {R"("1/2/3")", "x='1/2/3' is not a number."},
      {R"("")", "x='' is not a number."},
      {"null", "x=None is not a number."},
      {"[1]", "x=[1] is not a number."},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(number_text("x", "number", val(value), kinds), expected) << value;
    // A kind the Pack lacks, or no kinds at all, reads the value the same plain way.
    EXPECT_EQ(number_text("x", "mass", val(value), {}), expected) << value;
    EXPECT_EQ(number_text("x", "volume", val(value), kinds), expected) << value;
  }
}

}  // namespace
}  // namespace ov::engine
