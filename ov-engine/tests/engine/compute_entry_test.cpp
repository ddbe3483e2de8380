// The JSON compute entry: request forms, the exact answer text, refusals of unreadable
// requests, and the per-thread last solved answer.
#include "ov/engine/compute.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace ov::engine {
namespace {

// Pack text loaded in SetUp. The input meanings, assumptions, name, method and structured_example
// reappear word for word in the expected answers and the NEEDS_INPUT message below, so editing any
// of them changes those strings.
constexpr std::string_view DEFINITION = R"json({
  "kinds": {
    "mass": {"dim": ["1", "0", "0", "0", "0", "0", "0", "0"], "unit": "kg"},
    "length": {"dim": ["0", "1", "0", "0", "0", "0", "0", "0"], "unit": "m"}
  },
  "relations": [],
  "procedures": [
    {"key": "bmed_bmi", "name": "Body mass index", "method": "BMI = m/h^2", "primary": "BMI", "native": true,
     "inputs": [{"symbol": "m", "kind": "mass", "meaning": "body mass"},
                {"symbol": "h", "kind": "length", "meaning": "height"}],
     "outputs": [{"symbol": "BMI", "kind": "number", "meaning": "body mass index"},
                 {"symbol": "BMI_prime", "kind": "number", "meaning": "BMI prime"}],
     "assumptions": ["adult", "not pregnant"],
     "structured_example": "solve('bmed_bmi', m='70 kg', h='1.75 m')"}
  ]
})json";

// Exact answer text for m = 70 kg, h = 1.75 m: 70 / 1.75² = 70 / 3.0625 = 22.857142857142858, and
// BMI_prime = 22.857142857142858 / 25 = 0.9142857142857143. The unit is empty because the outputs'
// kind "number" is not in the kinds table. The whole string is compared, so member order matters
// too.
constexpr std::string_view BMI_ANSWER =
    R"({"outcome":"SOLVED","message":"","value":22.857142857142858,"unit":"","solved_for":"BMI",)"
    R"("si":[["m",70.0],["h",1.75]],"values":[["BMI",22.857142857142858,""],["BMI_prime",0.9142857142857143,""]],)"
    R"("target":"BMI","phrase":"body mass index","assumptions":["adult","not pregnant"],)"
    R"("name":"Body mass index","equation":"BMI = m/h^2"})";

// Answer for any request whose key is missing or is not a string. Such a key is read as the empty
// key.
constexpr std::string_view UNKNOWN_EMPTY =
    R"({"outcome":"INVALID_INPUT","message":"unknown capability ''","value":null,"unit":null})";

// Reads a numeric argument from the dispatcher's map. If the name is absent, at() throws. If the
// value is not a Number, std::get throws.
double arg(const ArgMap& args, const char* name) { return std::get<InputArg::Number>(args.at(name).value).value; }

class ComputeEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = load_pack_text(DEFINITION);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    pack_ = std::move(*loaded);
    // The dispatcher computes BMI directly. It answers failed for any other key and refuses masses
    // above 500, which the refusal test uses with 600.
    pack_.dispatcher = [](std::string_view key, const ArgMap& args) {
      if (key != "bmed_bmi") return ProcedureOutcome::failed();
      double m = arg(args, "m"), h = arg(args, "h");
      if (m > 500) return ProcedureOutcome::refused("give a mass below 500 kg");
      double bmi = m / (h * h);
      return ProcedureOutcome::done(
          {{"BMI", json::Value::from_f64(bmi)}, {"BMI_prime", json::Value::from_f64(bmi / 25)}}, 0.0);
    };
  }
  std::string compute(std::string_view request) { return compute_json(pack_, request); }
  Pack pack_;
};

// Five request forms must give the same text: an object with a null target, an array of pairs,
// bare numbers with a BMI_prime target and an extra "ms" member, surrounding whitespace with gram
// and centimetre units and a third pair element, and a duplicate "m" where the later 70 kg wins.
// Because the output is still "BMI", the target member leaves the answer unchanged.
TEST_F(ComputeEntry, WritesTheWholeAnswerForEveryInputForm) {
  const std::vector<std::string_view> requests = {
      R"({"key":"bmed_bmi","inputs":{"m":"70 kg","h":"1.75 m"},"target":null})",
      R"({"key":"bmed_bmi","inputs":[["m","70 kg"],["h","1.75 m"]]})",
      R"({"key":"bmed_bmi","inputs":{"m":70,"h":1.75},"target":"BMI_prime","ms":5})",
      R"( {"key":"bmed_bmi","inputs":[["m","70000 g",7],["h","175 cm"]]} )",
      R"({"key":"bmed_bmi","inputs":{"m":"1 kg","h":"1.75 m","m":"70 kg"}})",
  };
  for (std::string_view r : requests) EXPECT_EQ(compute(r), BMI_ANSWER) << r;
}

// Requests that are not objects, or whose key is not a string, read as the empty key. An "inputs"
// string is ignored.
TEST_F(ComputeEntry, ReadsRequestsWithoutTheirMembersAsEmpty) {
  for (std::string_view r : {"{}", "[]", "42", "\"bmed_bmi\"", R"({"key":7,"inputs":"m=70"})"})
    EXPECT_EQ(compute(r), UNKNOWN_EMPTY) << r;
  // Null inputs count as none given. The message lists each input symbol with its meaning, then
  // the structured example.
  EXPECT_EQ(compute(R"({"key":"bmed_bmi","inputs":null})"),
            R"({"outcome":"NEEDS_INPUT","message":"bmed_bmi needs m, h (body mass; height). )"
            R"(Example: solve('bmed_bmi', m='70 kg', h='1.75 m').","value":null,"unit":null})");
  // an element that is not a pair has the empty name; a pair without a value gives null
  EXPECT_EQ(compute(R"({"key":"bmed_bmi","inputs":[5]})"),
            R"({"outcome":"INVALID_INPUT","message":"'' is not an input of bmed_bmi. )"
            R"(It takes: m (body mass), h (height).","value":null,"unit":null})");
  // A one-element pair carries a null value, which the message prints as None.
  EXPECT_EQ(compute(R"({"key":"bmed_bmi","inputs":[["h"]]})"),
            R"({"outcome":"INVALID_INPUT","message":"cannot read h=None: give a number and a unit of )"
            R"(length (e.g. '3 m').","value":null,"unit":null})");
}

// Unreadable text is answered with the reader's own error text after "not a JSON request: ". The
// loop first confirms that json::read rejects each string.
TEST_F(ComputeEntry, AnswersUnreadableTextWithTheReadersError) {
  for (std::string_view r : {"", "{\"key\"", "{} x", "{\"key\":\"a\",}", "nul"}) {
    auto parsed = json::read(r);
    ASSERT_FALSE(parsed.has_value()) << r;
    EXPECT_EQ(compute(r),
              R"({"outcome":"UNRECOGNIZED_FORMAT","message":"not a JSON request: )" + parsed.error() + "\"}")
        << r;
  }
  // One bracket past MAX_REQUEST_DEPTH is refused. Only the prefix is checked, because the depth
  // error text comes from the reader.
  std::string deep(MAX_REQUEST_DEPTH + 1, '[');
  EXPECT_TRUE(compute(deep).starts_with(R"({"outcome":"UNRECOGNIZED_FORMAT","message":"not a JSON request: )"));
  // The key alone is MAX_REQUEST_BYTES long, so the whole request is over the limit. The message
  // states the limit as 4194304 bytes.
  std::string huge = R"({"key":")" + std::string(MAX_REQUEST_BYTES, 'k') + "\"}";
  EXPECT_EQ(compute(huge), R"({"outcome":"UNRECOGNIZED_FORMAT","message":"not a JSON request: )"
                           R"(the request is larger than 4194304 bytes"})");
}

// A dispatcher refusal becomes INVALID_INPUT. The message is prefixed with the procedure name and
// ends with a period. solved_for and the SI inputs (600.0 and 2.0 from "2 m") are kept, but no
// values.
TEST_F(ComputeEntry, ARefusalKeepsSolvedForAndSiButNoValues) {
  EXPECT_EQ(compute(R"({"key":"bmed_bmi","inputs":{"m":600,"h":"2 m"}})"),
            R"({"outcome":"INVALID_INPUT","message":"Body mass index: give a mass below 500 kg.",)"
            R"("value":null,"unit":null,"solved_for":"BMI","si":[["m",600.0],["h",2.0]]})");
}

// request_inputs keeps member order. 70 becomes Int, while 70.0 and 7e1 become Float. The
// out-of-range 1e400 becomes a NaN Float, a string becomes Str and an object becomes Json.
// INT64_MIN still fits Int, but 2^63, one past INT64_MAX, becomes Float.
TEST(ComputeInputs, ConvertsJsonValuesAsStated) {
  auto request = json::read(R"({"inputs":{"a":70,"b":70.0,"c":7e1,"d":1e400,"e":"70 kg","f":{"value":70},)"
                            R"("g":-9223372036854775808,"h":9223372036854775808}})");
  ASSERT_TRUE(request.has_value());
  InputList inputs = request_inputs(*request);
  ASSERT_EQ(inputs.size(), 8u);
  EXPECT_EQ(std::get<InputValue::Int>(inputs[0].second.value).value, 70);
  EXPECT_EQ(std::get<InputValue::Float>(inputs[1].second.value).value, 70.0);
  EXPECT_EQ(std::get<InputValue::Float>(inputs[2].second.value).value, 70.0);
  EXPECT_TRUE(std::isnan(std::get<InputValue::Float>(inputs[3].second.value).value));
  EXPECT_EQ(std::get<InputValue::Str>(inputs[4].second.value).text, "70 kg");
  EXPECT_TRUE(std::get<InputValue::Json>(inputs[5].second.value).value.is_object());
  EXPECT_EQ(std::get<InputValue::Int>(inputs[6].second.value).value, INT64_MIN);
  EXPECT_EQ(std::get<InputValue::Float>(inputs[7].second.value).value, 9223372036854775808.0);
}

// The fingerprint is a compact JSON array of key, inputs as given and target; the space after the
// request's comma is gone.
TEST_F(ComputeEntry, RemembersOnlyTheLastSolvedRequestOfThisThread) {
  const std::string_view solved = R"({"key":"bmed_bmi", "inputs":{"m":"70 kg","h":"1.75 m"}})";
  compute(solved);
  ASSERT_TRUE(last_solved().has_value());
  EXPECT_EQ(last_solved()->fingerprint, R"(["bmed_bmi",{"m":"70 kg","h":"1.75 m"},null])");
  EXPECT_EQ(last_solved()->outcome.outcome, SOLVED);
  // The stored value equals the plain double computation exactly, not just approximately.
  EXPECT_EQ(last_solved()->outcome.value, 70.0 / (1.75 * 1.75));

  // A new thread starts with no entry, so the entry is stored per thread.
  std::thread([&] {
    EXPECT_FALSE(last_solved().has_value());
    compute(solved);
    EXPECT_TRUE(last_solved().has_value());
  }).join();

  compute("{\"key\"");  // unreadable: the entry stays
  EXPECT_TRUE(last_solved().has_value());
  // A readable request that does not solve clears the entry. Unreadable text, above, does not.
  compute(R"({"key":"bmed_bmi"})");
  EXPECT_FALSE(last_solved().has_value());
}

}  // namespace
}  // namespace ov::engine
