// One compute of a capability form on the calling thread: the engine's request built from the
// form, the engine's JSON compute entry, and its answer read back into what the pages show.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/data/capability_form.h"
#include "desktop/data/index_records.h"
#include "ov/json/json.h"

namespace desktop {

// One value of a solved answer. `text` and `copy_text` never carry the unit.
struct ResultRow {
  std::string name;       // output or input symbol, or "value"
  std::string label;      // the form row's label, else the index's output meaning, else ""
  std::string text;       // as shown
  std::string copy_text;  // all digits, for the copy button
  std::string unit;       // "" for a plain number
  friend bool operator==(const ResultRow&, const ResultRow&) = default;
};

struct ComputeResult {
  std::string outcome = "INTERNAL_ERROR";
  std::string message;
  std::vector<ResultRow> rows;  // empty unless solved
  std::string title;
  std::vector<std::string> assumptions;
  std::optional<std::string> explanation;
  double elapsed_ms = 0;  // the engine's part only
  bool solved = false;
  friend bool operator==(const ComputeResult&, const ComputeResult&) = default;
};

// What compute gives: the result, and the request text that the figure request repeats.
struct ComputeOutput {
  ComputeResult result;
  std::string request;
};

// Computes the form on this thread, blocking it: loads the model definition first, replaces
// this thread's last solved answer, and reports every engine outcome in the result. A broken
// internal invariant (ov::py::InternalFailure) unwinds to the caller.
ComputeOutput compute(const ModelEntry& model, const CapabilityForm& form);

// The request and, beside it, the "inputs" of the explanation context: for each row that is
// not the target and whose trimmed value is not empty, symbol -> "value unit" text in the
// request and symbol -> {"value": typed value, "unit"} in the context, both in form order.
struct FormRequest {
  std::string text;                // {"key", "inputs", "target"}, compact
  ov::json::Value context_inputs;  // an object
};
FormRequest build_request(const CapabilityForm& form);

// The typed value of a trimmed form value, for the explanation context only: a boolean for a
// boolean row, a whole number with all its digits, a finite decimal in the JSON writer's double
// form, else the text itself.
ov::json::Value typed_value(std::string_view value, std::string_view input_type);

// Reads an answer text into a result; every missing or ill-typed member takes its default.
// `cap` and `explain` are the index records of the form's key, when the model has them.
ComputeResult read_answer(std::string_view answer_text, const CapabilityForm& form, const CapData* cap,
                          const Explain* explain, const ov::json::Value& context_inputs);

}  // namespace desktop
