// The Outcome: the engine's one result record, its outcome codes, and the constructors that
// every path uses so that all Outcomes share the same defaults.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ov/engine/pack.h"
#include "ov/json/json.h"

namespace ov::engine {

// The outcome codes: a closed set, written in answers by name (`outcome_code_name`).
enum class OutcomeCode : uint8_t {
  Solved,
  NeedsInput,
  InvalidInput,
  OutOfScope,
  Ambiguous,
  UnrecognizedFormat,
  InternalError,
};

inline constexpr OutcomeCode SOLVED = OutcomeCode::Solved;
inline constexpr OutcomeCode NEEDS_INPUT = OutcomeCode::NeedsInput;
inline constexpr OutcomeCode INVALID_INPUT = OutcomeCode::InvalidInput;
inline constexpr OutcomeCode OUT_OF_SCOPE = OutcomeCode::OutOfScope;
inline constexpr OutcomeCode AMBIGUOUS = OutcomeCode::Ambiguous;
inline constexpr OutcomeCode UNRECOGNIZED_FORMAT = OutcomeCode::UnrecognizedFormat;
inline constexpr OutcomeCode INTERNAL_ERROR = OutcomeCode::InternalError;

// The name answers carry ("SOLVED", "NEEDS_INPUT", ...).
std::string_view outcome_code_name(OutcomeCode code);
// The code a name stands for; nothing for any other text.
std::optional<OutcomeCode> parse_outcome_code(std::string_view name);
// The name, for test messages.
std::ostream& operator<<(std::ostream& out, OutcomeCode code);

// A check residual up to this counts as passed.
inline constexpr double CHECK_TOLERANCE = 1e-9;

struct OutputValue {
  std::string symbol;
  json::Value value;  // as the procedure produced it
  std::string unit;
  friend bool operator==(const OutputValue&, const OutputValue&) = default;
};

struct UsedInput {
  std::string name;
  std::string unit;
  double value = 0;  // NaN for a text input
  std::string text;  // empty for a number input
};

using SiList = std::vector<std::pair<std::string, double>>;

// Fields in the order of the answer JSON's keys.
struct Outcome {
  OutcomeCode outcome = INTERNAL_ERROR;
  std::string message;
  std::optional<double> value;
  std::optional<std::string> unit;
  std::optional<std::string> solved_for;
  SiList si;
  std::vector<OutputValue> values;
  std::optional<std::string> target;
  std::string phrase;
  std::vector<std::string> assumptions;
  std::string name;
  std::string equation;
  std::vector<UsedInput> inputs_used;  // never written to the answer JSON
};

// The code and the message; everything else absent or empty.
Outcome new_outcome(OutcomeCode code, std::string message);

// INVALID_INPUT "{name}: {message}." with the SI values so far and the primary as solved_for.
Outcome invalid_input_outcome(const Procedure& procedure, const SiList& si, std::string_view message);

// INTERNAL_ERROR with the fixed apology.
Outcome internal_error_outcome();

// The SI unit text of a kind: empty for "number", for a kind the Pack lacks, else its unit.
std::string kind_unit(const Pack& pack, std::string_view kind_name);

// The dispatcher's (symbol, value) pairs with the unit of each symbol's declared output (empty
// for an undeclared symbol); the values are taken as they are.
std::vector<OutputValue> attach_output_units(const std::vector<std::pair<std::string, json::Value>>& outputs,
                                             const Procedure& procedure, const Pack& pack);

// The Outcome that ends a procedure run that got as far as the procedure's result: SOLVED when
// the residual passes the check, else INTERNAL_ERROR without values.
Outcome build_outcome(const Procedure& procedure, std::vector<OutputValue> rows, const SiList& si, double residual,
                      const std::vector<std::string>& si_order,
                      const std::unordered_map<std::string, double>& si_values,
                      const std::unordered_map<std::string, std::string>& texts, const Pack& pack);

}  // namespace ov::engine
