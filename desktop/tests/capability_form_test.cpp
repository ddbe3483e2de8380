// Building a capability's form: rows from the definition, prefilled from the worked example,
// units from the kinds, and the relation path with its target.
#include <gtest/gtest.h>

#include "desktop/data/capability_form.h"
#include "desktop/data/index_records.h"

namespace desktop {
namespace {

// Uses the built-in index's body mass index capability. This procedure has no target, so target
// and initial_target stay unset and target_choosable is false, while each row takes its value and
// unit from the worked example (70 kg, 1.75 m).
TEST(CapabilityForm, BodyMassIndexRowsCarryTheWorkedExampleAndKindUnits) {
  std::optional<CapabilityForm> form = build_form("bmed_bmi");
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(form->key, "bmed_bmi");
  EXPECT_EQ(form->model_id, "biomedical_science");
  EXPECT_FALSE(form->target.has_value());
  EXPECT_FALSE(form->initial_target.has_value());
  EXPECT_FALSE(form->target_choosable);

  // Rows follow the order in which the definition lists its inputs, so mass comes first and height
  // second.
  ASSERT_EQ(form->rows.size(), 2u);
  const InputRow& m = form->rows[0];
  EXPECT_EQ(m.symbol, "m");
  EXPECT_EQ(m.label, "body mass");
  EXPECT_EQ(m.default_unit, "kg");
  EXPECT_EQ(m.input_type, "number");
  EXPECT_EQ(m.value_text, "70");
  EXPECT_EQ(m.unit_text, "kg");
  // The example is kept on the row next to the prefilled value_text, so both hold "70" until the
  // user edits the value.
  EXPECT_EQ(m.example_value, "70");
  EXPECT_EQ(m.example_unit, "kg");
  EXPECT_TRUE(m.required);
  const InputRow& h = form->rows[1];
  EXPECT_EQ(h.symbol, "h");
  EXPECT_EQ(h.value_text, "1.75");
  EXPECT_EQ(h.unit_text, "m");
}

// Keys are matched exactly, so the empty key and the upper-case spelling of a real key both give
// no form. form_unit_for_kind gives "1" for a dimensionless kind and an empty string for a kind it
// does not know.
TEST(CapabilityForm, UnknownKeysAndKindsGiveNothing) {
  EXPECT_FALSE(build_form("bmed_no_such_capability").has_value());
  EXPECT_FALSE(build_form("").has_value());
  EXPECT_FALSE(build_form("BMED_BMI").has_value());
  EXPECT_EQ(form_unit_for_kind("mass"), "kg");
  EXPECT_EQ(form_unit_for_kind("number"), "1");
  EXPECT_EQ(form_unit_for_kind("no_such_kind"), "");
}

// Counts, for each capability of index 0, the rows with non-empty value text, and expects that
// count to equal the number of example entries. It also expects every row's unit_text to equal its
// default_unit, including rows left blank.
TEST(CapabilityForm, EveryBuiltInCapabilityPrefillsEveryExampleSymbol) {
  const ModelIndex& index = model_index(0);
  ASSERT_FALSE(index.caps.empty());
  for (const auto& [key, cap] : index.caps) {
    std::optional<CapabilityForm> form = build_form(key);
    ASSERT_TRUE(form.has_value()) << key;
    size_t filled = 0;
    for (const InputRow& row : form->rows) {
      if (!row.value_text.empty()) ++filled;
      EXPECT_EQ(row.unit_text, row.default_unit) << key << " " << row.symbol;
    }
    EXPECT_EQ(filled, cap.example.size()) << key;
  }
}

// A small definition that exercises what the built-in one does not: a relation, an input
// without a type, a kind the definition lacks, and a capability the index does not know.
ov::engine::Pack small_pack() {
  ov::engine::Pack pack;
  // Only these two kinds exist, so the "force_kind_missing" symbol below gets an empty default
  // unit.
  pack.kinds["mass"] = ov::engine::Kind{.name = "mass", .unit = "kg"};
  pack.kinds["ratio"] = ov::engine::Kind{.name = "ratio", .unit = "1"};

  ov::engine::Relation relation;
  relation.key = "rel_force";
  // lhs is the form's fallback target when the index names a target that is not among these
  // symbols, as the second check of the relation test shows.
  relation.lhs = "F";
  relation.symbols.push_back({.name = "F", .kind = "force_kind_missing", .desc = "applied force"});
  relation.symbols.push_back({.name = "body_mass", .kind = "mass"});
  ov::engine::RelationSymbol with_default{.name = "g", .kind = "ratio", .desc = "gravity"};
  // g has a default value and no example entry, and its row is expected to be not required.
  with_default.default_value = ov::engine::SymbolDefault{.value = 9.81};
  relation.symbols.push_back(with_default);
  pack.relations.push_back(std::move(relation));

  ov::engine::Procedure proc;
  proc.key = "proc_plain";
  // x has no type, an empty meaning and required false, and its row is expected to be a "number"
  // input that is not required.
  proc.inputs.push_back({.symbol = "x", .kind = "mass", .meaning = "", .required = false});
  proc.inputs.push_back({.symbol = "pick",
                         .kind = "ratio",
                         .meaning = "which",
                         .type = ov::engine::InputType::Choice,
                         .choices = {"a", "b"}});
  pack.procedures.push_back(std::move(proc));
  // A procedure that shares the relation's key: the relation is found first.
  ov::engine::Procedure shadowed;
  // The form for "rel_force" must come from the relation, with three rows, and not from this empty
  // procedure.
  shadowed.key = "rel_force";
  pack.procedures.push_back(std::move(shadowed));
  return pack;
}

// Only rel_force has an index entry, so proc_plain's form gets no example values and no target.
ModelIndex small_index() {
  ModelIndex index;
  CapData cap;
  cap.name = "force";
  cap.target = "body_mass";
  // The example's unit "g" differs from the mass kind's "kg", and the row takes "g".
  cap.example["body_mass"] = ExampleValue{"12", "g"};
  // F's example has no unit and its kind is unknown, so both unit_text and default_unit end up
  // empty.
  cap.example["F"] = ExampleValue{"3", ""};
  index.caps["rel_force"] = cap;
  return index;
}

TEST(CapabilityForm, RelationRowsTakeDescriptionsDefaultsAndTheIndexTarget) {
  std::optional<CapabilityForm> form = build_form_from(small_pack(), small_index(), "rel_force");
  ASSERT_TRUE(form.has_value());
  // A relation's form lets the user choose the target, while the procedure forms above do not.
  EXPECT_TRUE(form->target_choosable);
  EXPECT_EQ(form->target, "body_mass");
  EXPECT_EQ(form->initial_target, "body_mass");
  ASSERT_EQ(form->rows.size(), 3u);
  // The label comes from the symbol's desc. body_mass has no desc, and its label is its name with
  // the underscore turned into a space.
  EXPECT_EQ(form->rows[0].label, "applied force");
  EXPECT_EQ(form->rows[0].default_unit, "");
  EXPECT_EQ(form->rows[0].value_text, "3");
  EXPECT_EQ(form->rows[0].unit_text, "");
  EXPECT_EQ(form->rows[1].label, "body mass");
  EXPECT_EQ(form->rows[1].unit_text, "g");  // the example's own unit wins over the kind's
  EXPECT_EQ(form->rows[1].example_unit, "g");
  EXPECT_TRUE(form->rows[1].required);
  EXPECT_FALSE(form->rows[2].required);
  EXPECT_EQ(form->rows[2].input_type, "number");

  // An index target that is not one of the symbols falls back to the left-hand side.
  ModelIndex other = small_index();
  other.caps["rel_force"].target = "nope";
  EXPECT_EQ(build_form_from(small_pack(), other, "rel_force")->target, "F");
}

TEST(CapabilityForm, ProcedureMissingFromTheIndexStartsEmptyAndUntypedInputsAreNumbers) {
  std::optional<CapabilityForm> form = build_form_from(small_pack(), small_index(), "proc_plain");
  ASSERT_TRUE(form.has_value());
  EXPECT_FALSE(form->target.has_value());
  ASSERT_EQ(form->rows.size(), 2u);
  EXPECT_EQ(form->rows[0].input_type, "number");
  EXPECT_EQ(form->rows[0].value_text, "");
  // With no example, value_text stays empty, but unit_text still takes the kind's unit, kg for
  // mass.
  EXPECT_EQ(form->rows[0].unit_text, "kg");
  EXPECT_FALSE(form->rows[0].required);
  // input_type is the lower-case name of the InputType, and choices are copied in their listed
  // order.
  EXPECT_EQ(form->rows[1].input_type, "choice");
  EXPECT_EQ(form->rows[1].choices, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(form->rows[1].unit_text, "1");
}

}  // namespace
}  // namespace desktop
