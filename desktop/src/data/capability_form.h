// A capability's input form: one row per declared input, prefilled from the worked example,
// which the page edits and the compute bridge turns into the engine's request.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ov/engine/pack.h"

namespace desktop {

struct ModelIndex;

// One input of the form. All texts are owned, so a form can be copied to another thread.
struct InputRow {
  std::string symbol;        // the key under which the value is sent
  std::string label;         // shown before the editor; may be empty
  std::string default_unit;  // the kind's unit: "1" dimensionless, "" a kind the definition lacks
  std::string input_type;    // "number", "integer", "vector", "choice", "matrix" or "boolean"
  std::vector<std::string> choices;
  std::string value_text;  // as the user edits it
  std::string unit_text;
  std::string example_value;  // for going back to the worked example
  std::string example_unit;
  bool required = true;
  friend bool operator==(const InputRow&, const InputRow&) = default;
};

struct CapabilityForm {
  std::string key;
  std::vector<InputRow> rows;  // in the model definition's order
  // The symbol solved for: its row is neither sent nor required. None for a procedure.
  std::optional<std::string> target;
  std::optional<std::string> initial_target;
  std::string_view model_id = "biomedical_science";
  bool target_choosable = false;  // a relation lets the user pick what to find
  friend bool operator==(const CapabilityForm&, const CapabilityForm&) = default;
};

// The form of the relation or procedure with exactly this key (relations first), loading the
// model definition and the model index first; none when the definition has neither.
std::optional<CapabilityForm> build_form(std::string_view key);

// The unit of the kind with exactly this name in the model definition; "" when it has none.
std::string form_unit_for_kind(std::string_view kind);

// build_form over a given definition and index (a capability the index lacks gets no example).
std::optional<CapabilityForm> build_form_from(const ov::engine::Pack& pack, const ModelIndex& index,
                                              std::string_view key);
std::string form_unit_in(const ov::engine::Pack& pack, std::string_view kind);

}  // namespace desktop
