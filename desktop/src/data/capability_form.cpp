// Building a capability's form from the model definition and the worked example of the index.
#include "desktop/data/capability_form.h"

#include <algorithm>

#include "bms/lib/bundled_model.h"
#include "desktop/data/index_records.h"

namespace desktop {
namespace {

// A relation symbol's label when it has no description: its name with "_" read as a space.
std::string spaced_symbol(std::string_view symbol) {
  // "cardiac_output" becomes "cardiac output".
  std::string out(symbol);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

// The worked example's value and unit for the row; a symbol without an example starts empty
// with the kind's unit.
void prefill(InputRow& row, const CapData* cap) {
  row.value_text.clear();
  row.unit_text = row.default_unit;
  if (cap) {
    auto it = cap->example.find(row.symbol);
    if (it != cap->example.end()) {
      row.value_text = it->second.value;
      // An example without a unit keeps the kind's unit.
      if (!it->second.unit.empty()) row.unit_text = it->second.unit;
    }
  }
  // The prefilled pair is kept so the row can later be reset to the worked example.
  row.example_value = row.value_text;
  row.example_unit = row.unit_text;
}

}  // namespace

std::string form_unit_in(const ov::engine::Pack& pack, std::string_view kind) {
  // An unknown kind gives "", the same as a kind whose unit is empty.
  auto it = pack.kinds.find(std::string(kind));
  return it == pack.kinds.end() ? std::string() : it->second.unit;
}

std::string form_unit_for_kind(std::string_view kind) { return form_unit_in(bms::bundled_model(), kind); }

std::optional<CapabilityForm> build_form(std::string_view key) {
  const ov::engine::Pack& pack = bms::bundled_model();
  return build_form_from(pack, model_index(0), key);
}

std::optional<CapabilityForm> build_form_from(const ov::engine::Pack& pack, const ModelIndex& index,
                                              std::string_view key) {
  const CapData* cap = index.find_cap(key);

  CapabilityForm form;
  form.key = std::string(key);

  // Relations are searched first and the first with the key wins, so a procedure with the same key
  // is never reached.
  for (const ov::engine::Relation& relation : pack.relations) {
    if (relation.key != key) continue;
    bool target_is_symbol = false;
    for (const ov::engine::RelationSymbol& symbol : relation.symbols) {
      InputRow row;
      row.symbol = symbol.name;
      row.label = symbol.desc.empty() ? spaced_symbol(symbol.name) : symbol.desc;
      row.default_unit = form_unit_in(pack, symbol.kind);
      row.input_type = "number";
      // A symbol with a default value may be left empty.
      row.required = !symbol.default_value.has_value();
      prefill(row, cap);
      if (cap && cap->target && *cap->target == symbol.name) target_is_symbol = true;
      form.rows.push_back(std::move(row));
    }
    // The example's target is used only when it names one of this relation's symbols, which also
    // proves cap and its target exist; otherwise the relation's left-hand side is the target.
    form.target = target_is_symbol ? *cap->target : relation.lhs;
    form.initial_target = form.target;
    form.target_choosable = true;
    return form;
  }

  // A procedure's form keeps target empty and target_choosable false.
  for (const ov::engine::Procedure& procedure : pack.procedures) {
    if (procedure.key != key) continue;
    for (const ov::engine::InputSpec& input : procedure.inputs) {
      InputRow row;
      row.symbol = input.symbol;
      row.label = input.meaning;
      row.default_unit = form_unit_in(pack, input.kind);
      // Procedure rows take their type and choices from the input; relation rows are always
      // "number".
      row.input_type = std::string(ov::engine::input_type_name(input.type));
      row.choices = input.choices;
      row.required = input.required;
      prefill(row, cap);
      form.rows.push_back(std::move(row));
    }
    return form;
  }
  return std::nullopt;
}

}  // namespace desktop
